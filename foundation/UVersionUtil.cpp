/*
 * Reads the version text of a file and cuts it at its points, putting "x" where one of the first
 * three parts is missing.
 */
#include "foundation/UVersionUtil.h"

#include "platform/VersionInfo.h"

QString GetFileVersionText(const QString& fileName)
{
    FileVersionInfo info;
    int error = 0;
    if (!readFileVersionInfo(fileName, info, error) || info.text.isEmpty())
        return QStringLiteral("x.x.x.x");
    return info.text;
}

void CutVersionPart(QString& version, QString& part)
{
    const qsizetype dot = version.indexOf(u'.');
    if (dot < 0) {
        part = QStringLiteral("x");
        return;
    }
    part = version.left(dot);
    if (part.isEmpty())
        part = QStringLiteral("x");
    version.remove(0, dot + 1);
}

void SplitVersion(const QString& version, QString& part1, QString& part2, QString& part3, QString& part4)
{
    QString rest = version;
    CutVersionPart(rest, part1);
    CutVersionPart(rest, part2);
    CutVersionPart(rest, part3);
    part4 = rest;
}

QString GetFileMajorMinorVersion(const QString& fileName)
{
    QString p1, p2, p3, p4;
    SplitVersion(GetFileVersionText(fileName), p1, p2, p3, p4);
    return p1 + u'.' + p2;
}
