// The pages of the session kinds this program registers no type for, each on a small form of
// real widgets and through the factories by the names a type would register: a file as the
// destination (its data file beside a file type's format part), a folder of files under an
// N-to-N destination set, a generic source page over the Excel page, and the N-to-N item
// map. The checks and their messages, the session options through a session file and back,
// the typed casts.
#include "WizardStandIns.h"

#include "engine/options/U1ItemDestSetOptions.h"
#include "engine/options/U1ItemSourceSetOptions.h"
#include "engine/options/U1To1ItemMapOptions.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/UDestFileOptions.h"
#include "engine/options/UDestFolderOptions.h"
#include "engine/options/UExcelSourceOptions.h"
#include "engine/options/UFileDestOptions.h"
#include "engine/options/UFolderContainOptions.h"
#include "engine/options/UNItemDestSetOptions.h"
#include "engine/options/UNItemSourceSetOptions.h"
#include "engine/options/UNToNItemMapOptions.h"
#include "engine/session/URecentFileList.h"
#include "engine/wizard/UFileTypeNames.h"
#include "foundation/UMyIniFile.h"
#include "platform/AbstractError.h"
#include "ui/UComponentLookup.h"
#include "ui/UDirectoryComboEdit.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/wizard/U1ItemDestSetController.h"
#include "ui/wizard/U1ItemSourceSetController.h"
#include "ui/wizard/UDestFileController.h"
#include "ui/wizard/UDestFileUIPackage.h"
#include "ui/wizard/UDestFolderController.h"
#include "ui/wizard/UDestFolderUIPackage.h"
#include "ui/wizard/UFileDestController.h"
#include "ui/wizard/UFileDestUIPackage.h"
#include "ui/wizard/UFileExportController.h"
#include "ui/wizard/UFolderContainController.h"
#include "ui/wizard/UFolderContainUIPackage.h"
#include "ui/wizard/UItemMapUIPackage.h"
#include "ui/wizard/UNItemDestSetController.h"
#include "ui/wizard/UNItemDestSetUIPackage.h"
#include "ui/wizard/UNToNItemMapController.h"
#include "ui/wizard/UNullFieldMapController.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UShowDataSourceController.h"
#include "ui/wizard/UShowDataSourceUIPackage.h"

#include "support/ui/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using testenv::messageOf;

// The user's choice of an entry of a combo box.
void choose(QComboBox* combo, const QString& text)
{
    // Exact, case-sensitive search, with -1 for a text the combo lacks. The assertion then leaves
    // only this helper, not the test that called it, so later checks in that test still run on the
    // old choice.
    const int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    // Qt sends activated only when a person picks an entry, never for setCurrentIndex, so the
    // signal is sent by hand for code that listens to the user's choice rather than to any change
    // of index.
    emit combo->activated(i);
}

// The format part of a file type, for the tests: its options keep a delimiter and the file
// type chosen on its page (the combo box cbbFileType); its controller records what the file
// destination tells it.
class TTestExportOptions : public TFileExportOptions {
    // Delimiter has no widget on any page here, so it can reach a second session file only by
    // being loaded, kept and saved with the options. FileType travels both ways, through the file
    // and through the combo box.
    MORVANE_OBJECT(TTestExportOptions)
public:
    void SaveToFile(const QString& fileName, const QString& section) override
    {
        TIniFile ini(fileName);
        ini.WriteString(section, QStringLiteral("Delimiter"), Delimiter);
        ini.WriteString(section, QStringLiteral("FileType"), FileType);
    }
    void LoadFromFile(const QString& fileName, const QString& section) override
    {
        TMyIniFile ini(AbsoluteFileName(fileName));
        // A file without the key gives a comma, the same value a new object starts with, so an
        // absent key and a new object cannot be told apart. Tests that want to see the key loaded
        // have to save something else, such as ";".
        Delimiter = ini.ReadString(section, QStringLiteral("Delimiter"), QStringLiteral(","));
        FileType = ini.ReadString(section, QStringLiteral("FileType"), QString());
    }
    bool SameAs(TDataConvertModel* other) override
    {
        auto* o = SameClass<TTestExportOptions>(other);
        return Delimiter == o->Delimiter && FileType == o->FileType;
    }
    void CopyFrom(TFileExportOptions* other) override
    {
        // The casts are unchecked: the caller has to pass options of this same class.
        Delimiter = static_cast<TTestExportOptions*>(other)->Delimiter;
        FileType = static_cast<TTestExportOptions*>(other)->FileType;
    }
    // The tests stop at pages and options and never write rows, so both writer steps are empty.
    // They are defined only so that the class can be instantiated.
    void CreateWriter() override {}
    void PrepareWriter() override {}
    QString FileTypeText() override { return FileType; }
    // With no type chosen the extension is that of "Txt", which gives a new destination its
    // "query.txt". With "Xls (Excel)" it is xls, which turns report.csv into report.xls.
    QString FileExtension() override { return FileExtOfType(FileType.isEmpty() ? QStringLiteral("Txt") : FileType); }

    QString Delimiter = QStringLiteral(",");
    QString FileType;
};

// Takes the combo box from the form by its object name and raises an error if the form has none.
// The form owns the widget, so the pointer is good only as long as the form lives.
class TTestExportUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TTestExportUIPackage)
public:
    void InitByForm(QWidget* form) override
    {
        cbbFileType = FindComponentOrRaise<QComboBox>(form, QStringLiteral("cbbFileType"));
    }
    QComboBox* cbbFileType = nullptr;
};

// Keeps nothing itself. Hooking the combo box is what carries a choice on the page to the
// controller, and the controller switches these events off while it loads.
class TTestExportView : public TDataConvertView {
    MORVANE_OBJECT(TTestExportView)
public:
    explicit TTestExportView(TTestExportUIPackage* package) { HookCombo(package->cbbFileType); }
};

