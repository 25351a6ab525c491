/*
 * Turns a folder, a file mask and a recursion flag into a list of workbooks, and moves the
 * converted ones away afterwards. Loading reads the keys, scans the folder and then refuses
 * unusable texts. For each item ConfigSourceOptions points the source at a file and records that
 * file's version; ProcessSucceeded compares against this record before it moves anything. Item
 * names are paths relative to DataFolder, and the methods that take a name convert between the two
 * forms.
 */
#include "engine/options/UFolderChoiceOptions.h"

#include "engine/options/USourceOptions.h"
#include "foundation/UFileUtil.h"
#include "foundation/ULog.h"
#include "foundation/UMyIniFile.h"
#include "platform/FileAccess.h"
#include "platform/IniFile.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString Normalized(const QString& path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}
// Removes every leading slash, so that the rest can be appended to a folder: "//sub/a.xlsx"
// becomes "sub/a.xlsx".
QString WithoutLeadingSeparators(QString name)
{
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}
}  // namespace

void TFolderChoiceOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("DataFolder"), DataFolder);
    ini.WriteBool(section, QStringLiteral("Recursive"), Recursive);
    ini.WriteString(section, QStringLiteral("Filter"), Filter);
    ini.WriteBool(section, QStringLiteral("MoveFiles"), MoveFiles);
    ini.WriteString(section, QStringLiteral("MoveToFolder"), MoveToFolder);
}

void TFolderChoiceOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    // The keys are read and the folder is scanned before the checks below, so a refused session
    // still leaves its values in this object.
    ReadFromFile(fileName, section);
    SetOrigin(fileName, section);
    // A text that names no usable folder or mask is refused: an empty or missing folder read
    // as no workbook ended a run with status 0, a mask of ";" took every file, and moving into
    // an empty MoveToFolder moved each workbook to the root folder.
    if (DataFolder.trimmed().isEmpty())
        throw Exception(MissingKeyText(QStringLiteral("DataFolder")));
    // ReadFromFile has already replaced an empty Filter by a default, so this catches texts made
    // only of separators and spaces, such as " ; ". "*.xlsx;" passes.
    if (Filter.split(QLatin1Char(';')).join(QString()).trimmed().isEmpty())
        throw Exception(KeyText(QStringLiteral("Filter"), Filter) +
                        QStringLiteral(" names no file mask (such as *.xlsx, or *.* for every file)"));
    if (MoveFiles && MoveToFolder.trimmed().isEmpty())
        throw Exception(MissingKeyText(QStringLiteral("MoveToFolder")) +
                        QStringLiteral(", where MoveFiles moves each converted workbook"));
}

// Returns the text of the first problem found, or an empty string when there is none. MoveToFolder
// is looked at only when MoveFiles is set.
QString TFolderChoiceOptions::FoldersProblem() const
{
    // The folders as they are now, not as they were when the session was saved: a session
    // whose folder was moved still opens, to be pointed at it again.
    if (!QFileInfo(DataFolder).isDir())
        return KeyText(QStringLiteral("DataFolder"), DataFolder) +
               (QFileInfo::exists(DataFolder) ? QStringLiteral(" is a file, not the folder of the workbooks")
                                              : QStringLiteral(" does not exist"));
    if (!MoveFiles)
        return QString();
    if (!QFileInfo(MoveToFolder).isDir())
        return KeyText(QStringLiteral("MoveToFolder"), MoveToFolder) +
               (QFileInfo::exists(MoveToFolder)
                    ? QStringLiteral(" is a file, not a folder to move the converted workbooks into")
                    : QStringLiteral(" does not exist (MoveFiles moves each converted workbook there)"));
    // A workbook lying directly in DataFolder would otherwise have its own path as the move
    // target.
    if (IsSameFile(MoveToFolder, DataFolder))
        return KeyText(QStringLiteral("MoveToFolder"), MoveToFolder) +
               QStringLiteral(" is the DataFolder the workbooks are read from");
    return QString();
}

void TFolderChoiceOptions::ReadFromFile(const QString& fileName, const QString& section)
{
    TMyIniFile ini(AbsoluteFileName(fileName));
    DataFolder = ini.ReadString(section, QStringLiteral("DataFolder"), QString());
    Recursive = FlagOf(ini, fileName, section, QStringLiteral("Recursive"));
    Filter = ini.ReadString(section, QStringLiteral("Filter"), QString());
    // Without a Filter the key "Ext" decides: "xls" gives "*.xls", while "all" or no value gives
    // "*.*".
    if (Filter.isEmpty()) {
        const QString ext = ini.ReadString(section, QStringLiteral("Ext"), QString());
        Filter = (!ext.isEmpty() && ext != QLatin1String("all")) ? QStringLiteral("*.") + ext : QStringLiteral("*.*");
    }
    MoveFiles = FlagOf(ini, fileName, section, QStringLiteral("MoveFiles"));
    MoveToFolder = ini.ReadString(section, QStringLiteral("MoveToFolder"), QString());
    AfterLoad();
}

