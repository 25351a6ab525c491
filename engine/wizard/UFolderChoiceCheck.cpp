/*
 * Checks the folder page's entries and builds its scan path and its message for a folder without
 * files.
 */
#include "engine/wizard/UFolderChoiceCheck.h"

#include "foundation/UFileUtil.h"

#include <QFileInfo>

TFolderChoiceCheck::TProblem TFolderChoiceCheck::Problem(const QString& dataFolder, bool moveFiles,
                                                         const QString& moveToFolder)
{
    if (dataFolder.trimmed().isEmpty())
        return {Field::DataFolder, QStringLiteral("Please select data folder.")};
    // Without moving, the move-to folder is not looked at, whatever it holds.
    if (!moveFiles)
        return {};
    if (moveToFolder.trimmed().isEmpty())
        return {Field::MoveToFolder, QStringLiteral("Please select Move To Folder.")};
    // Existence is tested before sameness, so a missing folder gets its own message.
    if (!QFileInfo(moveToFolder).isDir())
        return {Field::MoveToFolder, QStringLiteral("The Move To Folder \"") + moveToFolder + QStringLiteral("\" not exists.")};
    if (IsSameFile(moveToFolder, dataFolder))
        return {Field::MoveToFolder, QStringLiteral("The Move To Folder can not same to Data Folder.")};
    return {};
}

QString TFolderChoiceCheck::ScanFolder(const QString& dataFolder)
{
    // An empty name would become "/", so Problem has to come first.
    return dataFolder.endsWith(u'/') ? dataFolder : dataFolder + u'/';
}

QString TFolderChoiceCheck::NoFileText(const QString& filter)
{
    return QStringLiteral("No ") + filter + QStringLiteral(" file in this folder.");
}
