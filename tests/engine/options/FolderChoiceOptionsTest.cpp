// The folder choice over temporary folders: masks, order, relative names, moves.
#include "engine/options/UExcelSourceOptions.h"
#include "engine/options/UFolderChoiceOptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Creates missing parent folders and replaces the content of an existing file. The default content
// is one byte because an empty file is passed over by FirstItem. The file is closed on return, so
// a scan or move that follows sees the full content.
void Touch(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
}

// Makes paths relative to root and keeps their order, so the comparisons check the sorting too. A
// doubled separator would remain as a leading slash and fail them.
QStringList Names(const QStringList& paths, const QString& root)
{
    QStringList out;
    for (const QString& p : paths)
        out << QString(p).remove(root + u'/');
    return out;
}

}  // namespace

TEST(FolderScanner, MasksMatchExtensionsExactly)
{
    QTemporaryDir dir;
    for (const char* n : {"a.xls", "b.xlsx", "C.XLS", "d.txt", "e.xls"})
        Touch(dir.filePath(QLatin1String(n)));
    // Masks respect case and the whole extension: "*.xls" takes neither b.xlsx nor C.XLS. Capitals
    // sort before small letters, which puts C.XLS first under "*.*".
    const std::pair<const char*, QStringList> cases[] = {
        {"*.xls", {"a.xls", "e.xls"}},
        {"*.*", {"C.XLS", "a.xls", "b.xlsx", "d.txt", "e.xls"}},
        {"*.xls;*.xlsx", {"a.xls", "b.xlsx", "e.xls"}},
        {"*.XLS", {"C.XLS"}},
    };
    for (const auto& [mask, expected] : cases) {
        TFolderScanner s;
        // The closing slash is deliberate: the paths found must still have one separator after the
        // folder.
        s.SetFolder(dir.path() + u'/');
        s.SetFilter(QLatin1String(mask));
        s.Scan();
        EXPECT_EQ(Names(s.FileList, dir.path()), expected) << mask;
        EXPECT_EQ(s.Count, expected.size());
    }
}

TEST(FolderChoiceOptions, RecursionOrderRelativeNamesAndFirstNonEmptyFile)
{
    QTemporaryDir dir;
    Touch(dir.filePath(QStringLiteral("a.xls")), QByteArray());  // empty: not the first file
    Touch(dir.filePath(QStringLiteral("b.xls")));
    Touch(dir.filePath(QStringLiteral("sub/c.xls")));
    Touch(dir.filePath(QStringLiteral("sub/deeper/d.xls")));
    Touch(dir.filePath(QStringLiteral("z.xls")));
    // The folder is given with and without a closing slash, and both forms must lead to the same
    // names and paths.
    for (const QString& folder : {dir.path(), dir.path() + u'/'}) {
        TFolderChoiceOptions o;
        o.DataFolder = folder;
        o.Filter = QStringLiteral("*.xls");
        o.Recursive = true;
        o.AfterLoad();
        // The files of a folder come before those of its subfolders, so z.xls stands ahead of
        // sub/c.xls.
        EXPECT_EQ(o.ItemNames(), QStringList({"a.xls", "b.xls", "z.xls", "sub/c.xls", "sub/deeper/d.xls"}));
        EXPECT_EQ(o.FirstItem(), dir.filePath(QStringLiteral("b.xls")));
        EXPECT_EQ(o.Scanner.FileList.value(3), dir.filePath(QStringLiteral("sub/c.xls")));  // one separator
        for (const QString& name : o.ItemNames())
            EXPECT_GE(o.IndexOfItem(name), 0) << name.toStdString();
        // Looking up an item ignores case, unlike the filter masks.
        EXPECT_EQ(o.IndexOfItem(QStringLiteral("SUB/C.XLS")), 3);
        // The table name comes from the relative path: separators turn into "_" and the extension
        // is dropped.
        EXPECT_EQ(o.ItemTableName(dir.filePath(QStringLiteral("sub/deeper/d.xls"))), QStringLiteral("sub_deeper_d"));
    }
    TFolderChoiceOptions missing;
    missing.DataFolder = dir.filePath(QStringLiteral("nowhere"));
    missing.Filter = QStringLiteral("*.*");
    // A folder that is not there gives an empty list here, not an exception.
    missing.AfterLoad();
    EXPECT_EQ(missing.ItemCount(), 0);
}