bool TFolderChoiceOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TFolderChoiceOptions>(other);
    // The move settings are not compared: they do not change which workbooks are read.
    return DataFolder == o->DataFolder && Filter == o->Filter && Recursive == o->Recursive;
}

QString TFolderChoiceOptions::folderWithSeparator() const
{
    QString folder = Normalized(DataFolder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void TFolderChoiceOptions::AfterLoad()
{
    // The scanner gets its folder, mask and recursion flag before Scan. An empty DataFolder is not
    // scanned, because folderWithSeparator turns it into "/", the root folder. m_itemNames is
    // rebuilt in the order of FileList, so one index means the same file in both.
    Scanner.Clear();
    Scanner.SetFolder(folderWithSeparator());
    Scanner.SetFilter(Filter);
    Scanner.SetRecursive(Recursive);
    if (!DataFolder.isEmpty())
        Scanner.Scan();
    m_itemNames.clear();
    for (const QString& path : Scanner.FileList)
        m_itemNames << ToRelativeName(path);
}

QString TFolderChoiceOptions::ToRelativeName(const QString& name)
{
    const QString path = Normalized(name);
    const QString folder = Normalized(DataFolder);
    // With DataFolder "/data/in", the name "/data/in/sub/a.xlsx" is cut after 8 characters, and
    // "/sub/a.xlsx" loses its slash to give "sub/a.xlsx". A name without the folder in it comes
    // back as it was given.
    const int at = folder.isEmpty() ? -1 : int(path.indexOf(folder));
    if (at < 0)
        return name;
    return WithoutLeadingSeparators(path.mid(at + folder.size()));
}

QString TFolderChoiceOptions::ToFullPath(const QString& name)
{
    const QString path = Normalized(name);
    const QString folder = Normalized(DataFolder);
    // A name that already contains the folder is returned unchanged, with its own separators.
    // Otherwise "sub/a.xlsx" becomes "/data/in/sub/a.xlsx" for the folder "/data/in".
    if (!folder.isEmpty() && path.contains(folder))
        return name;
    return folderWithSeparator() + WithoutLeadingSeparators(path);
}

void TFolderChoiceOptions::ConfigSourceOptions(TSourceOptions* sourceOptions, int i)
{
    // An index outside the list gives an empty path. When no version can be had for the path, its
    // entry is erased below, so ProcessSucceeded does not compare with one from an earlier run.
    const QString path = Scanner.FileList.value(i);
    sourceOptions->SetSourceName(path);
    // The file the item reads; after the run only that file is moved.
    if (const std::optional<FileVersion> version = fileVersion(path))
        m_readFiles[path] = *version;
    else
        m_readFiles.erase(path);
    // Done for each workbook of a set, so columns selected for one are not carried over to the
    // next.
    if (sourceOptions->SetType == QLatin1String("SetTypeNToN"))
        sourceOptions->ClearSelectedColumns();
}

int TFolderChoiceOptions::IndexOfItem(const QString& name)
{
    // Takes a relative name or a full path. Letter case is ignored, the first match wins, and -1
    // means that no item fits.
    const QString full = ToFullPath(name);
    for (int i = 0; i < Scanner.FileList.size(); ++i)
        if (Scanner.FileList[i].compare(full, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TFolderChoiceOptions::ItemAt(const QString& path)
{
    if (DataFolder.isEmpty() || path.isEmpty())
        return QString();
    // A listed file is returned in the list's own spelling, even when the caller reached it by
    // another path. A file not in the list is accepted only if the scanner would take it;
    // otherwise the result is empty.
    for (const QString& file : Scanner.FileList)
        if (IsSameFile(path, file))
            return file;
    return Scanner.WouldTake(path) ? path : QString();
}

QString TFolderChoiceOptions::ItemTableName(const QString& name)
{
    // The folder is split off first, so a dot in a folder name is not taken for an extension.
    // "sub/2024/a.b.xlsx" gives "sub_2024_" and "a.b", together "sub_2024_a.b". A dot at the very
    // start of the file name is kept: ".data" stays whole.
    QString relative = ToRelativeName(name);
    const int slash = int(relative.lastIndexOf(QLatin1Char('/')));
    QString folderPart = slash >= 0 ? relative.left(slash + 1) : QString();
    QString file = slash >= 0 ? relative.mid(slash + 1) : relative;
    const int dot = int(file.lastIndexOf(QLatin1Char('.')));
    if (dot > 0)
        file = file.left(dot);
    return folderPart.replace(QLatin1Char('/'), QLatin1Char('_')) + file;
}

// Tries three ways in turn: a rename that refuses an existing target, then a hard link with
// removal of the old name, and last a copy. None of them overwrites a file at the target. On
// failure it returns false and puts the reason in error, which may be null.
bool TFolderChoiceOptions::MoveFileNoReplace(const QString& from, const QString& to, QString* error)
{
    const QByteArray src = QFile::encodeName(from), dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Saved at once, since later system calls may overwrite errno.
    const int err = errno;
    // Only these three codes lead on to another way: different file systems, or a rename flag or
    // call that is not supported. Anything else, such as an existing target, ends the move here.
    if (err != EXDEV && err != EINVAL && err != ENOSYS) {
        if (error)
            *error = systemErrorText(err);
        return false;
    }
    if (err != EXDEV) {
        // No atomic no-replace rename here: link() refuses an existing target as well.
        if (::link(src.constData(), dst.constData()) == 0) {
            ::unlink(src.constData());
            return true;
        }
        // This is the errno of link(). A target on another file system still leaves the copy
        // below; other errors are final.
        if (errno != EXDEV) {
            if (error)
                *error = systemErrorText(errno);
            return false;
        }
    }
    // Another file system: copy into a new file (never an existing one), sync, then remove.
    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (error)
            *error = systemErrorText(errno);
        return false;
    }
    struct stat st {};
    ::fstat(in, &st);
    // O_EXCL makes the open fail when the target exists. The mask passes on only the read, write
    // and execute bits, which the process's umask may reduce further.
    const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        if (error)
            *error = systemErrorText(errno);
        ::close(in);
        return false;
    }
    char buffer[65536];
    QString failure;  // the system's reason why the copy failed
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            // A read interrupted by a signal has failed in nothing, so it is simply repeated.
            if (errno == EINTR)
                continue;
            failure = systemErrorText(errno);
            break;
        }
        failure = writeToDescriptor(out, buffer, n);
        if (!failure.isEmpty())
            break;
    }
    // A failed sync counts as a failed copy, so the source is not removed while its data may not
    // have reached the disk.
    if (failure.isEmpty() && ::fsync(out) != 0)
        failure = systemErrorText(errno);
    // Removed after the copy only while the names still lead to the files copied from and to
    // (held open till then): a file put at either name meanwhile stays.
    if (!failure.isEmpty()) {
        removeIfStillMine(to, out);
        ::close(out);
        ::close(in);
        if (error)
            *error = failure;
        return false;
    }
    ::close(out);
    const OwnNameResult removed = removeIfStillMine(from, in, error);
    ::close(in);
    // Here the finished copy stays at the target although the result is false. Only this case gets
    // its own text; for other failures the reason from removeIfStillMine is kept.
    if (removed == OwnNameResult::NotMine && error)
        *error = QStringLiteral("the file was copied to \"%1\", but another file has the name \"%2\" now, which stays").arg(to, from);
    return removed == OwnNameResult::Done;
}

// Returns one message for each file that could not be moved, and goes on with the rest after a
// failure. The list is also empty when MoveFiles is off.
QStringList TFolderChoiceOptions::ProcessSucceeded(const QStringList& names)
{
    QStringList failures;
    if (!MoveFiles)
        return failures;
    QString folder = Normalized(MoveToFolder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    for (const QString& path : names) {
        // Only the file name is kept, so "/data/in/sub/a.xlsx" goes to "/done/a.xlsx" without its
        // subfolder. If two subfolders each hold an a.xlsx, the second move finds the name taken
        // and is reported as a failure.
        const QString target = folder + QFileInfo(path).fileName();
        TLog::Global()->Debug(QStringLiteral("Move file ") + path + QStringLiteral(" to ") + target);
        QString error;
        const auto read = m_readFiles.find(path);
        // The path must be spelled as ConfigSourceOptions recorded it. A path without a record is
        // moved with no comparison.
        if (read != m_readFiles.end() && fileVersion(path) != read->second) {
            failures << QStringLiteral("Cannot move the converted file \"%1\" to \"%2\": the file at that name changed after the "
                                       "run read it (another file was put there, or it was written again); it stays where it is "
                                       "and a later run reads it.")
                            .arg(path, target);
            continue;
        }
        if (!MoveFileNoReplace(path, target, &error)) {
            TLog::Global()->Debug(QStringLiteral("Move file failed: ") + error);
            failures << QStringLiteral("Cannot move the converted file \"%1\" to \"%2\": %3; it stays where it is and a "
                                       "later run reads it again.")
                            .arg(path, target, error);
        }
    }
    return failures;
}
