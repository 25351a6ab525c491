/*
 * Answers with an empty text when the log name can be used, else with the message to show. The
 * checks run from the name itself to the disk: an empty name, a link, an existing entry, and last
 * an attempt to create the file.
 */
#include "engine/wizard/URunLogFile.h"

#include "foundation/UFileUtil.h"
#include "platform/FileAccess.h"

#include <QFileInfo>

QString RunLogFileProblem(const QString& fileName)
{
    if (fileName.isEmpty())
        return {};
    // A run appends its lines to a file of this name alone, never through a link (ULogLine.h).
    const NameAt at = nameAt(fileName);
    // Tested before QFileInfo::exists, which follows links and would accept one whose target
    // exists.
    if (at.kind == NameAt::Kind::SymLink)
        return QStringLiteral("Log file \"") + fileName + QStringLiteral("\" is a symbolic link to \"") + at.linkTarget +
               QStringLiteral("\": the run writes no log through a link, please select another file.");
    if (at.kind != NameAt::Kind::Nothing || QFileInfo::exists(fileName))
        return {};
    // Creating the file is itself the test, so a successful check leaves it on disk.
    const QString error = TryWriteTextFile(fileName);
    if (error.isEmpty())
        return {};
    return QStringLiteral("Can not create log file \"") + fileName + QStringLiteral("\": ") + error +
           QStringLiteral(", please select another file.");
}