TEST(FolderChoiceOptions, MovesNeverReplaceAndAMissingFolderKeepsTheFiles)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("in/a.xls")), b = dir.filePath(QStringLiteral("in/b.xls"));
    Touch(a, "new a");
    Touch(b, "new b");
    TFolderChoiceOptions o;
    o.MoveFiles = true;
    o.MoveToFolder = dir.filePath(QStringLiteral("missing"));
    // The target folder is not created on demand; each file that cannot be moved adds one message
    // and stays where it was.
    QStringList failures = o.ProcessSucceeded({a, b});
    EXPECT_TRUE(QFile::exists(a) && QFile::exists(b));
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0], QStringLiteral("Cannot move the converted file \"%1\" to \"%2\": No such file or directory; it stays "
                                          "where it is and a later run reads it again.")
                               .arg(a, dir.filePath(QStringLiteral("missing/a.xls"))));

    // The done folder now exists and already holds a b.xls, so a can go while b meets a file of
    // its own name.
    Touch(dir.filePath(QStringLiteral("done/b.xls")), "old b");
    o.MoveToFolder = dir.filePath(QStringLiteral("done"));
    // The files are handled one by one: the failure of b does not hold back or undo the move of a.
    failures = o.ProcessSucceeded({a, b});
    ASSERT_EQ(failures.size(), 1);  // the second: a file of its name is there
    EXPECT_TRUE(failures[0].contains(b) && failures[0].contains(QStringLiteral("File exists"))) << failures[0].toStdString();
    EXPECT_FALSE(QFile::exists(a));
    QFile moved(dir.filePath(QStringLiteral("done/a.xls")));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("new a"));
    // The file already there stays, and so does the workbook that could not go.
    QFile kept(dir.filePath(QStringLiteral("done/b.xls")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old b"));
    EXPECT_TRUE(QFile::exists(b));
    // Without MoveFiles nothing moves.
    o.MoveFiles = false;
    EXPECT_TRUE(o.ProcessSucceeded({b}).isEmpty());
    EXPECT_TRUE(QFile::exists(b));
}

// After the run only the file it read is moved: a workbook whose name leads to another file by
// then (a new export put there while the run went on) stays for a later run, and the failure
// says why. (The new file was moved as if it had been converted, and never read.)
TEST(FolderChoiceOptions, AWorkbookPutAtTheNameAfterTheRunReadItIsNotMoved)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("in/a.xls")), b = dir.filePath(QStringLiteral("in/b.xls"));
    Touch(a, "a read");
    Touch(b, "b read");
    QDir().mkpath(dir.filePath(QStringLiteral("done")));
    TFolderChoiceOptions o;
    o.DataFolder = dir.filePath(QStringLiteral("in"));
    o.Filter = QStringLiteral("*.xls");
    o.MoveFiles = true;
    o.MoveToFolder = dir.filePath(QStringLiteral("done"));
    o.AfterLoad();
    TExcelSourceOptions source;
    // Configuring the source for an item is what records the file as read; ProcessSucceeded later
    // compares the file at that name with this record.
    for (int i = 0; i < o.ItemCount(); ++i)
        o.ConfigSourceOptions(&source, i);  // the run reads each workbook
    // Removing the file first puts a different file at the same path, where writing into the old
    // one would only change its content.
    ASSERT_TRUE(QFile::remove(a));
    Touch(a, "a new");
    // Only a is refused. The unchanged b still goes to the done folder, as the last two checks
    // show.
    const QStringList failures = o.ProcessSucceeded({a, b});
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0], QStringLiteral("Cannot move the converted file \"%1\" to \"%2\": the file at that name changed after the "
                                          "run read it (another file was put there, or it was written again); it stays where it "
                                          "is and a later run reads it.")
                               .arg(a, dir.filePath(QStringLiteral("done/a.xls"))));
    QFile kept(a);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("a new"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("done/a.xls"))));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("done/b.xls"))));
}

TEST(FolderChoiceOptions, KeysAndOlderExtensionKey)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.xln"));
    // There is no Filter key, so the mask has to come from Ext: "xls" becomes "*.xls".
    Touch(file, "[Load]\r\nDataFolder=/data\r\nExt=xls\r\nMoveFiles=1\r\n");
    TFolderChoiceOptions o;
    o.ReadFromFile(file, QStringLiteral("Load"));  // the keys alone: LoadFromFile refuses a folder not there
    EXPECT_EQ(o.Filter, QStringLiteral("*.xls"));
    EXPECT_TRUE(o.MoveFiles);
    // "all" is a special value and becomes "*.*", not a mask for an extension of that name.
    Touch(file, "[Load]\r\nDataFolder=/data\r\nExt=all\r\n");
    o.ReadFromFile(file, QStringLiteral("Load"));
    EXPECT_EQ(o.Filter, QStringLiteral("*.*"));
    TFolderChoiceOptions other;
    other.ReadFromFile(file, QStringLiteral("Load"));
    // The two objects now differ in MoveToFolder, and SameAs must still hold.
    other.MoveToFolder = QStringLiteral("/elsewhere");
    EXPECT_TRUE(o.SameAs(&other));
}

