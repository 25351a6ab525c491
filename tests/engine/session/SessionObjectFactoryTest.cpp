/*
 * Checks how a session object factory turns names into objects: extensions into convert types,
 * pairs of type and role into class names, class names into instances, and session files into
 * loaded sessions. The fixture gives each test its own factory filled with fakes, plus one fake
 * workbook that the session files name as their source. Failures are checked by running the call
 * through a helper and comparing the whole exception text, so a changed word in a message breaks a
 * test. Type and executor registrations are made through static calls without a factory object,
 * which is why the executor test saves and restores what it replaces. The last test works on the
 * globally published factory pointer and puts the old one back.
 */
#include "engine/options/UConvertMiscOptions.h"
#include "engine/session/FakeSessionTypes.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Catches Exception only, so any other type escapes and fails the test by itself. A call that does
// not throw yields "(no exception)", which equals none of the expected texts, so a missing throw
// shows up as a mismatch instead of passing silently.
QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("(no exception)");
}

using testenv::writeFile;

// GoogleTest constructs a new fixture for each test, so registrations made on the factory in one
// test do not reach the next. Members are destroyed in reverse order: the factory goes first, then
// the temporary folder, then the home.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes::RegisterFakes(factory);
        // The key is the path the session files below give as SourceFile; no test creates that
        // file on disk. Plain assignment replaces the entry, so running SetUp again for the next
        // test adds no duplicate.
        fakes::Workbooks()[QStringLiteral("/f/a.xlsx")] = {{QStringLiteral("a")}, {}};
    }
    ScopedTestHome home;
    QTemporaryDir dir;
    TTollarkSessionObjectFactory factory;
};

}  // namespace

TEST_F(FactoryTest, Registrations)
{
    EXPECT_EQ(factory.Extensions(), (QStringList{QStringLiteral(".xlf"), QStringLiteral(".xln")}));
    // The extension look-up ignores case, unlike IsSessionFile below, which refuses "a.Xln".
    EXPECT_EQ(factory.ConvertTypeOfExtension(QStringLiteral(".XLN")), QStringLiteral("ExcelSetToTable"));
    // An unknown extension gives an empty string and no exception, and an unknown convert type
    // likewise gives a file setting with an empty SectionName. Callers have to test for empty.
    EXPECT_EQ(factory.ConvertTypeOfExtension(QStringLiteral(".txt")), QString());
    EXPECT_EQ(factory.GetFileSetting(QStringLiteral("ExcelToTable")).MruSubKey, QStringLiteral("SessionList"));
    EXPECT_EQ(factory.GetFileSetting(QStringLiteral("ExcelToTable")).FileFilter,
              QStringLiteral("1 To 1 Excel Load Session (*.xlf)|*.xlf"));
    EXPECT_EQ(factory.GetFileSetting(QStringLiteral("Other")).SectionName, QString());

    // The extension has to be the end of the file name: a dot in a folder name, as in
    // "/x.y/c.xlf", does no harm.
    for (const char* name : {"/x/a.xlf", "b.xln", "/x.y/c.xlf"})
        EXPECT_TRUE(factory.IsSessionFile(QLatin1String(name))) << name;
    // Refused in turn for upper case, mixed case, a further extension after it, no dot at all, and
    // the extension sitting on the folder instead of the file.
    for (const char* name : {"/x/A.XLF", "a.Xln", "a.xlf.bak", "xlf", "/x.xlf/a"})
        EXPECT_FALSE(factory.IsSessionFile(QLatin1String(name))) << name;

    // File type names compare exactly, so "excel" is not one although "Excel" is. Table is a valid
    // destination type but is not a file.
    EXPECT_TRUE(TConvertSessionObjectFactory::IsFileType(QStringLiteral("Excel")));
    EXPECT_TRUE(TConvertSessionObjectFactory::IsFileType(QStringLiteral("Tsv")));
    EXPECT_FALSE(TConvertSessionObjectFactory::IsFileType(QStringLiteral("excel")));
    EXPECT_FALSE(TConvertSessionObjectFactory::IsFileType(QStringLiteral("Table")));
    EXPECT_EQ(factory.ItemsWord(QStringLiteral("ExcelSet")), QStringLiteral("files"));
    EXPECT_EQ(TConvertSessionObjectFactory::OriginName(QStringLiteral("Excel")), QStringLiteral("Excel_Origin"));

    // This product's nine role classes.
    TTollarkSessionObjectFactory plain;
    // RegisterFakes is not called on this second factory, so the names below do not depend on the
    // fixture's set-up.
    const QString excel = QStringLiteral("Excel");
    EXPECT_EQ(plain.GetSourceTypeClass(excel, QStringLiteral("SourceOptions")), QStringLiteral("ExcelSourceOptions"));
    // The class name is not always the type followed by the role: this role of Excel maps to
    // FolderChoiceController. The name has to be looked up and cannot be put together from its
    // parts.
    EXPECT_EQ(plain.GetSourceTypeClass(excel, QStringLiteral("SourceSetChoiceController")), QStringLiteral("FolderChoiceController"));
    EXPECT_EQ(plain.GetDestTypeClass(QStringLiteral("Table"), QStringLiteral("DestUIPackage")), QStringLiteral("TableDestUIPackage"));
    // The qualified name is the class name twice, with U for the unit and T for the type, joined
    // by a dot. The "Can not find class type" case for GoneDestOptions below shows the same form.
    EXPECT_EQ(TConvertSessionObjectFactory::QualifiedClassName(QStringLiteral("ExcelSourceOptions")),
              QStringLiteral("UExcelSourceOptions.TExcelSourceOptions"));
}

