#pragma once
#include <QString>
#include <QDateTime>

// Appends "[yyyy-mm-dd hh:mm:ss:zzz] " + message + CR LF to the file, creating it when
// missing and never truncating it, never through a symbolic link ("Cannot open log file "<f>":
// it is a symbolic link, which no log is written through"). Nothing happens for an empty file name. Each line is
// written with one write() on a descriptor opened for appending, under a process-wide lock,
// so two processes writing one log never interleave within a line. Raises EInOutError.
void WriteLogLine(const QString& fileName, const QString& message);

// "yyyy-mm-dd hh:mm:ss:zzz" of the given local time.
QString FormatLogTimeStamp(const QDateTime& time);
