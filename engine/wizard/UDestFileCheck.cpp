/*
 * Tests whether a file destination's name can be used, creating the file if needed.
 */
#include "engine/wizard/UDestFileCheck.h"

#include "foundation/UFileUtil.h"

#include <QFileInfo>

QString DestFileProblem(const QString& fileName)
{
    if (fileName.trimmed().isEmpty())
        return QStringLiteral("Please input data file name.");
    // An existing file is accepted without being opened or changed.
    if (QFileInfo(fileName).isFile())
        return {};
    const QString error = TryWriteTextFile(fileName);
    if (error.isEmpty())
        return {};
    return QStringLiteral("Can not create data file \"") + fileName + QStringLiteral("\" : ") + error;
}
