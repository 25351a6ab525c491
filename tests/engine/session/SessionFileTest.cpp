// Session files: hand-written fixtures (older key names, "," and "#" separators, a UTF-16LE
// file from Windows, a Windows-1252 file, CR LF), saves over existing files, and the list of
// recent sessions.
#include "engine/convert/UConvertItem.h"
#include "engine/options/UConvertMiscOptions.h"
#include "engine/options/UConvertRowsSelectOptions.h"
#include "engine/options/U1ItemDestSetOptions.h"
#include "engine/options/UNItemSourceSetOptions.h"
#include "engine/session/FakeSessionTypes.h"
#include "foundation/ULog.h"
#include "support/TestEnv.h"

#include "platform/UserSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray readBytes(const QString& path)
{
    // A file that cannot be opened gives empty bytes, so a missing file shows up as a failed
    // comparison in the test.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Tests work on a copy, because they save over the file and the shared fixture must stay as it is.
// QFile::copy does not overwrite, so a second copy of the same name in one folder would keep the
// first one's content.
QString copyFixture(const QTemporaryDir& dir, const QString& name)
{
    const QString target = dir.filePath(name);
    QFile::copy(testenv::dataFile(QStringLiteral("sessions/") + name), target);
    // The copy takes over the fixture's permissions, which may be read-only. Setting them makes
    // the file writable and gives a known start for the test that compares permission bits.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// GoogleTest builds a new fixture for each test, so the factory, the folder and the settings store
// start fresh. The workbook map does not: SetUp writes its own entries again, but others stay from
// test to test.
class SessionFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each new factory needs the registration before it can load or create a session with the
        // fakes.
        fakes::RegisterFakes(factory);
        auto& books = fakes::Workbooks();
        const QStringList cols = {QStringLiteral("id"), QStringLiteral("sold"), QStringLiteral("amount")};
        // The names must equal those in the session fixtures character for character. This book
        // has one row, which is what the sample row checks count on.
        books[QStringLiteral("/data/in/sales 2019.xls")] = {cols, {{"1", "2020-01-02", "3.5"}}};
        books[QStringLiteral("C:\\Daten\\Ums\u00e4tze.xlsx")] = {cols, {}};
        books[QStringLiteral("/data/in/Verk\u00e4ufe.xls")] = {cols, {}};
        // Three books under one folder, for the folder sessions; the map lists them as apr, feb,
        // jan.
        for (const char* month : {"/data/monthly/apr.xls", "/data/monthly/feb.xls", "/data/monthly/jan.xls"})
            books[QLatin1String(month)] = {cols, {{"1", "x", "2"}}};
    }

    std::unique_ptr<TConvertSession> load(const QString& path)
    {
        // A file that cannot be loaded raises here, and the exception goes on to the calling test.
        std::unique_ptr<TTaskSession> task = factory.LoadSession(path);
        auto* session = dynamic_cast<TConvertSession*>(task.get());
        EXPECT_NE(session, nullptr);
        // The session pointer was taken from task, so task has to give it up; otherwise both
        // unique_ptrs would delete the same object.
        task.release();
        return std::unique_ptr<TConvertSession>(session);
    }
    static TFakeSourceOptions* source(TConvertSession& s)
    {
        // The cast holds because SetUp registered the fake as the source of type "Excel". The
        // pointer belongs to the session, so it must not be deleted or outlive it.
        return static_cast<TFakeSourceOptions*>(s.SourceSetOptions()->SourceOptions());
    }
    static TFakeDestOptions* dest(TConvertSession& s)
    {
        return static_cast<TFakeDestOptions*>(s.DestSetOptions()->DestOptions());
    }

    // Declared first, so it is in place before the factory is built and goes away after it.
    ScopedTestHome home;  // the recent lists go to a temporary settings store
    QTemporaryDir dir;
    TTollarkSessionObjectFactory factory;
};

}  // namespace