class TTestExportController : public TFileExportController {
    MORVANE_OBJECT(TTestExportController)
public:
    // Keeps a typed pointer beside the base class's model so that saving and loading need no cast.
    // Both use it without a test for null, so the model has to be set before either is called.
    void SetModel(TDataConvertModel* model) override
    {
        TFileExportController::SetModel(model);
        m_options = ModelAs<TTestExportOptions>(model);
    }
    void ExportFileChanged(const QString& fileName) override { Told << QStringLiteral("file ") + fileName; }
    void ExportSourceChanged(TSourceOptions* source) override { Told << QStringLiteral("source ") + source->DisplayName; }
    // Both kinds of notice go into one list in the order they arrive, so a test can check not only
    // what the format part was told but also that the file came before the source.
    QStringList Told;

protected:
    void CreateView() override
    {
        // The package is fetched here rather than in a constructor because it is known only once
        // the controller is initialised with it. Saving and loading read the combo box through
        // this pointer, so they too need Init to have run.
        m_package = PartAs<TTestExportUIPackage>(UIPackage());
        SetView(std::make_unique<TTestExportView>(m_package));
    }
    void DoSaveSessionOptions() override { m_options->FileType = m_package->cbbFileType->currentText(); }
    void DoLoadSessionOptions() override
    {
        // Events stay off until the end of the function, so putting the stored type into the combo
        // box is not taken for a change by the user.
        TViewEventsOff off(View());
        // On a combo box that cannot be edited, Qt ignores a text that is not in the list, so an
        // unknown stored type leaves the present choice standing.
        m_package->cbbFileType->setCurrentText(m_options->FileType);
    }

private:
    TTestExportOptions* m_options = nullptr;
    TTestExportUIPackage* m_package = nullptr;
};

// The wizard stage with the destination types "Txt" and "Excel" registered as files (one file,
// or a folder of them for N-to-N sessions) in the format of the test's file type.
struct KindsStage : WizardStage {
    KindsStage()
    {
        // Objects are made by name here. The class is registered with a leading U, while the role
        // table below names it without one: "UTestExportOptions" here, "TestExportOptions" there.
        // The two spellings have to stay in step or the role finds no class.
        TRttiUtil::RegisterType<TTestExportOptions>(QStringLiteral("UTestExportOptions"));
        TRttiUtil::RegisterType<TTestExportUIPackage>(QStringLiteral("UTestExportUIPackage"));
        TRttiUtil::RegisterType<TTestExportController>(QStringLiteral("UTestExportController"));
        // Both types get the same nine roles: three for a single file, three for a folder of
        // files, three for the format part. Only the type name differs, so a test can tell text
        // from workbook behaviour without a second set of classes.
        for (const QString type : {QStringLiteral("Txt"), QStringLiteral("Excel")}) {
            const struct {
                const char* role;
                const char* name;
            } roles[] = {
                {"DestUIPackage", "FileDestUIPackage"},       {"DestOptions", "FileDestOptions"},
                {"DestController", "FileDestController"},     {"DestSetContainUIPackage", "FolderContainUIPackage"},
                {"DestSetContainOptions", "FolderContainOptions"},
                {"DestSetContainController", "FolderContainController"},
                {"FileExportUIPackage", "TestExportUIPackage"}, {"FileExportOptions", "TestExportOptions"},
                {"FileExportController", "TestExportController"},
            };
            for (const auto& r : roles)
                Factory().RegisterDestTypeClass(type, QLatin1String(r.role), QLatin1String(r.name));
        }
    }
    // Returned by reference: the roles registered above are found by whatever the tests build with
    // it. The stage is the first local of each test that has one and so is destroyed last, after
    // the options and controllers that were given its factory.
    TTollarkSessionObjectFactory& Factory() { return wizards.Factory(); }
    // Only builds a path in the test's home folder. The file itself exists once something has
    // written it.
    QString Session(const QString& name) const { return home.path() + u'/' + name; }
    QString Documents() const { return home.documents(); }
};

QComboBox* fileTypeCombo(QWidget* form)
{
    auto* combo = new QComboBox(form);
    combo->setObjectName(QStringLiteral("cbbFileType"));
    // Adding entries to an empty combo box makes the first one current, so a new page starts with
    // the empty type, the one for which the format part falls back to the Txt extension.
    combo->addItems({QString(), QStringLiteral("Csv"), QStringLiteral("Xls (Excel)")});
    return combo;
}

QCheckBox* unicodeBox(QWidget* form)
{
    auto* box = new QCheckBox(QStringLiteral("Unicode"), form);
    // The packages find widgets by object name, not by member, so this name has to match the one
    // they look up.
    box->setObjectName(QStringLiteral("chkUnicode"));
    return box;
}

// The page of a file destination: the data file (unless without), the Unicode box and the
// format part's combo.
struct FileDestPage : QWidget {
    // Without the file edit the pointer stays null and no widget of that name exists, which the
    // package accepts. The form's own object name matters too, as it appears in the error for a
    // widget that cannot be found.
    explicit FileDestPage(bool withFile = true)
    {
        setObjectName(QStringLiteral("FileDestPage"));
        if (withFile) {
            edtDataFile = new TFilenameComboEdit(this);
            edtDataFile->setObjectName(QStringLiteral("edtDataFile"));
        }
        chkUnicode = unicodeBox(this);
        cbbFileType = fileTypeCombo(this);
    }
    TFilenameComboEdit* edtDataFile = nullptr;
    QCheckBox* chkUnicode;
    QComboBox* cbbFileType;
};

// The page of a folder of files.
struct FolderPage : QWidget {
    // Differs from the file page in its folder edit and in having no variant without it. The
    // Unicode box and the combo box carry the same names, so the same format part fits both pages.
    FolderPage()
    {
        setObjectName(QStringLiteral("FolderPage"));
        edtDataFolder = new TDirectoryComboEdit(this);
        edtDataFolder->setObjectName(QStringLiteral("edtDataFolder"));
        chkUnicode = unicodeBox(this);
        cbbFileType = fileTypeCombo(this);
    }
    TDirectoryComboEdit* edtDataFolder;
    QCheckBox* chkUnicode;
    QComboBox* cbbFileType;
};

TFileDestOptions* fileDestOf(TDestSetOptions& set)
{
    // Gives null when the set holds another kind of destination. The callers use the result at
    // once, so they rely on a type whose DestOptions role is registered as a file.
    return dynamic_cast<TFileDestOptions*>(set.DestOptions());
}

TTestExportOptions* exportOf(TFileDestOptions* options)
{
    // The unchecked cast holds because the stage registers TestExportOptions as the
    // FileExportOptions role of both destination types.
    return static_cast<TTestExportOptions*>(options->ExportOptions());
}

}  // namespace

