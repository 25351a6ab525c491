#include "engine/wizard/URunLogFile.h"

#include "foundation/UFileUtil.h"

#include <QFileInfo>

QString RunLogFileProblem(const QString& fileName)
{
    if (fileName.isEmpty() || QFileInfo::exists(fileName))
        return {};
    const QString error = TryWriteTextFile(fileName);
    if (error.isEmpty())
        return {};
    return QStringLiteral("Can not create log file \"") + fileName + QStringLiteral("\": ") + error +
           QStringLiteral(", please select another file.");
}