TEST(FolderChoiceOptions, MoveAcrossFileSystemsCopiesAndRemoves)
{
    QTemporaryDir here;
    // On Linux /dev/shm is normally a file system in memory, separate from the one with the
    // temporary folder. A rename cannot cross from one to the other, so the move has to copy the
    // content and then remove the source.
    QTemporaryDir there(QStringLiteral("/dev/shm/morvane-move-XXXXXX"));
    // Without a writable /dev/shm the case cannot be set up, so the test is skipped and not
    // failed.
    if (!there.isValid() || QFileInfo(QStringLiteral("/dev/shm")).isWritable() == false)
        GTEST_SKIP() << "no second file system to move to";
    const QString from = here.filePath(QStringLiteral("a.xls"));
    Touch(from, "content of a");
    QString error;
    ASSERT_TRUE(TFolderChoiceOptions::MoveFileNoReplace(from, there.filePath(QStringLiteral("a.xls")), &error))
        << error.toStdString();
    EXPECT_FALSE(QFile::exists(from));
    QFile moved(there.filePath(QStringLiteral("a.xls")));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("content of a"));
    // An existing target is kept there too.
    Touch(from, "second a");
    // The rule that nothing is replaced holds on the copying path as well, and the source must
    // survive the refusal. The error text is optional and left out here.
    EXPECT_FALSE(TFolderChoiceOptions::MoveFileNoReplace(from, there.filePath(QStringLiteral("a.xls"))));
    EXPECT_TRUE(QFile::exists(from));
}

// Which names a folder session reads: the log file must be none of them.
TEST(FolderChoiceOptions, ItemAtIsAWorkbookFoundOrOneTheScanWouldTake)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in"));
    Touch(in + QStringLiteral("/a.xlsx"));
    Touch(in + QStringLiteral("/sub/b.xlsx"));
    // This file only brings the folder "elsewhere" into being, which the hard link below needs.
    Touch(dir.filePath(QStringLiteral("elsewhere/x")));
    ASSERT_TRUE(QFile::link(in, dir.filePath(QStringLiteral("inlink"))));
    const QString hard = dir.filePath(QStringLiteral("elsewhere/a-hard.log"));
    // A hard link is a second name for the same file, so comparing paths cannot match it to
    // a.xlsx; the file's identity has to be compared. Both names lie in one temporary folder
    // because hard links cannot cross file systems.
    ASSERT_EQ(::link(QFile::encodeName(in + QStringLiteral("/a.xlsx")).constData(), QFile::encodeName(hard).constData()), 0);
    // A file that exists is answered with the path the scan found, whichever way it was reached:
    // inlink/a.xlsx gives in/a.xlsx. A name not there yet is answered as it was asked, so
    // inlink/new.xlsx stays as it is.
    const struct {
        // Names the case in the trace, so a failure tells which row it came from.
        const char* trap;
        bool recursive;
        QString path;
        QString item;  // "" none
    } cases[] = {
        {"a workbook by its plain path", false, in + QStringLiteral("/a.xlsx"), in + QStringLiteral("/a.xlsx")},
        {"a hard link to it elsewhere", false, hard, in + QStringLiteral("/a.xlsx")},
        {"through a link to the folder", false, dir.filePath(QStringLiteral("inlink/a.xlsx")), in + QStringLiteral("/a.xlsx")},
        {"a name not there yet that the filter takes", false, in + QStringLiteral("/new.xlsx"), in + QStringLiteral("/new.xlsx")},
        {"the same through a link to the folder", false, dir.filePath(QStringLiteral("inlink/new.xlsx")),
         dir.filePath(QStringLiteral("inlink/new.xlsx"))},
        {"a name the filter does not take", false, in + QStringLiteral("/run.log"), QString()},
        {"a subfolder's workbook, not recursive", false, in + QStringLiteral("/sub/b.xlsx"), QString()},
        {"a subfolder's workbook, recursive", true, in + QStringLiteral("/sub/b.xlsx"), in + QStringLiteral("/sub/b.xlsx")},
        {"a new name in a new subfolder, recursive", true, in + QStringLiteral("/new/c.xlsx"), in + QStringLiteral("/new/c.xlsx")},
        {"beside the folder", true, dir.filePath(QStringLiteral("c.xlsx")), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        TFolderChoiceOptions o;
        o.DataFolder = in;
        o.Filter = QStringLiteral("*.xlsx");
        o.Recursive = c.recursive;
        // The folder, filter and recursion have to be set before this call, since the scan it runs
        // uses them.
        o.AfterLoad();
        EXPECT_EQ(o.ItemAt(c.path), c.item);
    }
    // With neither a folder nor a scan, no path can count as an item.
    TFolderChoiceOptions none;
    EXPECT_EQ(none.ItemAt(dir.filePath(QStringLiteral("c.xlsx"))), QString()) << "no folder: nothing read";
}