TEST_F(FactoryTest, ErrorTexts)
{
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // All three set and item map calls below refuse this combination and list its fields in the
    // message. SourceStoreType is left unset, so those texts end right after "SourceStoreType: ".
    TConvertTypeOptions wrongShape;  // destination a set, source not
    wrongShape.ConvertType = QStringLiteral("ExcelToTableSet");
    wrongShape.SourceType = QStringLiteral("Excel");
    wrongShape.DestType = QStringLiteral("TableSet");
    // With the class registered, the "Wrong" case gets past the class look-up and fails at the
    // cast to TDestOptions. Without this line it could stop earlier, with a different message.
    TRttiUtil::RegisterType<TConvertMiscOptions>(QStringLiteral("UConvertMiscOptions"));
    factory.RegisterDestTypeClass(QStringLiteral("Wrong"), QStringLiteral("DestOptions"), QStringLiteral("ConvertMiscOptions"));
    // The role look-up finds this name, but no class is registered under it, so the failure comes
    // one step later, when the object is to be made.
    factory.RegisterDestTypeClass(QStringLiteral("Gone"), QStringLiteral("DestOptions"), QStringLiteral("GoneDestOptions"));
    // The cases follow the stages of making an object: unknown type, known type with an unknown
    // role, class not found, wrong class. The lambdas capture by reference and run in the loop
    // below, so the factory and wrongShape must stay alive and unchanged until then.
    const Case cases[] = {
        {[&] { factory.GetSourceTypeClass(QStringLiteral("Excel"), QStringLiteral("NoRole")); },
         "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: Excel/NoRole"},
        {[&] { factory.GetSourceTypeClass(QString(), QStringLiteral("SourceOptions")); }, "unknown SourceType \"\""},
        {[&] { factory.NewSourceOptions(QStringLiteral("Csv")); },  // looked up as "Txt", named as given
         "unknown SourceType \"Csv\""},
        {[&] { factory.GetDestTypeClass(QStringLiteral("Table"), QStringLiteral("FileExportOptions")); },
         "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: Table/FileExportOptions"},
        {[&] { factory.NewDestOptions(QStringLiteral("Txt")); }, "unknown DestType \"Txt\""},
        {[&] { factory.NewDestOptions(QStringLiteral("Wrong")); },
         "Cast Error: TObject to TDestOptions, Real type: TConvertMiscOptions"},
        {[&] { factory.NewDestOptions(QStringLiteral("Gone")); }, "Can not find class type: UGoneDestOptions.TGoneDestOptions"},
        {[&] { factory.NewSourceSetOptions(wrongShape); },
         "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: ConvertType: ExcelToTableSet, "
         "SourceType: Excel, DestType: TableSet, SourceStoreType: "},
        {[&] { factory.NewDestSetOptions(wrongShape); },
         "TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: ConvertType: ExcelToTableSet, "
         "SourceType: Excel, DestType: TableSet, SourceStoreType: "},
        {[&] { factory.NewItemMapOptions(wrongShape); },
         "TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: ConvertType: ExcelToTableSet, "
         "SourceType: Excel, DestType: TableSet, SourceStoreType: "},
        {[&] { factory.WizardDlgClassName(QStringLiteral("ExcelSet"), QStringLiteral("Source")); },
         "Error ItemType/DlgType: ExcelSet/Source"},
        {[&] { factory.NewWizardDlg(QStringLiteral("Excel"), QStringLiteral("Source")); },
         "Can not find class type: TOpenExcelDlg"},
        {[&] {
             // Whatever another test of this process registered is put back afterwards.
             auto registered = TConvertSessionObjectFactory::RegisterExecutorCreator({});
             // NewExecutor is expected to throw, so a plain statement after it would not run; the
             // guard restores the creator while the stack unwinds. It is declared after the saved
             // creator and therefore destroyed before it, so there is still something to move
             // back.
             const auto restore = qScopeGuard([&] { TConvertSessionObjectFactory::RegisterExecutorCreator(std::move(registered)); });
             factory.NewExecutor(QStringLiteral("a.xlf"));
         },
         "Can not find class type: UConvertSessionExecutor.TConvertSessionExecutor"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageOf(c.call), QLatin1String(c.message));
}

// The page depends on both the item and the step. Summary opens TPreviewSummaryDlg for Table but
// TSimpleSummaryDlg for Excel, and Convert opens TOutputAllDlg for a set but TOutputDlg for a
// single file.
TEST_F(FactoryTest, WizardPages)
{
    struct Case {
        const char* item;
        const char* dlg;
        const char* page;
    };
    const Case cases[] = {
        {"Excel", "Source", "TOpenExcelDlg"},      {"ExcelSet", "SourceFirst", "TOpenExcelDlg"},
        {"ExcelSet", "SourceSet", "TOpenFolderDlg"}, {"Table", "Dest", "TSetTableDlg"},
        {"Table", "Summary", "TPreviewSummaryDlg"}, {"Excel", "Summary", "TSimpleSummaryDlg"},
        {"ExcelSet", "Convert", "TOutputAllDlg"},   {"Excel", "Convert", "TOutputDlg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(factory.WizardDlgClassName(QLatin1String(c.item), QLatin1String(c.dlg)), QLatin1String(c.page)) << c.dlg;
    // The windows register their pages by class name.
    factory.RegisterFormClass(QStringLiteral("TSetTableDlg"), [] { return new TConvertMiscOptions(); });
    // Two look-ups in a row: Table/Dest gives TSetTableDlg, and that name gives the creator
    // registered just above. The creator returns an options object instead of a window, so no
    // widget is needed.
    EXPECT_NE(factory.NewWizardDlg(QStringLiteral("Table"), QStringLiteral("Dest")), nullptr);
}

// The convert type is taken from the file first, then from the extension, and with neither the
// load fails.
TEST_F(FactoryTest, LoadSessionPicksTheConvertType)
{
    // An unregistered extension whose file names its own convert type loads.
    const QString own = writeFile(dir, QStringLiteral("own.ini"),
                                  "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\n"
                                  "SourceFile=/f/a.xlsx\nDestTable=t\n");
    std::unique_ptr<TTaskSession> s = factory.LoadSession(own);
    // A borrowed pointer into the object that s owns; it is valid only until s is assigned again
    // further down.
    auto* session = dynamic_cast<TConvertSession*>(s.get());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->ConvertTypeOptions()->ConvertType, QStringLiteral("ExcelToTable"));
    EXPECT_EQ(session->RecentFiles().Items(), QStringList{own});

    // Without one, and without an extension that names one, nothing says what the file is.
    const QString none = writeFile(dir, QStringLiteral("none.ini"), "[Load]\nSourceFile=/f/a.xlsx\n");
    EXPECT_EQ(messageOf([&] { factory.LoadSession(none); }), QStringLiteral("ConvertType is missing in [Load] of ") + none);
    // The extension decides when the file has no convert type.
    const QString typeless = writeFile(dir, QStringLiteral("typeless.xlf"), "[Load]\nSourceFile=/f/a.xlsx\nDestTable=t\n");
    // This assignment destroys the first session, so the earlier session pointer must not be used
    // from here on. The next line fetches the pointer anew from s.
    s = factory.LoadSession(typeless);
    EXPECT_EQ(static_cast<TConvertSession*>(s.get())->ConvertTypeOptions()->ConvertType, QStringLiteral("ExcelToTable"));

    // Files that hold no session are refused before anything is read from them.
    struct Refused {
        const char* trap;
        const char* name;
        // A QByteArray and not a C string, because the UTF-16 case contains zero bytes. "[Load]"
        // and its line break are 7 characters of 2 bytes, hence the explicit length of 14.
        QByteArray text;
        // Null selects the "unknown ConvertType" wording, which does not begin with "session file:
        // ".
        const char* message;
    };
    const Refused refused[] = {
        {"no section at all", "bare.XLF", "; nothing\n", "has no [Load] section."},
        {"empty", "empty.xlf", "", "has no [Load] section."},
        {"UTF-16 without a byte-order mark", "utf16.xlf", QByteArray("[\0L\0o\0a\0d\0]\0\n\0", 14), "has no [Load] section."},
        {"a kind nobody registered", "bogus.xlf", "[Load]\nConvertType=Bogus\n", nullptr},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.trap);
        const QString path = writeFile(dir, QLatin1String(r.name), r.text);
        const QString expected = r.message ? QStringLiteral("session file: ") + path + u' ' + QLatin1String(r.message)
                                           : QStringLiteral("unknown ConvertType \"Bogus\" in ") + path;
        EXPECT_EQ(messageOf([&] { factory.LoadSession(path); }), expected);
    }
    EXPECT_EQ(messageOf([&] { factory.LoadSession(dir.path()); }),
              QStringLiteral("session file: ") + dir.path() + QStringLiteral(" is not a regular file."));
    // A device that never reaches an end: the load has to refuse it by its kind, since reading it
    // whole would not finish.
    EXPECT_EQ(messageOf([&] { factory.LoadSession(QStringLiteral("/dev/zero")); }),
              QStringLiteral("session file: /dev/zero is not a regular file."));
    {
        const QString big = dir.filePath(QStringLiteral("big.xlf"));
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Load]\n");
        // One byte over the limit is the smallest size that must be refused. The valid section
        // header written before it makes sure the size is the reason, not a missing section.
        ASSERT_TRUE(f.resize(TSessionObjectFactory::MaxInputFileBytes + 1));
        f.close();
        EXPECT_EQ(messageOf([&] { factory.LoadSession(big); }), QStringLiteral("session file: ") + big + QStringLiteral(" is larger than 16 MiB."));
    }

    // A session file that is not there is named in the error.
    const QString missing = dir.filePath(QStringLiteral("missing.xlf"));
    EXPECT_EQ(messageOf([&] { factory.LoadSession(missing); }), QStringLiteral("session file: ") + missing + QStringLiteral(" not exists."));
}

TEST(SessionObjectFactoryGlobal, PublishedFactory)
{
    TConvertSessionObjectFactory* before = SessionObjectFactory();
    TTollarkSessionObjectFactory factory;
    // The published pointer is the address of a local object, so the old value has to go back
    // before this test returns, or later readers would hold a dangling pointer. The check in
    // between is an EXPECT, which does not leave the function and so cannot skip the restore.
    SetSessionObjectFactory(&factory);
    EXPECT_EQ(SessionObjectFactory(), &factory);
    SetSessionObjectFactory(before);
}
