/*
 * Collects the files of a folder tree whose names match a list of masks, and answers for a single
 * path whether such a walk would take it. Both ways use the same mask list and matching. Scan adds
 * to the count, the list and the first file without resetting them, so Clear has to come before a
 * repeated scan.
 */
#include "engine/options/UFolderScanner.h"

#include "foundation/UFileUtil.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <fnmatch.h>

void TFolderScanner::Clear()
{
    Count = 0;
    FirstFile.clear();
    FileList.clear();
}

bool TFolderScanner::Matches(const QString& mask, const QString& name)
{
    const QString m = mask.trimmed();
    if (m.isEmpty())
        return false;
    // Decided before fnmatch, which would want a dot in the name for "*.*" and so miss "README".
    // These two masks also take names with a leading dot, while FNM_PERIOD keeps "*.xls" from
    // taking ".a.xls".
    if (m == QLatin1String("*.*") || m == QLatin1String("*"))
        return true;
    return fnmatch(QFile::encodeName(m).constData(), QFile::encodeName(name).constData(), FNM_PERIOD) == 0;
}

QStringList TFolderScanner::masks() const
{
    QStringList masks;
    for (const QString& m : Filter.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!m.trimmed().isEmpty())
            masks << m.trimmed();
    // A filter with no usable mask, such as " ; ", takes every file.
    if (masks.isEmpty())
        masks << QStringLiteral("*.*");
    return masks;
}

bool TFolderScanner::matchesAny(const QStringList& masks, const QString& name)
{
    return std::any_of(masks.cbegin(), masks.cend(), [&name](const QString& mask) { return Matches(mask, name); });
}

bool TFolderScanner::WouldTake(const QString& path) const
{
    if (Folder.isEmpty() || path.isEmpty())
        return false;
    const QFileInfo file(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!matchesAny(masks(), file.fileName()))
        return false;
    QString folder = file.absolutePath();
    // Climbs from the file's own folder towards the root. With Folder "/data" and recursion,
    // "/data/a/b.xls" fails at "/data/a" and matches at "/data"; without recursion only the first
    // comparison is made.
    for (;;) {
        if (IsSameFile(folder, Folder))
            return true;
        if (!Recursive)
            return false;
        // The parent of the root is the root itself, which ends the climb.
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            return false;
        folder = up;
    }
}

void TFolderScanner::Scan()
{
    const QStringList masks = this->masks();
    QString folder = QString(Folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty folder gets no separator, since that would turn it into the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    scanFolder(folder, masks);
}

void TFolderScanner::scanFolder(const QString& folder, const QStringList& masks)
{
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : files) {
        const QString name = info.fileName();
        if (!matchesAny(masks, name))
            continue;
        const QString path = folder + name;
        ++Count;
        FileList << path;
        // Empty files are counted and listed but passed over here, so FirstFile can stay empty
        // while Count is above 0.
        if (FirstFile.isEmpty() && info.size() > 0)
            FirstFile = path;
    }
    if (!Recursive)
        return;
    const QFileInfoList subfolders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : subfolders) {
        if (info.isSymLink())
            continue;  // a link back up would never end
        scanFolder(folder + info.fileName() + QLatin1Char('/'), masks);
    }
}
