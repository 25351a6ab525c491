/*
 * Finds out whether a path is something a session file reads, and describes it in words. The
 * session file itself is tested first, then its sections in order, workbook keys before the
 * folder; the first match ends the search.
 */
#include "engine/session/USessionFileReads.h"

#include "engine/options/UFolderChoiceOptions.h"
#include "engine/session/USessionObjectFactory.h"
#include "foundation/UFileUtil.h"
#include "foundation/UMyIniFile.h"
#include "platform/FileAccess.h"

#include <QFileInfo>

#include <exception>

QString SessionFileReadAt(const QString& sessionFile, const QString& path)
{
    // The size limit is checked before the file is opened as an ini file.
    if (path.isEmpty() || sessionFile.isEmpty() ||
        !inputFileProblem(sessionFile, TSessionObjectFactory::MaxInputFileBytes).isEmpty())
        return QString();
    if (IsSameFile(path, sessionFile))
        return QStringLiteral("the session file ") + sessionFile;
    TMyIniFile ini(sessionFile);
    for (const QString& section : ini.ReadSections()) {
        for (const char* key : {"SourceFile", "DataFile"}) {
            const QString book = ini.ReadString(section, QLatin1String(key), QString());
            if (IsSameFile(path, book))
                return QStringLiteral("the workbook %1 of %2").arg(book, sessionFile);
        }
        if (ini.ReadString(section, QStringLiteral("DataFolder"), QString()).isEmpty())
            continue;
        TFolderChoiceOptions folder;
        try {
            folder.ReadFromFile(sessionFile, section);  // also a folder the session's load refuses
        } catch (const std::exception&) {
            // A folder section that cannot be read is passed over, so later sections are still
            // searched.
            continue;
        }
        const QString book = folder.ItemAt(path);
        // The match may be a name with no file yet, which the wording then tells apart.
        if (!book.isEmpty())
            return QStringLiteral("%1 of the folder %2 of %3")
                .arg(QFileInfo::exists(book) ? QStringLiteral("the workbook ") + book : QStringLiteral("a workbook"),
                     folder.DataFolder, sessionFile);
    }
    return QString();
}
