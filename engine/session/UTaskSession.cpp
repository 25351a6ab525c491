#include "engine/session/UTaskSession.h"

#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"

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
    // The file before this save: an existing file's bytes and bits are kept (in ".bak", and as
    // the start of the new file, so its other sections and keys stay). A symbolic link is never
    // followed: the new file takes its place and holds this session alone.
    const NameAt at = nameAt(fileName);
    if (at.kind == NameAt::Kind::Other || at.kind == NameAt::Kind::Error)
        throw EInOutError(QStringLiteral("Cannot save session file \"%1\": %2")
                              .arg(fileName, at.kind == NameAt::Kind::Other ? QStringLiteral("it is not a regular file")
                                                                            : at.reason));
    QByteArray before;
    std::optional<mode_t> mode;
    if (at.kind == NameAt::Kind::File) {
        QFile old;
        openFileForRead(old, fileName);
        before = old.readAll();
        mode = at.mode;
        // The version before this save; a backup that cannot be written does not stop the save.
        // It is no more open than the session: its bits, owner and group.
        AtomicWriteOptions backup;
        backup.attributesOf = fileName;
        backup.replaceName = true;
        QString reason;
        if (!writeFileAtomically(fileName + QStringLiteral(".bak"), before, backup, &reason))
            TLog::Global()->Warn(QStringLiteral("Cannot write file \"%1.bak\": %2").arg(fileName, reason));
    }
    // Every key goes into a temporary file beside the session, which then takes its name in
    // one step: a run that reads the session meanwhile (a scheduled task) sees the file before
    // or the file after, never half a save.
    StagedFile staged;
    QString reason;
    if (staged.begin(fileName, before, mode, &reason)) {
        SaveOptions(staged.tempName());
        if (!staged.commit(&reason))
            throw EInOutError(QStringLiteral("Cannot save session file \"%1\": %2").arg(fileName, reason));
    } else if (at.kind == NameAt::Kind::File) {
        // A folder that takes no new file, where the file itself may still be written: key by
        // key in place.
        SaveOptions(fileName);
    } else {
        throw EInOutError(QStringLiteral("Cannot save session file \"%1\": %2").arg(fileName, reason));
    }
    m_fileName = fileName;
    keepSubject();
    addToRecentFiles(fileName);
}

void TTaskSession::LoadFromFile(const QString& fileName)
{
    m_fileName = fileName;
    m_subject.clear();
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

QString TTaskSession::OwnFileName()
{
    return !m_fileName.isEmpty() && !m_subject.isEmpty() && m_subject == Subject() ? m_fileName : QString();
}

QString TTaskSession::GetTitle()
{
    const QString own = OwnFileName();
    return own.isEmpty() ? Describe() : own;
}