// One controller is taken through four names in turn, two refused and two accepted, and the recent
// file list is read at the end. A second controller then runs over a page that has no file edit.
TEST(OtherSessionKinds, TheDataFileIsCheckedBeforeThePageIsLeft)
{
    KindsStage stage;
    FileDestPage page;
    TDestFileUIPackage package;
    package.InitByForm(&page);
    TDestFileOptions options;
    TDestFileController controller;
    // The model is set before Init in every test here, as Init already works with both: a new
    // destination has its proposed name in its options as soon as Init returns.
    controller.SetModel(&options);
    controller.Init(&package);
    page.show();
    // This file is really made, while the next two are only paths. Nothing makes the folder
    // "missing", so a file in it cannot be created, and "fresh.txt" appears only if the check
    // itself creates it.
    const QString existing = stage.Workbook(QStringLiteral("old.xlsx"));
    const QString fresh = stage.Session(QStringLiteral("fresh.txt"));
    const QString nowhere = stage.Session(QStringLiteral("missing/out.txt"));
    const struct {
        QString name;
        QString message;  // '' : none; a text ending in " : " begins the message
        bool valid;
        const char* trap;
    } cases[] = {
        {QString(), QStringLiteral("Please input data file name."), false, "no name"},
        {nowhere, QStringLiteral("Can not create data file \"") + nowhere + QStringLiteral("\" : "), false,
         "the file cannot be created: its name and the reason"},
        {existing, QString(), true, "an existing file"},
        {fresh, QString(), true, "a new file is created"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        // Each case counts only its own messages. Without this the second refusal would find two
        // texts where one is expected.
        stage.prompter.Messages.clear();
        page.edtDataFile->SetFileName(c.name);
        // The focus is moved off the file edit first, so finding it there after a refusal shows
        // that the check put it back.
        page.chkUnicode->setFocus();
        EXPECT_EQ(controller.Validate(), c.valid);
        const QStringList texts = stage.prompter.Texts();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(texts.isEmpty()) << texts.join(u'|').toStdString();
            // No SaveSessionOptions has been called, so the options can hold the name only because
            // the edit passed it on when it changed.
            EXPECT_EQ(options.DestFile, c.name) << "the typed name is in the options at once";
            continue;
        }
        ASSERT_EQ(texts.size(), 1);
        // The text after " : " is the system's reason and differs between systems, so for such a
        // message only the beginning is compared. The others must match in full.
        EXPECT_TRUE(texts[0] == c.message || (c.message.endsWith(QLatin1String(" : ")) && texts[0].startsWith(c.message)))
            << texts[0].toStdString();
        QWidget* focus = page.focusWidget();
        // The file edit is a compound widget whose inner line edit may hold the focus, so a
        // descendant counts as well.
        EXPECT_TRUE(focus == page.edtDataFile || page.edtDataFile->isAncestorOf(focus)) << "the focus on the file";
    }
    // Nothing in the test writes this file, so it was the check that created it.
    EXPECT_TRUE(QFile::exists(fresh));
    TRecentFileList recent;
    recent.SetKey(RecentKeys::FileList());
    // The newest comes first: existing was accepted before fresh, so fresh leads. Only the first
    // two entries are compared, which also shows that the refused names, tried earlier, did not
    // get in between.
    EXPECT_EQ(recent.Items().mid(0, 2), QStringList({fresh, existing})) << "accepted files are the recent ones";

    FileDestPage bare(false);
    TDestFileUIPackage barePackage;
    barePackage.InitByForm(&bare);
    TDestFileOptions bareOptions;
    bareOptions.DestFile = fresh;
    TDestFileController bareController;
    bareController.SetModel(&bareOptions);
    bareController.Init(&barePackage);
    bareController.LoadSessionOptions();
    stage.prompter.Messages.clear();
    // The options do hold a file name here, but with no edit to type in there is nothing the user
    // could correct, so the check passes without a message.
    EXPECT_TRUE(bareController.Validate()) << "a page without the file edit has nothing to check";
    bareController.SaveSessionOptions();
    // Saving must leave the name alone when there is no edit. Taking an absent edit for an empty
    // one would wipe the destination set from elsewhere.
    EXPECT_EQ(bareOptions.DestFile, fresh) << "and keeps the file it was given";
    EXPECT_TRUE(stage.prompter.Messages.isEmpty());
}

// The options go to a.xlf, into a second object, onto the page, through the user's changes, back
// into the options, to b.xlf and into a third object. A value lost at any of these steps shows up
// at the end.
TEST(OtherSessionKinds, AFileDestinationRoundTripsThroughASessionFileAndItsFileFollowsTheFormat)
{
    KindsStage stage;
    const QString out = stage.home.path() + QStringLiteral("/out");
    T1ItemDestSetOptions saved(&stage.Factory(), QStringLiteral("Txt"));
    fileDestOf(saved)->FileOptions()->DestFile = out + QStringLiteral("/report.csv");
    fileDestOf(saved)->FileOptions()->UseUnicode = true;
    // Differs from the default comma, so finding it at the end proves that it was read from the
    // file and not just left at its starting value.
    exportOf(fileDestOf(saved))->Delimiter = QStringLiteral(";");
    saved.SaveToFile(stage.Session(QStringLiteral("a.xlf")), QStringLiteral("Load"));

    T1ItemDestSetOptions loaded(&stage.Factory(), QStringLiteral("Txt"));
    loaded.LoadFromFile(stage.Session(QStringLiteral("a.xlf")), QStringLiteral("Load"));
    // The destination of a session "ExcelToTxt", as the session UI factory makes it.
    const auto convert = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTxt"));
    // The UI factory takes "Txt" out of the session name and makes controller and package by the
    // registered role names. The casts and class names below check that these roles, and not a
    // built-in choice, decided the classes.
    std::unique_ptr<TDestSetController> set = stage.uiFactory.NewDestSetController(*convert);
    std::unique_ptr<TPartUIPackage> package = stage.uiFactory.NewDestAreaUIPackage(*convert);
    auto* fileDest = dynamic_cast<TFileDestController*>(set->DestController());
    ASSERT_NE(fileDest, nullptr) << set->DestController()->className().toStdString();
    EXPECT_EQ(fileDest->DestType(), QStringLiteral("Txt"));
    EXPECT_EQ(package->className(), QStringLiteral("TFileDestUIPackage"));
    auto* exporter = static_cast<TTestExportController*>(fileDest->FileExportController());

    FileDestPage page;
    package->InitByForm(&page);
    set->SetModel(&loaded);
    set->Init(package.get());
    // Loading comes after Init because Init ties the controller to the widgets that loading fills.
    set->LoadSessionOptions();
    EXPECT_EQ(page.edtDataFile->FileName(), out + QStringLiteral("/report.csv")) << "the session's file, not \"query\"";
    EXPECT_TRUE(page.chkUnicode->isChecked());
    EXPECT_EQ(page.edtDataFile->Filter, QStringLiteral("Text file (*.txt)|*.txt")) << "the destination type's";

    int reported = 0;
    // Set only after loading, so that filling the page is not counted as a change.
    set->OnChange = [&](QObject*) { ++reported; };
    // The choice goes from the combo box to the format part, whose extension the file destination
    // then applies: report.csv becomes report.xls, the folder stays, and the format part hears the
    // new name in return.
    choose(page.cbbFileType, QStringLiteral("Xls (Excel)"));
    EXPECT_EQ(page.edtDataFile->FileName(), out + QStringLiteral("/report.xls")) << "the format's extension";
    EXPECT_EQ(page.edtDataFile->DefaultExt, QStringLiteral("xls"));
    // QList::value gives an empty string for an index outside the list, so if nothing was told
    // this fails as a comparison instead of reading past the end.
    EXPECT_EQ(exporter->Told.value(exporter->Told.size() - 1), QStringLiteral("file ") + out + QStringLiteral("/report.xls"));
    choose(page.cbbFileType, QString());  // a format without a type of its own
    // The counter covers both choices, so exactly one of the two was passed on as a change of the
    // page.
    EXPECT_EQ(reported, 1) << "is the page's change";
    // Clicked after the counter was checked, so it does not disturb it. It turns the loaded true
    // into false, so the value found in b.xlf must have come from the page.
    page.chkUnicode->click();

    set->SaveSessionOptions();
    loaded.SaveToFile(stage.Session(QStringLiteral("b.xlf")), QStringLiteral("Load"));
    T1ItemDestSetOptions back(&stage.Factory(), QStringLiteral("Txt"));
    back.LoadFromFile(stage.Session(QStringLiteral("b.xlf")), QStringLiteral("Load"));
    // Equality alone could hold for two objects that are wrong in the same way, so single values
    // are checked against constants as well.
    EXPECT_TRUE(back.SameAs(&loaded));
    // Still .xls: choosing the empty type afterwards did not rename the file again.
    EXPECT_EQ(fileDestOf(back)->FileOptions()->DestFile, out + QStringLiteral("/report.xls"));
    EXPECT_FALSE(fileDestOf(back)->FileOptions()->UseUnicode);
    EXPECT_EQ(exportOf(fileDestOf(back))->Delimiter, QStringLiteral(";")) << "the format part's own keys";
}

