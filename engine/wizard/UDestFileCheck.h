#pragma once
// The check of a file destination's data file before its page may be left, without a widget.
//
// | the name                        | DestFileProblem                                       |
// |---------------------------------|-------------------------------------------------------|
// | empty (or only blanks)          | "Please input data file name."                        |
// | a file that exists              | '' (a run writes over it)                             |
// | any other                       | the file is created (one empty line, TryWriteTextFile):|
// |                                 | '', or "Can not create data file "<name>" : <reason>" |
#include <QString>

QString DestFileProblem(const QString& fileName);
