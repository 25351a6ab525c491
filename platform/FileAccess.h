#pragma once
// Opening files with the program's error texts.
#include <QFile>
#include <QString>

// Opens the file for reading; raises EFOpenError "Cannot open file "<name>". <reason>".
void openFileForRead(QFile& file, const QString& fileName);
// Creates the file or empties an existing one for writing; raises EInOutError
// "Cannot create file "<name>". <reason>".
void createFileForWrite(QFile& file, const QString& fileName);
// Writes every byte; raises EInOutError naming the file.
void writeFileBytes(QFile& file, const QByteArray& bytes);
// Reads up to count bytes at offset of an open descriptor, going on after partial reads and
// interruptions; returns the bytes read (fewer only at the end of the file), or -1 with
// errno set.
qint64 readFileAt(int fd, char* buffer, qint64 count, qint64 offset);