// The destination proposes its own file name, first without a source file and then each time the
// source changes. Page, options and format part must all end up with the same name.
TEST(OtherSessionKinds, ANewFileDestinationIsNamedQueryThenAfterItsSource)
{
    KindsStage stage;
    T1ItemDestSetOptions options(&stage.Factory(), QStringLiteral("Txt"));
    T1ItemDestSetController set(stage.Factory(), QStringLiteral("Txt"));
    TFileDestUIPackage package(stage.Factory(), QStringLiteral("Txt"));
    FileDestPage page;
    package.InitByForm(&page);
    T1ItemSourceSetOptions source(&stage.Factory(), QStringLiteral("Excel"));
    set.SetModel(&options);
    // The source set has no data file yet, so Init has nothing to name the destination after and
    // falls back to "query" in the documents folder.
    set.SetSourceSet(&source);
    set.Init(&package);
    EXPECT_EQ(fileDestOf(options)->FileOptions()->DestFile, stage.Documents() + QStringLiteral("/query.txt"));
    auto* exporter = static_cast<TTestExportController*>(
        static_cast<TFileDestController*>(set.DestController())->FileExportController());

    const QString out = stage.home.path() + QStringLiteral("/out");
    // The new name is the source's base name in lower case with the format's extension. For
    // Q*1.xlsx that is q*1, then q_1 as the star cannot stay in a file name, then q_1.txt in the
    // current file's folder. If the result is the source file itself, _1 is added: sales.txt gives
    // sales_1.txt. Sales.txt and sales.txt differ in case, so no number is needed.
    const struct {
        QString current;
        QString sourceFile;
        QString file;
        QString told;  // the source's name as the format part hears it
        const char* trap;
    } cases[] = {
        {QString(), QStringLiteral("/w/in/Orders.xlsx"), stage.Documents() + QStringLiteral("/orders.txt"),
         QStringLiteral("Orders"), "no file yet: the documents folder"},
        {out + QStringLiteral("/x.txt"), QStringLiteral("/w/in/Q*1.xlsx"), out + QStringLiteral("/q_1.txt"),
         QStringLiteral("Q*1"), "in the current file's folder; * becomes _"},
        {out + QStringLiteral("/x.txt"), out + QStringLiteral("/sales.txt"), out + QStringLiteral("/sales_1.txt"),
         QStringLiteral("sales"), "the source's own file is never the destination"},
        {out + QStringLiteral("/x.txt"), out + QStringLiteral("/Sales.txt"), out + QStringLiteral("/sales.txt"),
         QStringLiteral("Sales"), "names differing in case are two files here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        page.edtDataFile->SetFileName(c.current);
        static_cast<TExcelSourceOptions*>(source.SourceOptions())->SetDataFile(c.sourceFile);
        // Cleared after the current name and the source file are set, so that notices caused by
        // this preparation do not count as the answer to SourceSetChanged.
        exporter->Told.clear();
        set.SourceSetChanged();
        EXPECT_EQ(page.edtDataFile->FileName(), c.file);
        EXPECT_EQ(fileDestOf(options)->FileOptions()->DestFile, c.file);
        // Guards the next check, where a list shorter than two would give a negative start. Only
        // the last two notices are compared, so earlier ones are allowed, but the file must be
        // told before the source.
        ASSERT_GE(exporter->Told.size(), 2);
        EXPECT_EQ(exporter->Told.mid(exporter->Told.size() - 2),
                  QStringList({QStringLiteral("file ") + c.file, QStringLiteral("source ") + c.told}));
    }
}

// No page or package is involved: the controller gets only its model, so viewing has to work from
// the options alone. The same text file serves all the cases, and the destination type decides how
// it is shown.
TEST(OtherSessionKinds, ViewDataShowsTheFileOrOpensItsProgram)
{
    KindsStage stage;
    const QString file = stage.Session(QStringLiteral("rows.txt"));
    QFile f(file);
    // The write is tried only if the file opened, and the assertion ends the test if either fails.
    // Closing the file afterwards puts the rows on disk before the viewer reads them.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("a;b\r\n1;2\r\n") > 0);
    f.close();
    const struct {
        const char* type;
        bool opens;
        const char* message;
        const char* trap;
    } cases[] = {
        {"Txt", true, "", "a text type in the file viewer"},
        {"Excel", true, "", "a workbook by the desktop's program"},
        {"Excel", false, "Can not open \"%1\".", "no program for it: said so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString type = QLatin1String(c.type);
        TFileDestOptions options(&stage.Factory(), type);
        options.FileOptions()->DestFile = file;
        TFileDestController controller(stage.Factory(), type);
        controller.SetModel(&options);
        stage.prompter.Messages.clear();
        stage.prompter.OpenedUrls.clear();
        // Decides whether the pretended desktop reports success. The attempt is recorded either
        // way, so the failing case expects the opened address as well as the message.
        stage.prompter.OpenUrlWorks = c.opens;
        ModalDriver driver;
        QString shown;
        // The viewer is modal and keeps ViewData from returning until it is closed, so the reading
        // and closing have to be queued beforehand. For a workbook no dialog is expected and
        // nothing is queued.
        if (type == QLatin1String("Txt"))
            driver.Then([&](QWidget* modal) {
                shown = FindComponentOrRaise<QPlainTextEdit>(modal, QStringLiteral("edtFileContent"))->toPlainText();
                modal->close();
            });
        controller.ViewData();
        EXPECT_TRUE(driver.Done());
        if (type == QLatin1String("Txt")) {
            // Only the beginning is compared, which leaves open how the viewer presents the line
            // ends.
            EXPECT_TRUE(shown.startsWith(QStringLiteral("a;b"))) << shown.toStdString();
            EXPECT_TRUE(stage.prompter.OpenedUrls.isEmpty());
            continue;
        }
        EXPECT_EQ(stage.prompter.OpenedUrls, QList<QUrl>({QUrl::fromLocalFile(file)}));
        // An empty text has no %1 to fill and stays empty, which the next check takes to mean that
        // no message may appear.
        const QString message = QString::fromLatin1(c.message).arg(file);
        EXPECT_EQ(stage.prompter.Texts(), message.isEmpty() ? QStringList() : QStringList({message}));
    }
}

// The same round trip as for a single file, but with the folder options and the format part
// sitting one level deeper, in the set's container. It ends by comparing the folder, the Unicode
// flag and the file type read from b.xln.
TEST(OtherSessionKinds, AFolderOfFilesUnderAnNToNSetRoundTripsThroughASessionFile)
{
    KindsStage stage;
    const QString out = stage.home.path() + QStringLiteral("/out");
    TNItemDestSetOptions saved(&stage.Factory(), QStringLiteral("Txt"));
    // The cast relies on the stage's DestSetContainOptions role, which names the folder container
    // for this type.
    auto* savedFolder = static_cast<TFolderContainOptions*>(saved.Container());
    savedFolder->FolderOptions()->DestFolder = out;
    savedFolder->FolderOptions()->UseUnicode = true;
    static_cast<TTestExportOptions*>(savedFolder->ExportOptions())->FileType = QStringLiteral("Csv");
    saved.SaveToFile(stage.Session(QStringLiteral("a.xln")), QStringLiteral("Load"));
    TNItemDestSetOptions loaded(&stage.Factory(), QStringLiteral("Txt"));
    loaded.LoadFromFile(stage.Session(QStringLiteral("a.xln")), QStringLiteral("Load"));

    // The destination of a session "ExcelSetToTxtSet", as the session UI factory makes it.
    const auto convert = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTxtSet"));
    // "Set" on both sides makes the session N-to-N. The type itself is still "Txt", as the
    // destination type check below shows, so the roles are registered under the plain name.
    ASSERT_TRUE(convert->IsNToN());
    std::unique_ptr<TDestSetController> set = stage.uiFactory.NewDestSetController(*convert);
    std::unique_ptr<TPartUIPackage> package = stage.uiFactory.NewDestAreaUIPackage(*convert);
    auto* nItems = dynamic_cast<TNItemDestSetController*>(set.get());
    ASSERT_NE(nItems, nullptr);
    EXPECT_EQ(nItems->DestType(), QStringLiteral("Txt"));
    EXPECT_EQ(nItems->DestSetContainController()->className(), QStringLiteral("TFolderContainController"));
    EXPECT_EQ(static_cast<TNItemDestSetUIPackage*>(package.get())->DestSetContainUIPackage()->className(),
              QStringLiteral("TFolderContainUIPackage"));

    FolderPage page;
    package->InitByForm(&page);
    const QString proposed = stage.Documents() + QStringLiteral("/export_tables");
    // The folder must not exist beforehand, or finding it after Init would not prove that Init
    // made it.
    ASSERT_FALSE(QFileInfo::exists(proposed));
    set->SetModel(&loaded);
    set->Init(package.get());
    // At this point the page shows the proposal although the options came from a file. Init must
    // not write it into the options, or the loading below would bring back export_tables instead
    // of the session's folder.
    EXPECT_EQ(page.edtDataFolder->Directory(), proposed) << "a new page proposes export_tables in the documents";
    EXPECT_TRUE(QFileInfo(proposed).isDir()) << "and makes it";
    set->LoadSessionOptions();
    EXPECT_EQ(page.edtDataFolder->Directory(), out);
    EXPECT_TRUE(page.chkUnicode->isChecked());
    EXPECT_EQ(page.cbbFileType->currentText(), QStringLiteral("Csv"));

    int reported = 0;
    set->OnChange = [&](QObject*) { ++reported; };
    page.edtDataFolder->SetDirectory(stage.home.path() + QStringLiteral("/other"));
    page.chkUnicode->click();
    choose(page.cbbFileType, QStringLiteral("Xls (Excel)"));
    // Three changes and no report, unlike the single file's page, where one of two format choices
    // is passed on. Code that waits for OnChange therefore hears nothing from a folder
    // destination.
    EXPECT_EQ(reported, 0) << "the folder's parts keep their changes to themselves";
    auto* folder = static_cast<TFolderContainOptions*>(loaded.Container());
    // The folder is in the options before SaveSessionOptions, just as the typed file name is on
    // the file page.
    EXPECT_EQ(folder->FolderOptions()->DestFolder, stage.home.path() + QStringLiteral("/other")) << "saved at once";

    set->SaveSessionOptions();
    loaded.SaveToFile(stage.Session(QStringLiteral("b.xln")), QStringLiteral("Load"));
    TNItemDestSetOptions back(&stage.Factory(), QStringLiteral("Txt"));
    back.LoadFromFile(stage.Session(QStringLiteral("b.xln")), QStringLiteral("Load"));
    EXPECT_TRUE(back.SameAs(&loaded));
    auto* backFolder = static_cast<TFolderContainOptions*>(back.Container());
    EXPECT_EQ(backFolder->FolderOptions()->DestFolder, stage.home.path() + QStringLiteral("/other"));
    EXPECT_FALSE(backFolder->FolderOptions()->UseUnicode);
    EXPECT_EQ(static_cast<TTestExportOptions*>(backFolder->ExportOptions())->FileType, QStringLiteral("Xls (Excel)"));
    EXPECT_EQ(back.DestText(), stage.home.path() + QStringLiteral("/other"));
}

// The generic page shows no source of its own: it wraps another source's package and controller
// and adds a grid with the sample. The test follows a file from the origin's edit through the
// source options into that grid.
TEST(OtherSessionKinds, AGenericSourcePageShowsTheSampleOfItsOriginPage)
{
    KindsStage stage;
    // "Sheet" shows the Excel page as its origin.
    TTollarkSessionObjectFactory& factory = stage.Factory();
    factory.RegisterSourceTypeClass(QStringLiteral("Sheet"), QStringLiteral("SourceUIPackage"),
                                    QStringLiteral("ShowDataSourceUIPackage"));
    factory.RegisterSourceTypeClass(QStringLiteral("Sheet"), QStringLiteral("SourceController"),
                                    QStringLiteral("ShowDataSourceController"));
    // The origin's roles are looked up under the type's name with "_Origin" added, so "Sheet" gets
    // its inner package and controller from "Sheet_Origin". Both entries are needed, one for each
    // half.
    factory.RegisterSourceTypeClass(QStringLiteral("Sheet_Origin"), QStringLiteral("SourceUIPackage"),
                                    QStringLiteral("ExcelSourceUIPackage"));
    factory.RegisterSourceTypeClass(QStringLiteral("Sheet_Origin"), QStringLiteral("SourceController"),
                                    QStringLiteral("ExcelSourceController"));
    auto package = factory.NewSourceRole<TShowDataSourceUIPackage>(QStringLiteral("Sheet"), QStringLiteral("SourceUIPackage"));
    EXPECT_EQ(package->OriginName(), QStringLiteral("Sheet_Origin"));
    EXPECT_EQ(package->InnerUIPackage()->className(), QStringLiteral("TExcelSourceUIPackage"));

    TOpenExcelDlg page;
    // The Excel dialog has no such grid of its own. The package finds it by this name, so it has
    // to be on the form before InitByForm runs.
    auto* grid = new QTableWidget(&page);
    grid->setObjectName(QStringLiteral("grdData"));
    package->InitByForm(&page);
    EXPECT_EQ(package->DataGrid, grid);
    // The options are of the type "Excel" while the controller is of "Sheet": only a package and a
    // controller are registered for "Sheet" here, and the inner Excel controller needs Excel
    // options anyway.
    T1ItemSourceSetOptions sourceSet(&factory, QStringLiteral("Excel"));
    T1ItemSourceSetController set(factory, QStringLiteral("Sheet"));
    auto* show = dynamic_cast<TShowDataSourceController*>(set.SourceController());
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->InnerController()->className(), QStringLiteral("TExcelSourceController"));
    set.SetModel(&sourceSet);
    set.Init(package.get());
    page.show();
    int reported = 0;
    set.OnChange = [&](QObject*) { ++reported; };

    page.edtDataFile->SetFileName(stage.Workbook(QStringLiteral("book.xlsx")));  // Sheet1 chosen, header guessed
    EXPECT_GE(reported, 1) << "the origin's change is the page's";
    const auto* source = sourceSet.SourceOptions();
    // An assertion, not an expectation, because the first sample row is read by index below.
    ASSERT_EQ(source->SampleRows.size(), 10);
    // Row 0 holds the column names and column 0 the row numbers, so ten sample rows give eleven
    // grid rows, and cell (r, c) with both above 0 shows SampleRows[r - 1][c - 1]. Row 10 is thus
    // labelled "10".
    EXPECT_EQ(grid->rowCount(), 11) << "names, then ten sample rows";
    EXPECT_EQ(grid->columnCount(), int(source->ColumnNames.size()) + 1) << "row numbers, then the columns";
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("CustomerID"));
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(grid->item(10, 0)->text(), QStringLiteral("10"));
    EXPECT_EQ(grid->item(1, 1)->text(), source->SampleRows[0][0]);
    // Starts at 1 because column 0 holds row numbers, not data. The limit of 200 applies to each
    // data column, and column 3 below reaches it exactly.
    for (int c = 1; c < grid->columnCount(); ++c)
        EXPECT_LE(grid->columnWidth(c), 200) << c;
    EXPECT_EQ(grid->columnWidth(3), 200) << "the long note is cut to 200";

    choose(page.cbbSheet, QStringLiteral("Data"));
    // The grid is rebuilt for the new sheet: with n sample rows it has n + 1 rows, and the last
    // one, at index n, is labelled n. Rows left over from the ten of the first sheet would break
    // both checks.
    EXPECT_EQ(grid->rowCount(), int(source->SampleRows.size()) + 1);
    EXPECT_EQ(grid->item(grid->rowCount() - 1, 0)->text(), QString::number(source->SampleRows.size()));
    EXPECT_EQ(grid->item(0, 1)->text(), source->ColumnNames.value(0)) << "what the page left in the options";

    const QString other = stage.Workbook(QStringLiteral("other.xls"), true);
    set.SetDataFile(other);  // a download, the first workbook of a folder
    EXPECT_EQ(page.edtDataFile->FileName(), other) << "the origin's page takes the file";

    TOpenExcelDlg firstOfFolder;
    auto inFolder = factory.NewSourceRole<TShowDataSourceUIPackage>(QStringLiteral("Sheet"), QStringLiteral("SourceUIPackage"));
    // Set before InitByForm, because it is while taking over the form that the origin's package
    // disables the file edit for a set of sources.
    inFolder->SetType = QStringLiteral("SetTypeNTo1");
    inFolder->InitByForm(&firstOfFolder);
    EXPECT_FALSE(firstOfFolder.edtDataFile->isEnabled()) << "the origin's page serves the set as its set type says";
    // The grid may be absent and the pointer is then null, unlike the Unicode box of a file page,
    // whose absence is an error.
    EXPECT_EQ(inFolder->DataGrid, nullptr) << "a page without the grid";
}

