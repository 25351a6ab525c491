#pragma once
// Version texts of files and their dotted parts.
#include <QString>

// The file's version text ("0.1.0.0" for our own executable); "x.x.x.x" when it has none.
QString GetFileVersionText(const QString& fileName);
// Parts 1 to 3 cut with CutVersionPart, part 4 is what remains.
void SplitVersion(const QString& version, QString& part1, QString& part2, QString& part3, QString& part4);
// The text before the first point ("x" when that is empty or there is no point); the part and
// its point are removed from the version text, which stays as it is without a point.
void CutVersionPart(QString& version, QString& part);
// The first two dotted parts of the file's version text joined by "." ("0.1").
QString GetFileMajorMinorVersion(const QString& fileName);