TEST_F(SessionFileTest, LegacyOneToOneFileLoads)
{
    auto s = load(copyFixture(dir, QStringLiteral("legacy.xlf")));
    EXPECT_EQ(s->ConvertTypeOptions()->FormatText(),
              QStringLiteral("ConvertType: ExcelToTable, SourceType: Excel, DestType: Table, SourceStoreType: "));
    EXPECT_EQ(source(*s)->DataFile, QStringLiteral("/data/in/sales 2019.xls"));  // from "DataFile"
    // The file counts columns from 1 and the model from 0: "1|3|2" becomes 0, 2, 1.
    EXPECT_EQ(source(*s)->SelectedColumns, (QStringList{"0", "2", "1"}));
    EXPECT_EQ(source(*s)->SampleRows.size(), 1);  // AfterLoad read the sample
    EXPECT_TRUE(source(*s)->Header);
    EXPECT_EQ(dest(*s)->DestSchema, QStringLiteral("public"));  // "Schema"
    EXPECT_EQ(dest(*s)->DestTable, QStringLiteral("sales"));    // "Table"
    // Stored as the number 2, the third entry in the destination's list of load types.
    EXPECT_EQ(dest(*s)->LoadType, QStringLiteral("Update"));
    EXPECT_EQ(dest(*s)->UpdateKey, QStringLiteral("id"));
    // An assertion that ends the test, because the lines below index into the fields.
    ASSERT_EQ(dest(*s)->FieldCount(), 3);  // "Fields" with "," between the parts
    EXPECT_EQ(dest(*s)->FieldFormat(1), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(dest(*s)->FieldNullIf(2), QStringLiteral("N/A"));
    EXPECT_EQ(s->RowsSelectOptions()->LoadRowsType, QStringLiteral("Part"));
    EXPECT_EQ(s->RowsSelectOptions()->LoadRows, 100);
    EXPECT_EQ(s->RowsSelectOptions()->SkipRows, 5);
    EXPECT_EQ(s->MiscOptions()->ErrorsToAllow, 50);  // missing: 50
    EXPECT_EQ(s->MiscOptions()->LogFile, QStringLiteral("/data/logs/sales.log"));
    EXPECT_EQ(s->ItemCount(), 1);
    EXPECT_EQ(s->Describe(), QStringLiteral("From : /data/in/sales 2019.xls sheet: Q1\r\nTo : DB: fake, Table: public.sales"));
    EXPECT_FALSE(s->IsBlank());
    // Loading older key names is not a change in itself, though a save would write the newer ones.
    EXPECT_FALSE(s->IsModified());
}

// A session given another workbook or table after it was saved or loaded is another session:
// it has no file of its own (the window's question and save dialog then name it by its source
// and table, and propose no file) until it is saved, or has its workbook and table back. Its
// sheet and options are no part of what it is.
TEST_F(SessionFileTest, AnotherWorkbookOrTableMakesAnotherSessionWithoutAFileOfItsOwn)
{
    const QString path = copyFixture(dir, QStringLiteral("legacy.xlf"));
    auto s = load(path);
    EXPECT_EQ(s->OwnFileName(), path);
    EXPECT_EQ(s->GetTitle(), path);
    // The steps run in order on one session and are not undone, so moving or removing one changes
    // what the later ones start from.
    const struct {
        const char* change;  // made on top of the ones before
        std::function<void(TConvertSession&)> make;
        bool own;
    } steps[] = {
        {"another sheet", [](TConvertSession& c) { source(c)->Sheet = QStringLiteral("Q2"); }, true},
        {"another load type", [](TConvertSession& c) { dest(c)->LoadType = QStringLiteral("Append"); }, true},
        {"another workbook", [](TConvertSession& c) { source(c)->DataFile = QStringLiteral("/data/in/Verk\u00e4ufe.xls"); }, false},
        {"the workbook back", [](TConvertSession& c) { source(c)->DataFile = QStringLiteral("/data/in/sales 2019.xls"); }, true},
        {"another table", [](TConvertSession& c) { dest(c)->DestTable = QStringLiteral("sales_2"); }, false},
        {"the table back, another schema", [](TConvertSession& c) {
             // The table goes back first, so that the schema alone makes the difference in this
             // step.
             dest(c)->DestTable = QStringLiteral("sales");
             dest(c)->DestSchema = QStringLiteral("archive");
         }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        step.make(*s);
        // An empty name stands for a session without a file of its own; the title then falls back
        // to the description of source and table.
        EXPECT_EQ(s->OwnFileName(), step.own ? path : QString());
        EXPECT_EQ(s->GetTitle(), step.own ? path : s->Describe());
        EXPECT_EQ(s->FileName(), path) << "the file it came from is still known";
        // Also true once the workbook is back: the sheet stays "Q2" and the load type "Append"
        // from the first two steps, and both differ from the file.
        EXPECT_TRUE(s->IsModified());
    }
    // Saved under a name of its own: that is its file from then on.
    const QString other = dir.filePath(QStringLiteral("archive.xlf"));
    // The session is saved with table "sales" in schema "archive", so from here on that pair is
    // what it is measured by.
    s->SaveToFile(other);
    EXPECT_EQ(s->OwnFileName(), other);
    EXPECT_EQ(s->GetTitle(), other);
}

TEST_F(SessionFileTest, SaveKeepsLogonCommentsAndStaleKeysAndWritesBak)
{
    const QString path = copyFixture(dir, QStringLiteral("legacy.xlf"));
    const QByteArray before = readBytes(path);
    auto s = load(path);
    dest(*s)->LoadType = QStringLiteral("Append");  // UpdateKey is written only for Update
    s->SaveToFile(path);

    // The backup holds the bytes from before the save, not a rewritten form of them.
    EXPECT_EQ(readBytes(path + QStringLiteral(".bak")), before);
    const QString text = QString::fromUtf8(readBytes(path));
    EXPECT_TRUE(text.startsWith(QStringLiteral("; Saved by an older version")));
    // Looks for a line feed with some character other than a carriage return before it; one such
    // line would mean mixed line ends.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));  // CR LF kept
    // Two kinds of lines: those the save must leave alone (logon, ObsoleteKey, the older DataFile,
    // the UpdateKey of the former load type) and those it writes. Append is stored as LoadType=0.
    // A field has four parts between "*", the third its format and the fourth its null text, as in
    // "sold**dd.mm.yyyy*" and "amount***N/A".
    for (const char* line : {"[TargetDB]\r\nServer=127.0.0.1\r\n", "Password=secret\r\n", "ObsoleteKey=kept as it was\r\n",
                             "DataFile=/data/in/sales 2019.xls\r\n", "UpdateKey=id\r\n",
                             "SourceFile=/data/in/sales 2019.xls\r\n", "LoadType=0\r\n", "Columns=1|3|2\r\n",
                             "DestFields=id***|sold**dd.mm.yyyy*|amount***N/A\r\n", "ErrorsToAllow=50\r\n"}) {
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    }
    // Every option key lands in the option section, before the logon section.
    EXPECT_LT(text.indexOf(QStringLiteral("SourceFile=")), text.indexOf(QStringLiteral("[TargetDB]")));

    auto back = load(path);
    // DataFile and SourceFile now stand side by side in the file, so this also checks that the
    // leftover older keys do not disturb the load.
    EXPECT_TRUE(back->SameAs(s.get()));
    EXPECT_EQ(dest(*back)->LoadType, QStringLiteral("Append"));
    EXPECT_EQ(dest(*back)->UpdateKey, QStringLiteral("id"));  // read back although not written again
    EXPECT_FALSE(s->IsModified());
    // The session was just found unchanged, so this single option is what makes the next check
    // true.
    s->MiscOptions()->ErrorsToAllow = 7;
    EXPECT_TRUE(s->IsModified());
}

// A save wrote key by key through a symbolic link at the session's name, into the file the link
// points to; a run reading the session meanwhile could see half a save.
TEST_F(SessionFileTest, ASaveNeverWritesThroughALinkKeepsTheFilesBitsAndLeavesNoTemporaryFile)
{
    const QString path = copyFixture(dir, QStringLiteral("legacy.xlf"));  // 0600: it holds a password
    const QByteArray before = readBytes(path);
    auto s = load(path);
    s->MiscOptions()->ErrorsToAllow = 7;
    s->SaveToFile(path);
    // The mask keeps the owner, group and other bits and drops Qt's user bits (0x0700). Those tell
    // what the current user may do, repeat the owner bits here, and would make the comparison with
    // ReadOwner and WriteOwner fail.
    const auto bits = [](const QString& name) { return QFileInfo(name).permissions() & QFile::Permissions(0x7077); };
    EXPECT_EQ(bits(path), QFile::ReadOwner | QFile::WriteOwner);
    // The backup holds the same password as the session, so it must not be readable by more users
    // than the session file.
    EXPECT_EQ(bits(path + QStringLiteral(".bak")), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(readBytes(path + QStringLiteral(".bak")), before);
    EXPECT_TRUE(readBytes(path).contains("ErrorsToAllow=7\r\n"));

    // A link at the name, to a file and to nowhere: the new file takes its place and holds this
    // session alone; what the link points to is not touched, nor made.
    const QString victim = testenv::writeFile(dir, QStringLiteral("victim.txt"), QByteArray("victim content\n"));
    // The first target exists and the second does not; a save that followed the link would change
    // the one and create the other.
    for (const QString& target : {victim, dir.filePath(QStringLiteral("nowhere.xlf"))}) {
        SCOPED_TRACE(target.toStdString());
        const QString link = dir.filePath(QStringLiteral("linked.xlf"));
        // On the second pass the name holds the regular file saved on the first, and QFile::link
        // does not replace an existing file. On the first pass there is nothing to remove, which
        // does no harm.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        s->SaveToFile(link);
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        // The file begins straight with its section: neither the comment lines of the session's
        // earlier file nor the content behind the link are carried over.
        EXPECT_TRUE(readBytes(link).startsWith("[Load]\r\nConvertType=ExcelToTable\r\n")) << readBytes(link).toStdString();
        EXPECT_FALSE(readBytes(link).contains("victim"));
        // What the link pointed to was not an earlier save of this session, so no backup is made
        // of it.
        EXPECT_FALSE(QFile::exists(link + QStringLiteral(".bak")));
        EXPECT_EQ(s->FileName(), link);
    }
    // Checked after both passes, so neither save may have reached the file.
    EXPECT_EQ(readBytes(victim), QByteArray("victim content\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nowhere.xlf"))));
    // Hidden files are listed too, so a temporary file whose name starts with a dot would also be
    // found.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());

    // A folder at the name is named, and nothing is written.
    const QString folder = dir.filePath(QStringLiteral("folder.xlf"));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_EQ(testenv::messageOf([&] { s->SaveToFile(folder); }),
              QStringLiteral("Cannot save session file \"%1\": it is not a regular file").arg(folder));
    // The failed save must not change the session's file name: it stays at the last save that
    // succeeded.
    EXPECT_EQ(s->FileName(), dir.filePath(QStringLiteral("linked.xlf")));
}

// A saved file that no longer loads (changed by hand, a folder it names removed) makes the
// open session count as changed, so that closing offers to save instead of failing.
TEST_F(SessionFileTest, ASavedFileThatNoLongerLoadsCountsAsChanged)
{
    const QString path = copyFixture(dir, QStringLiteral("legacy.xlf"));
    auto s = load(path);
    // The fixture has no ErrorsToAllow key, and only this save writes the default of 50 into the
    // file. Without it the replace below would find nothing to change.
    s->SaveToFile(path);
    ASSERT_FALSE(s->IsModified());
    QByteArray text = readBytes(path);
    text.replace("ErrorsToAllow=50", "ErrorsToAllow=fifty");
    QFile f(path);
    // WriteOnly empties the file first, so no end of the old text is left behind the new.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    // Makes sure that the edited file really fails to load; otherwise the checks below would prove
    // nothing.
    ASSERT_ANY_THROW(load(path));
    // Starts as false, so a throwing IsModified also fails the last check.
    bool modified = false;
    EXPECT_NO_THROW(modified = s->IsModified());
    EXPECT_TRUE(modified);
}

TEST_F(SessionFileTest, WindowsUtf16AndAnsiFilesLoad)
{
    auto s = load(copyFixture(dir, QStringLiteral("windows-utf16.xlf")));
    // The backslashes of a Windows path must come through as plain characters, not as escapes, and
    // the umlaut must survive the UTF-16 decoding.
    EXPECT_EQ(source(*s)->DataFile, QStringLiteral("C:\\Daten\\Ums\u00e4tze.xlsx"));
    EXPECT_EQ(source(*s)->Sheet, QStringLiteral("\u00dcbersicht"));
    EXPECT_EQ(dest(*s)->DestTable, QStringLiteral("ums\u00e4tze"));
    EXPECT_EQ(dest(*s)->FieldNullIf(1), QStringLiteral("-"));
    EXPECT_EQ(s->MiscOptions()->ErrorsToAllow, 10);
    EXPECT_EQ(s->ConvertTypeOptions()->SourceStoreType, QStringLiteral("File"));

    // Windows-1252 bytes, section and key names in lower case.
    auto a = load(copyFixture(dir, QStringLiteral("ansi-cp1252.xlf")));
    // Found although the key is in lower case in the file, so section and key lookup must ignore
    // case.
    EXPECT_EQ(a->ConvertTypeOptions()->ConvertType, QStringLiteral("ExcelToTable"));
    // In Windows-1252 the umlaut is the single byte E4, which followed by a plain letter is not
    // valid UTF-8; the reader has to notice that and decode the file the other way.
    EXPECT_EQ(source(*a)->Sheet, QStringLiteral("Bl\u00e4tter"));
    EXPECT_EQ(source(*a)->DataFile, QStringLiteral("/data/in/Verk\u00e4ufe.xls"));
    // Saved again it is UTF-8 and still reads the same.
    const QString path = a->FileName();
    a->SaveToFile(path);
    // In UTF-8 the same letter takes two bytes, C3 A4, so finding them shows that the whole text
    // was converted and not just copied.
    EXPECT_TRUE(readBytes(path).contains(QStringLiteral("Sheet=Bl\u00e4tter").toUtf8()));
    EXPECT_TRUE(load(path)->SameAs(a.get()));
}

TEST_F(SessionFileTest, FolderSessionWithoutConvertTypeTakesTheExtensionsType)
{
    auto s = load(copyFixture(dir, QStringLiteral("legacy.xln")));
    auto* types = s->ConvertTypeOptions();
    EXPECT_EQ(types->ConvertType, QStringLiteral("ExcelSetToTable"));
    // Only the convert type is filled in from the extension; the types the file does not name stay
    // empty.
    EXPECT_TRUE(types->SourceType.isEmpty());
    EXPECT_TRUE(types->DestType.isEmpty());
    // A checked cast, because getting the set for many items rather than for one is itself part of
    // what is tested.
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(s->SourceSetOptions());
    ASSERT_NE(set, nullptr);
    auto* choice = static_cast<TFakeChoiceOptions*>(set->SetChoice());
    EXPECT_EQ(choice->Filter, QStringLiteral("*.xls"));  // from the older "Ext"
    EXPECT_TRUE(choice->Recursive);
    // Three names in the workbook map start with "/data/monthly/".
    EXPECT_EQ(s->ItemCount(), 3);
    EXPECT_EQ(set->SourceText(), QStringLiteral("/data/monthly"));  // the folder, not a workbook
    EXPECT_EQ(source(*s)->DataFile, QStringLiteral("/data/monthly/apr.xls"));  // the first item found
    EXPECT_EQ(source(*s)->SetType, QStringLiteral("SetTypeNTo1"));
    EXPECT_EQ(dest(*s)->DestSchema, QStringLiteral("stage"));
    ASSERT_EQ(dest(*s)->FieldCount(), 2);  // "#" between the parts
    EXPECT_EQ(dest(*s)->FieldNullIf(1), QStringLiteral("0"));
}

TEST_F(SessionFileTest, FolderWithoutWorkbooksLoadsWithNoItems)
{
    const QString path = dir.filePath(QStringLiteral("empty.xln"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // No workbook name starts with this folder, and the old SourceFile is not in the map either,
    // so preparing its reader would raise. The load has to get by without reading it.
    f.write("[Load]\nConvertType=ExcelSetToTable\nSourceType=ExcelSet\nDestType=Table\nDataFolder=/data/nothing\n"
            "SourceFile=/data/nothing/old.xls\nDestTable=t\n");
    // Closing writes out the buffered text; load opens the file by name and would otherwise find
    // it incomplete.
    f.close();
    std::unique_ptr<TConvertSession> s;
    ASSERT_NO_THROW(s = load(path));
    EXPECT_EQ(s->ItemCount(), 0);
    // With no first item to put in its place, the name from the file stays.
    EXPECT_EQ(source(*s)->DataFile, QStringLiteral("/data/nothing/old.xls"));
    EXPECT_TRUE(source(*s)->SampleRows.isEmpty());
}

TEST_F(SessionFileTest, BlankSessions)
{
    auto one = factory.NewSession(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable")));
    EXPECT_FALSE(one->IsBlank());  // one item, and the table destination always has a text
    // A new session has no saved state to be equal to.
    EXPECT_TRUE(one->IsModified());
    auto folder = factory.NewSession(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTable")));
    EXPECT_TRUE(folder->IsBlank());  // no workbook yet
    auto* choice = static_cast<TFakeChoiceOptions*>(
        static_cast<TNItemSourceSetOptions*>(folder->SourceSetOptions())->SetChoice());
    choice->DataFolder = QStringLiteral("/data/monthly");
    // Setting DataFolder does not list anything by itself; AfterLoad gathers the items, and the
    // session stays blank until there are some.
    choice->AfterLoad();
    EXPECT_FALSE(folder->IsBlank());
    // Without a file the title is the description, and the still empty table leaves "Table: " with
    // nothing after it.
    EXPECT_EQ(folder->GetTitle(), QStringLiteral("From : /data/monthly\r\nTo : DB: fake, Table: "));
    EXPECT_EQ(folder->SectionName(), QStringLiteral("Load"));
    EXPECT_EQ(folder->DefaultExt(), QStringLiteral("xln"));
    EXPECT_EQ(folder->FileFilter(), QStringLiteral("N To 1 Excel Load Session (*.xln)|*.xln"));
}

TEST_F(SessionFileTest, FolderRunReplacesUntilAnItemIsConvertedAndKeepsTheUsersLoadType)
{
    const QString path = copyFixture(dir, QStringLiteral("legacy.xln"));
    auto s = load(path);
    ASSERT_EQ(dest(*s)->LoadType, QStringLiteral("Replace"));
    // The second pass shows that EndItems really put the load type back: without that its first
    // item would append to the rows of the first run.
    for (int run = 0; run < 2; ++run) {
        QStringList seen;
        for (int i = 0; i < s->ItemCount(); ++i) {
            s->ConfigOne(i);
            seen.append(source(*s)->DataFile + u'=' + dest(*s)->LoadType);
            // Compared as pointers: the item works on the session's own models, so a change to
            // them reaches the item without another step.
            EXPECT_EQ(s->ConvertItem()->SourceOptions, source(*s));
            EXPECT_EQ(s->ConvertItem()->DestOptions, dest(*s));
            EXPECT_EQ(s->ConvertItem()->MiscOptions, s->MiscOptions());
            // Reports success. Only after this does the next ConfigOne switch from Replace to
            // Append.
            s->ItemConverted();
        }
        s->EndItems();
        EXPECT_EQ(seen, (QStringList{"/data/monthly/apr.xls=Replace", "/data/monthly/feb.xls=Append",
                                     "/data/monthly/jan.xls=Append"}))
            << "run " << run;
        EXPECT_EQ(dest(*s)->LoadType, QStringLiteral("Replace"));
    }
    // A run that ended early (no EndItems) still starts the next run with a replace.
    s->ConfigOne(0);
    s->ItemConverted();
    s->ConfigOne(1);
    // Configuring the first item again counts as the start of a new run and brings the user's type
    // back.
    s->ConfigOne(0);
    EXPECT_EQ(dest(*s)->LoadType, QStringLiteral("Replace"));
    // An item that was not converted (it failed, or its replace was rolled back) leaves the
    // replace to the next one.
    s->ConfigOne(1);
    // Item 0 was configured but never reported as converted, so the table has not been replaced
    // yet and item 1 has to do it.
    EXPECT_EQ(dest(*s)->LoadType, QStringLiteral("Replace"));
    s->ItemConverted();
    s->ConfigOne(2);
    ASSERT_EQ(dest(*s)->LoadType, QStringLiteral("Append"));
    s->SaveToFile(path);  // a save in the middle of a run writes the user's load type
    // The save also puts the user's type back in the open session, not just in the file.
    EXPECT_EQ(dest(*s)->LoadType, QStringLiteral("Replace"));
    // Read as raw text: "1" is the stored number for Replace, where Append would have been "0".
    EXPECT_EQ(TMyIniFile(path).ReadString(QStringLiteral("Load"), QStringLiteral("LoadType"), QString()), QStringLiteral("1"));
}

TEST_F(SessionFileTest, LogFileMustNotBeTheWorkbook)
{
    auto s = load(copyFixture(dir, QStringLiteral("legacy.xlf")));
    // Differs from the workbook's name only in case, so it counts as another file and the item can
    // be configured.
    s->MiscOptions()->LogFile = QStringLiteral("/data/in/SALES 2019.xls");  // compared with case
    EXPECT_NO_THROW(s->ConfigOne(0));
    s->MiscOptions()->LogFile = QStringLiteral("/data/in/sales 2019.xls");
    try {
        s->ConfigOne(0);
        // Reached only if ConfigOne did not raise, which fails the test.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Log File can not set to Source Data File."));
    }
}

TEST_F(SessionFileTest, RecentSessionsListTenMostRecentFirst)
{
    auto s = factory.NewSession(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable")));
    EXPECT_EQ(s->RecentFiles().Key(), QStringLiteral("Software\\Kestavel\\Morvane\\SessionList"));
    source(*s)->DataFile = QStringLiteral("/data/in/sales 2019.xls");
    // Twelve saves, s0 to s11, for a list that holds ten: the two oldest, s0 and s1, must drop
    // out.
    for (int i = 0; i < 12; ++i)
        s->SaveToFile(dir.filePath(QStringLiteral("s%1.xlf").arg(i)));
    // Loading counts as use as well: s5 moves to the front and must not appear a second time at
    // its old place.
    s->LoadFromFile(dir.filePath(QStringLiteral("s5.xlf")));
    QStringList expected = {dir.filePath(QStringLiteral("s5.xlf"))};
    // After s5 come s11 down to s2 without s5, nine names, which makes ten in all.
    for (int i = 11; i >= 2; --i) {
        if (i != 5)
            expected.append(dir.filePath(QStringLiteral("s%1.xlf").arg(i)));
    }
    EXPECT_EQ(s->RecentFiles().Items().join(u'\n'), expected.join(u'\n'));
    // In the user settings store, apart from the folder sessions' list.
    UserSettingsStore store = UserSettingsStore::user();
    // Makes sure the list went to the temporary home and not to the settings of the user who runs
    // the tests.
    EXPECT_TRUE(store.filePath().startsWith(home.path()));
    // The entries are named by number from 1, and "1" is the most recent.
    EXPECT_EQ(store.readString(QStringLiteral("Software\\Kestavel\\Morvane\\SessionList"), QStringLiteral("1"), QString()),
              expected.first());
    auto folder = factory.NewSession(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTable")));
    // The saves above were of the one-workbook kind, so the folder sessions' list, under its own
    // key, must still be empty.
    EXPECT_TRUE(folder->RecentFiles().Items().isEmpty());
    EXPECT_EQ(folder->RecentFiles().Key(), QStringLiteral("Software\\Kestavel\\Morvane\\NTo1SessionList"));
}

TEST_F(SessionFileTest, SaveOptionsWritesKeysOnly)
{
    auto s = load(copyFixture(dir, QStringLiteral("legacy.xlf")));
    const QString dump = dir.filePath(QStringLiteral("recent.xlf"));
    // Unlike SaveToFile this leaves the session's file name alone and makes no backup.
    s->SaveOptions(dump);
    EXPECT_FALSE(QFile::exists(dump + QStringLiteral(".bak")));
    EXPECT_EQ(s->FileName(), dir.filePath(QStringLiteral("legacy.xlf")));
    const QString text = QString::fromUtf8(readBytes(dump));
    // The order follows the models as they write: the convert types first, then the source, where
    // Columns comes from the base class ahead of the fake's own keys.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n"
                                               "SourceStoreType=\r\nColumns=1|3|2\r\n")))
        << text.toStdString();
    // The row selection and then the miscellaneous options come last. No logon section follows,
    // though the session was loaded from a file that has one.
    EXPECT_TRUE(text.endsWith(QStringLiteral("LoadRowsType=Part\r\nLoadRows=100\r\nSkipRows=5\r\nErrorsToAllow=50\r\n"
                                             "LogFile=/data/logs/sales.log\r\n")))
        << text.toStdString();
}

TEST_F(SessionFileTest, HandWrittenExamplesLoad)
{
    const QString examples = testenv::dataDir() + QStringLiteral("/../../examples/");
    // The name is relative, just as the example file has it; the map compares plain text and
    // resolves no paths.
    fakes::Workbooks()[QStringLiteral("examples/orders.xlsx")] = {{QStringLiteral("order_id")}, {}};
    auto one = load(examples + QStringLiteral("orders.xlf"));
    EXPECT_EQ(one->ConvertTypeOptions()->FormatText(),
              QStringLiteral("ConvertType: ExcelToTable, SourceType: Excel, DestType: Table, SourceStoreType: File"));
    EXPECT_EQ(source(*one)->Sheet, QStringLiteral("Orders"));
    EXPECT_EQ(dest(*one)->LoadType, QStringLiteral("Replace"));
    ASSERT_EQ(dest(*one)->FieldCount(), 9);
    EXPECT_EQ(dest(*one)->FieldFormat(3), QStringLiteral("auto detect"));
    EXPECT_EQ(dest(*one)->FieldNullIf(6), QStringLiteral("N/A"));
    // A written 0 has to stay 0 and must not be taken for a missing key, which would give 50.
    EXPECT_EQ(one->MiscOptions()->ErrorsToAllow, 0);
    // Read straight from the file, since the option models checked above do not carry the logon
    // section.
    EXPECT_EQ(TMyIniFile(examples + QStringLiteral("orders.xlf")).ReadString(QStringLiteral("TargetDB"),
                                                                             QStringLiteral("PasswordEncrypted"), QString()),
              QStringLiteral("0"));

    auto folder = load(examples + QStringLiteral("orders-folder.xln"));  // its folder holds nothing here
    EXPECT_EQ(folder->ConvertTypeOptions()->SourceType, QStringLiteral("ExcelSet"));
    EXPECT_EQ(folder->ItemCount(), 0);
    // The items are gathered at load time, so the session has to be loaded again to see the new
    // book.
    fakes::Workbooks()[QStringLiteral("examples/incoming/march.xlsx")] = {{QStringLiteral("order_id")}, {}};
    folder = load(examples + QStringLiteral("orders-folder.xln"));
    EXPECT_EQ(folder->ItemCount(), 1);
    EXPECT_EQ(source(*folder)->DataFile, QStringLiteral("examples/incoming/march.xlsx"));
    // The map is shared by all tests in the process; with the book left in, the check for an empty
    // folder above would fail if this test ran again.
    fakes::Workbooks().erase(QStringLiteral("examples/incoming/march.xlsx"));
}

TEST_F(SessionFileTest, ModelDescriptionsGoToTheDebugLog)
{
    auto s = load(copyFixture(dir, QStringLiteral("legacy.xlf")));
    EXPECT_EQ(s->RowsSelectOptions()->Describe(), QStringList{"DataConvertModel class TConvertRowsSelectOptions"});
    EXPECT_EQ(source(*s)->Describe(), QStringList({"DataConvertModel class TFakeSourceOptions", "Source:/data/in/sales 2019.xls sheet: Q1"}));
    TMemoryLogAppender log;
    // Declared after log, so it is destroyed first and the global log is not left attached to a
    // destroyed appender.
    TLogAppenderAttachment attach(TLog::Global(), &log);
    s->ConfigOne(0);
    const QString text = log.GetText();
    qsizetype at = 0;
    for (const char* cls : {"TConvertTypeOptions", "T1ItemSourceSetOptions", "T1ItemDestSetOptions", "T1To1ItemMapOptions",
                            "TConvertRowsSelectOptions", "TConvertMiscOptions"}) {
        // Each search starts at the previous match, so a name that was logged only earlier is not
        // found.
        const qsizetype next = text.indexOf(QStringLiteral("DataConvertModel class ") + QLatin1String(cls), at);
        // indexOf gives -1 for a missing name. On the first pass at is 0, so the check is -1 > -1
        // and fails; a match at 0 gives 0 > -1 and passes.
        EXPECT_GT(next, at - 1) << cls;  // present, in the session's order
        at = next;
    }
}