// The plain UI factory has no source, grid and destination parts for an N-to-N item map, so asking
// it for one ends in an abstract error. TFamilyFactory below supplies the three parts and gets the
// map.
TEST(OtherSessionKinds, TheNToNItemMapCannotBeMadeInThisProgram)
{
    KindsStage stage;
    const auto convert = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTxtSet"));
    TConvertSessionUIFactory plain;
    try {
        plain.NewItemMapController(*convert);
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test through the framework.
        ADD_FAILURE() << "no exception";
    } catch (const EAbstractError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Abstract Error"));
    }
}

TEST(OtherSessionKinds, TheNToNColumnMapMapsNothing)
{
    // Each item of an N-to-N session keeps its own columns: its column map, made by name as
    // the session UI factory makes it, leaves both sides as they are and has no view.
    KindsStage stage;
    const auto convert = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTxtSet"));
    TConvertSessionUIFactory plain;
    std::unique_ptr<TFieldMapController> map = plain.NewFieldMapController(*convert);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->className(), QStringLiteral("TNullFieldMapController"));

    TExcelSourceOptions source;
    source.ColumnNames = {QStringLiteral("Region"), QStringLiteral("Total")};
    source.SelectColumn(1);
    TFileDestOptions dest(&stage.Factory(), QStringLiteral("Txt"));
    // The field differs from the source column "Total" only in case, so a map that paired names
    // loosely would find a match here. Finding both sides unchanged afterwards therefore says
    // something.
    dest.AddField(QStringLiteral("total"), QString(), QStringLiteral("-"));
    map->SetSourceOptions(&source);
    map->SetDestOptions(&dest);
    std::unique_ptr<TPartUIPackage> package = plain.NewFieldMapUIPackage(*convert);
    map->SetModel(&dest);
    map->Init(package.get());
    // There is no view after Init, so the calls that follow must all manage without one. They are
    // run for their lack of effect, and the two lists at the end show it.
    EXPECT_EQ(map->FieldMapView(), nullptr);
    map->LoadSessionOptions();
    map->FillSourceColumns();
    map->FillDestFields();
    map->SourceChanged();
    map->DestChanged();
    EXPECT_TRUE(map->Validate());
    map->SaveSessionOptions();
    EXPECT_EQ(source.SelectedColumns, QStringList{QStringLiteral("1")});
    EXPECT_EQ(dest.FieldNames, QStringList{QStringLiteral("total")});
}

