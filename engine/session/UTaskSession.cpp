#include "engine/session/UTaskSession.h"

#include "foundation/ULog.h"
#include "platform/Exceptions.h"

#include <QFile>

void TTaskSession::ApplyFileSetting(const TSessionFileSetting& setting)
{
    m_recent.SetKey(setting.MruSubKey.isEmpty() ? QString() : RecentListRootKey() + setting.MruSubKey);
    m_fileFilter = setting.FileFilter;
    m_defaultExt = setting.DefaultExt;
    m_sectionName = setting.SectionName;
}

QString TTaskSession::SectionName() const
{
    return m_sectionName.isEmpty() ? QStringLiteral("Convert") : m_sectionName;
}

void TTaskSession::addToRecentFiles(const QString& fileName)
{
    // The recent list is a convenience: a settings store that cannot be written does not
    // stop a save or a load.
    try {
        m_recent.Add(fileName);
    } catch (const Exception& e) {
        TLog::Global()->Debug(QStringLiteral("Cannot add to the recent sessions: ") + e.message());
    }
}

void TTaskSession::SaveToFile(const QString& fileName)
{
    m_fileName = fileName;
    if (QFile::exists(fileName)) {
        const QString backup = fileName + QStringLiteral(".bak");
        QFile::remove(backup);
        QFile::copy(fileName, backup);
    }
    addToRecentFiles(fileName);
}

void TTaskSession::LoadFromFile(const QString& fileName)
{
    m_fileName = fileName;
    addToRecentFiles(fileName);
}

bool TTaskSession::IsModified()
{
    if (m_fileName.isEmpty())
        return true;
    std::unique_ptr<TTaskSession> twin = NewEmptySession();
    try {
        twin->LoadFromFile(m_fileName);
    } catch (const Exception&) {
        // The saved file no longer loads (its folder was removed, it was edited by hand):
        // what is open differs from it, and closing offers to save rather than failing.
        return true;
    }
    return !twin->SameAs(this);
}

QString TTaskSession::GetTitle()
{
    return m_fileName.isEmpty() ? Describe() : m_fileName;
}
