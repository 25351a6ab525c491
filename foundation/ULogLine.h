#pragma once
#include <QString>
#include <QStringList>
#include <QDateTime>

#include <cstdio>

// Appends "[yyyy-mm-dd hh:mm:ss:zzz] " + message + CR LF to the file, creating it when
// missing and never truncating it, never through a symbolic link ("Cannot open log file "<f>":
// it is a symbolic link, which no log is written through"); the message as ReadableLine shows
// it (control characters and line breaks escaped, URL passwords hidden), so one message is one
// line. Nothing happens for an empty file name. Each line is written with one write() on a
// descriptor opened for appending, under a process-wide lock, so two processes writing one log
// never interleave within a line; a line the file takes only in part (a full disk, a file size
// limit) is cut off again, so the log ends with a whole line. Raises EInOutError with the
// system's reason: "Cannot write log file "/l/run.log": No space left on device".
void WriteLogLine(const QString& fileName, const QString& message);
// The lines of one message (a rejected row's place, its columns and the reason) as WriteLogLine
// writes each, with one time stamp, in one write() of them all: the file holds all of them or,
// where it takes them only in part, none (it is cut off again to where it ended before).
void WriteLogLines(const QString& fileName, const QStringList& messages);

// The text and a line feed written to the stream (standard error) at once and flushed, on one
// line: its line breaks as blanks, the rest as ReadableLine shows it. Nothing is raised: there
// is nowhere left to say it.
void WriteErrorLine(FILE* stream, const QString& text);

// "yyyy-mm-dd hh:mm:ss:zzz" of the given local time.
QString FormatLogTimeStamp(const QDateTime& time);