namespace {

// The three parts of an N-to-N item map that a family registering such sessions would supply,
// recording what reaches them.
struct PartsTrace {
    // All three parts write into this one list, so it shows the order of calls across the parts,
    // which separate lists could not.
    QStringList calls;
};

// Holds only a reference to the trace, as do the two classes below. The trace belongs to the
// factory, so the factory has to outlive the map built from these parts.
class TSourceItems : public TSourceItemController {
    MORVANE_OBJECT(TSourceItems)
public:
    explicit TSourceItems(PartsTrace& t) : trace(t) {}
    // The flag is written as a number, so true appears in the trace as "source:flag 1".
    void SetItemGridFlag(bool flag) override { trace.calls << QStringLiteral("source:flag %1").arg(flag); }
    PartsTrace& trace;
};

class TItemGrid : public TItemGridController {
    MORVANE_OBJECT(TItemGrid)
public:
    explicit TItemGrid(PartsTrace& t) : trace(t) {}
    // Answers a question instead of recording a call. Its true reappears as the flag handed to the
    // source part during Init, so the two parts are linked through the map and not directly.
    bool ItemGridFlag() override { return true; }
    void SourceItemsChanged() override { trace.calls << QStringLiteral("grid:source"); }
    void DestItemsChanged() override { trace.calls << QStringLiteral("grid:dest"); }
    void ItemsConverted() override { trace.calls << QStringLiteral("grid:converted"); }
    PartsTrace& trace;
};

class TDestItems : public TDestItemController {
    MORVANE_OBJECT(TDestItems)
public:
    explicit TDestItems(PartsTrace& t) : trace(t) {}
    // Called after a change on either side, source or destination, so it appears twice in the
    // expected trace.
    void ItemsChanged() override { trace.calls << QStringLiteral("dest:items"); }
    PartsTrace& trace;
};

// Overrides the three makers an N-to-N item map needs and notes the type each was asked for. One
// request carries the source type and two the destination type, giving "Three", "Txt", "Txt".
class TFamilyFactory : public TConvertSessionUIFactory {
public:
    PartsTrace trace;
    QStringList asked;
    std::unique_ptr<TSourceItemController> NewSourceItemController(const QString& type) override
    {
        asked << type;
        return std::make_unique<TSourceItems>(trace);
    }
    std::unique_ptr<TItemGridController> NewItemGridController(const QString& type) override
    {
        asked << type;
        return std::make_unique<TItemGrid>(trace);
    }
    std::unique_ptr<TDestItemController> NewDestItemController(const QString& type) override
    {
        asked << type;
        return std::make_unique<TDestItems>(trace);
    }
};

// A set choice of three fixed items.
class TThreeItems : public TSourceSetChoiceOptions {
    MORVANE_OBJECT(TThreeItems)
public:
    void SaveToFile(const QString&, const QString&) override {}
    void LoadFromFile(const QString&, const QString&) override {}
    bool SameAs(TDataConvertModel*) override { return true; }
    // The first item, the count and the list of names are written out separately and have to
    // agree: a.xlsx first, three in all. Changing one means changing the others.
    QString FirstItem() override { return QStringLiteral("a.xlsx"); }
    int ItemCount() override { return 3; }
    void ConfigSourceOptions(TSourceOptions*, int) override {}
    // Gives -1 for a name that is not in the list, as QList::indexOf does.
    int IndexOfItem(const QString& name) override { return int(ItemNames().indexOf(name)); }
    QStringList ItemNames() override { return {QStringLiteral("a.xlsx"), QStringLiteral("b.xlsx"), QStringLiteral("c.xls")}; }
    QString ChoiceText() override { return QStringLiteral("three"); }
};

}  // namespace

