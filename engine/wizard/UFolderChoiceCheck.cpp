#include "engine/wizard/UFolderChoiceCheck.h"

#include <QDir>
#include <QFileInfo>

TFolderChoiceCheck::TProblem TFolderChoiceCheck::Problem(const QString& dataFolder, bool moveFiles,
                                                         const QString& moveToFolder)
{
    if (dataFolder.trimmed().isEmpty())
        return {Field::DataFolder, QStringLiteral("Please select data folder.")};
    if (!moveFiles)
        return {};
    if (moveToFolder.trimmed().isEmpty())
        return {Field::MoveToFolder, QStringLiteral("Please select Move To Folder.")};
    if (!QFileInfo(moveToFolder).isDir())
        return {Field::MoveToFolder, QStringLiteral("The Move To Folder \"") + moveToFolder + QStringLiteral("\" not exists.")};
    if (SameFolder(moveToFolder, dataFolder))
        return {Field::MoveToFolder, QStringLiteral("The Move To Folder can not same to Data Folder.")};
    return {};
}

bool TFolderChoiceCheck::SameFolder(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

QString TFolderChoiceCheck::ScanFolder(const QString& dataFolder)
{
    return dataFolder.endsWith(u'/') ? dataFolder : dataFolder + u'/';
}

QString TFolderChoiceCheck::NoFileText(const QString& filter)
{
    return QStringLiteral("No ") + filter + QStringLiteral(" file in this folder.");
}
