#pragma once
// The names of a file destination's file, by its type text (the export's file type, as
// "Xls (Excel)" or "Txt"). Type texts are compared ignoring case.
//
// | call             | answer                                                            |
// |------------------|-------------------------------------------------------------------|
// | FileExtOfType    | "xls (excel)" xls, "xlsx (excel 2007)" xlsx, "sql loader file"    |
// |                  | ctl; any other type itself in lower case ("Csv" csv)              |
// | FileFilterOfType | the file dialog's filter ("CSV file (*.csv)|*.csv"); '' for a     |
// |                  | type it does not know                                             |
// | FileBaseName     | the file named after a source: "*", "\" and "/" in the name become |
// |                  | "_", lower-cased, in the folder of the current file (the documents |
// |                  | folder when the current name has none), with the default extension |
// |                  | (no point when there is none)                                      |
// | FileNameOfType   | the current file with the extension of the type in place of its    |
// |                  | own; a file name without an extension, and an empty one, unchanged |
// |                  | (a point in a folder's name is no extension: "/a.b/data" stays)    |
#include <QString>

QString FileExtOfType(const QString& type);
QString FileFilterOfType(const QString& type);
QString FileBaseName(const QString& name, const QString& currentFile, const QString& documentsFolder,
                     const QString& defaultExt);
QString FileNameOfType(const QString& currentFile, const QString& type);