TEST(OtherSessionKinds, TheNToNItemMapOverTheThreePartsOfAFamily)
{
    KindsStage stage;
    // As with the format part, the class is registered with a leading U and named without it in
    // the role below. The items themselves are Excel sources, so the type borrows the registered
    // Excel options.
    TRttiUtil::RegisterType<TThreeItems>(QStringLiteral("UThreeItems"));
    stage.Factory().RegisterSourceTypeClass(QStringLiteral("Three"), QStringLiteral("SourceSetChoiceOptions"),
                                            QStringLiteral("ThreeItems"));
    stage.Factory().RegisterSourceTypeClass(QStringLiteral("Three"), QStringLiteral("SourceOptions"),
                                            QStringLiteral("ExcelSourceOptions"));
    TFamilyFactory family;
    const auto convert = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ThreeSetToTxtSet"));
    auto made = family.NewItemMapController(*convert);
    auto* map = dynamic_cast<TNToNItemMapController*>(made.get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(family.asked, QStringList({"Three", "Txt", "Txt"})) << "by the types without \"Set\"";
    // Asserted because the loop below would pass without checking anything if the list were empty.
    ASSERT_EQ(map->SubControllers().size(), 3);

    TNItemSourceSetOptions sourceSet(&stage.Factory(), QStringLiteral("Three"), QStringLiteral("SetTypeNToN"));
    TNToNItemMapOptions options;
    // The options get their source set before the map gets the options, so the item names are
    // within reach from the first call on.
    options.SetSourceSet(&sourceSet);
    map->SetModel(&options);
    // The parts share the map's own model object, not copies, so a change made through one of them
    // is seen by the others.
    for (TDataConvertController* part : map->SubControllers())
        EXPECT_EQ(part->Model(), &options);

    QWidget page;
    page.setObjectName(QStringLiteral("ItemPage"));
    // Starts without rows, so any row found later was added by the map. Six columns are needed
    // because the record count sits at index 5, the highest one in the column settings checked
    // below.
    auto* grid = new QTableWidget(0, 6, &page);
    grid->setObjectName(QStringLiteral("grdTables"));
    for (const char* name : {"btnSelectAll", "btnSelectNone"})
        (new QPushButton(&page))->setObjectName(QLatin1String(name));
    TItemMapUIPackage package;
    package.InitByForm(&page);
    map->Init(&package);
    EXPECT_EQ(family.trace.calls, QStringList({"source:flag 1"}));
    EXPECT_EQ(package.ColumnConfig.ItemName, 1);
    EXPECT_EQ(package.ColumnConfig.Status, 4);
    EXPECT_EQ(package.ColumnConfig.RecordCount, 5);
    EXPECT_EQ(package.ColumnConfig.Destination, 2);

    // Drops the flag recorded during Init, so the next list holds only what the three notices
    // cause.
    family.trace.calls.clear();
    map->SourceSetChanged();
    map->DestSetChanged();
    map->AfterConvert();
    // A change of the source set and one of the destination set each reach the grid part first and
    // then the destination part. The end of the conversion reaches the grid part alone, which
    // makes two, two and one: five calls.
    EXPECT_EQ(family.trace.calls, QStringList({"grid:source", "dest:items", "grid:dest", "dest:items", "grid:converted"}));
    // Asserted because the loop reads cells of three rows, and a cell that does not exist is a
    // null pointer. The recording overrides add no rows themselves.
    ASSERT_EQ(grid->rowCount(), 3) << "a row per source item";
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(grid->item(r, 1)->text(), sourceSet.GetItemNames()[r]);
        EXPECT_EQ(grid->item(r, 0)->checkState(), Qt::Checked) << "included";
    }
}

// Each entry hands a part a model or package of a neighbouring class and compares the whole error
// text, which names the expected base, the wanted class and the class really passed.
TEST(OtherSessionKinds, EachPartTakesOnlyItsOwnModelAndPackage)
{
    KindsStage stage;
    TTollarkSessionObjectFactory& f = stage.Factory();
    const QString txt = QStringLiteral("Txt");
    TDestFileOptions fileOptions;
    TDestFolderOptions folderOptions;
    T1ItemDestSetOptions oneSet(&f, txt);
    T1To1ItemMapOptions oneToOne;
    TPartUIPackage bare;
    TDestFolderUIPackage folderPackage;
    TFamilyFactory family;
    const auto nToN = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTxtSet"));
    // The calls are kept as functions so that nothing is thrown while the table is built, only
    // later inside messageOf. They capture by reference and are run while the locals above are
    // still alive.
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { TDestFileController().SetModel(&folderOptions); },
         "Cast Error: TDataConvertModel to TDestFileOptions, Real type: TDestFolderOptions"},
        {[&] { TDestFileController().Init(&folderPackage); },
         "Cast Error: TPartUIPackage to TDestFileUIPackage, Real type: TDestFolderUIPackage"},
        {[&] { TDestFolderController().SetModel(&fileOptions); },
         "Cast Error: TDataConvertModel to TDestFolderOptions, Real type: TDestFileOptions"},
        {[&] { TDestFolderController().Init(&bare); },
         "Cast Error: TPartUIPackage to TDestFolderUIPackage, Real type: TPartUIPackage"},
        {[&] { TFileDestController(f, txt).SetModel(&fileOptions); },
         "Cast Error: TDataConvertModel to TFileDestOptions, Real type: TDestFileOptions"},
        {[&] { TFileDestController(f, txt).Init(&folderPackage); },
         "Cast Error: TPartUIPackage to TFileDestUIPackage, Real type: TDestFolderUIPackage"},
        {[&] { TFolderContainController(f, txt).SetModel(&folderOptions); },
         "Cast Error: TDataConvertModel to TFolderContainOptions, Real type: TDestFolderOptions"},
        {[&] { TFolderContainController(f, txt).Init(&folderPackage); },
         "Cast Error: TPartUIPackage to TFolderContainUIPackage, Real type: TDestFolderUIPackage"},
        {[&] { TNItemDestSetController(f, txt).SetModel(&oneSet); },
         "Cast Error: TDataConvertModel to TNItemDestSetOptions, Real type: T1ItemDestSetOptions"},
        {[&] { TNItemDestSetController(f, txt).Init(&bare); },
         "Cast Error: TPartUIPackage to TNItemDestSetUIPackage, Real type: TPartUIPackage"},
        {[&] { TShowDataSourceController(f, QStringLiteral("Excel")).SetModel(&fileOptions); },
         "Cast Error: TDataConvertModel to TSourceOptions, Real type: TDestFileOptions"},
        {[&] { TShowDataSourceController(f, QStringLiteral("Excel")).Init(&bare); },
         "Cast Error: TPartUIPackage to TShowDataSourceUIPackage, Real type: TPartUIPackage"},
        {[&] { family.NewItemMapController(*nToN)->SetModel(&oneToOne); },
         "Cast Error: TDataConvertModel to TNToNItemMapOptions, Real type: T1To1ItemMapOptions"},
        {[&] { family.NewItemMapController(*nToN)->Init(&bare); },
         "Cast Error: TPartUIPackage to TItemMapUIPackage, Real type: TPartUIPackage"},
        {[&] {
             // A controller is registered where a package belongs. The factory first makes the
             // object and only then checks its class, so the file destination controller must be
             // able to come into being. That needs a format part for "Wrong" as well, hence the
             // second registration.
             f.RegisterDestTypeClass(QStringLiteral("Wrong"), QStringLiteral("DestUIPackage"),
                                     QStringLiteral("FileDestController"));
             f.RegisterDestTypeClass(QStringLiteral("Wrong"), QStringLiteral("FileExportController"),
                                     QStringLiteral("TestExportController"));
             f.NewDestRole<TPartUIPackage>(QStringLiteral("Wrong"), QStringLiteral("DestUIPackage"));
         },
         "Cast Error: TObject to TPartUIPackage, Real type: TFileDestController"},
        {[&] { TFileDestController(f, QStringLiteral("Table")); }, "unknown DestType \"Table\""},
        {[&] {
             FileDestPage page(false);
             // Deleting a child takes it off its Qt parent, so the form no longer finds it by name
             // and will not delete it again. The member still holds the old address and must not
             // be used after this.
             delete page.chkUnicode;
             TDestFileUIPackage().InitByForm(&page);
         },
         "Can not find 'chkUnicode' in 'FileDestPage'"},
    };
    // Compared in full, so any change of wording, class name or quoting in these errors shows
    // here.
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(c.call), QLatin1String(c.message));
}
