/*
 * Builds the pages, controllers and test workbook that the wizard tests run against. WizardStage
 * clears the shared trace and answers, then registers the pages and the destination's roles with
 * the wizard factory, while TUIFactory hands out the remaining controllers. Once a wizard runs,
 * the overridden methods append a fixed word to Trace() instead of doing work, and the checks and
 * the run take their outcome from Given(). A test therefore creates its stage first, sets answers
 * after that, and reads the order of calls from the trace.
 */
#include "WizardStandIns.h"

#include "support/TestWorkbook.h"

#include "engine/options/UConvertTypeOptions.h"
#include "foundation/URttiUtil.h"
#include "ui/UComponentLookup.h"
#include "ui/UFilenameEdit.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace standins {

QStringList& Trace()
{
    static QStringList trace;
    return trace;
}

Answers& Given()
{
    static Answers answers;
    return answers;
}

QByteArray TestWorkbook(bool xls)
{
    using testbook::Cell;
    testbook::Sheet first{QStringLiteral("Sheet1"), {}};
    first.rows.push_back({Cell::Text(QStringLiteral("CustomerID")), Cell::Text(QStringLiteral("Name")),
                          Cell::Text(QStringLiteral("Note"))});
    // Row 2 alone gets a note of 60 characters; the other eleven get "ok". So row 2 reads 2,
    // "Customer 2", "xxx...".
    for (int i = 1; i <= 12; ++i)
        first.rows.push_back({Cell::Number(i), Cell::Text(QStringLiteral("Customer %1").arg(i)),
                              Cell::Text(i == 2 ? QString(60, QLatin1Char('x')) : QStringLiteral("ok"))});
    testbook::Sheet data{QStringLiteral("Data"), {}};
    data.rows.push_back({Cell::Text(QStringLiteral("Region")), Cell::Text(QStringLiteral("Total"))});
    for (const char* region : {"North", "South", "West"})
        data.rows.push_back({Cell::Text(QLatin1String(region)), Cell::Number(1250.5)});
    const testbook::Book book{{first, data}};
    return xls ? testbook::XlsFile(book) : testbook::XlsxFile(book);
}

namespace {

// The work panel of a page, its controls one under the other.
QWidget* stacked(QWidget* work)
{
    // The layout installs itself on the panel, which then owns it. named() needs this, as it adds
    // to parent->layout() without a check.
    new QVBoxLayout(work);
    return work;
}

template <class T>
T* named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    // The object name is what lookups by name go by, so it must match the name the searching code
    // asks for.
    w->setObjectName(QLatin1String(name));
    parent->layout()->addWidget(w);
    return w;
}

}  // namespace

TDestPage::TDestPage()
{
    setObjectName(QStringLiteral("TestDestPage"));
    QWidget* work = stacked(BuildPageFrame());
    // Kept in a member for tests that type into it; TTestDestUIPackage finds the same edit by its
    // name.
    edtTable = named<QLineEdit>(work, "edtTable");
}

TSummaryPage::TSummaryPage()
{
    setObjectName(QStringLiteral("TestSummaryPage"));
    QWidget* work = stacked(BuildPageFrame());
    // No pointers are kept to these controls: they exist to be found by name.
    named<QComboBox>(work, "cbbConvertRows")->addItems({QStringLiteral("All"), QStringLiteral("Part")});
    named<QSpinBox>(work, "edtConvertRows");
    named<QSpinBox>(work, "edtSkipRows");
    named<QLabel>(work, "lblSkipRows");
    named<QSpinBox>(work, "edtErrorsToAllow");
    named<TFilenameEdit>(work, "edtLogFile");
}

void TSummaryPage::ShowSession(TConvertSession*)
{
    Trace() << QStringLiteral("summary:ShowSession");
}

TConvertPage::TConvertPage()
{
    setObjectName(QStringLiteral("TestConvertPage"));
    QWidget* work = stacked(BuildPageFrame());
    named<QProgressBar>(work, "pbConvert");
    named<QLabel>(work, "lblMessage");
    named<QLabel>(work, "lblNotify");
    named<QLabel>(work, "lblPercent");
    named<QPlainTextEdit>(work, "memOutput");
    named<QPushButton>(work, "btnView")->setText(QStringLiteral("View"));
    auto* close = named<QPushButton>(work, "btnClose");
    close->setText(QStringLiteral("Close"));
    // Giving the page as context ends the connection together with the page, so the lambda cannot
    // run on a deleted one.
    connect(close, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void TConvertPage::SetRunningState()
{
    Trace() << QStringLiteral("convert:running");
}

void TConvertPage::SetFinishedState()
{
    Trace() << QStringLiteral("convert:finished");
}

void TConvertPage::btnCloseClick()
{
    // A no from DoCanClose leaves the page open.
    if (DoCanClose())
        Close();
}

void TTestDestUIPackage::InitByForm(QWidget* form)
{
    edtTable = FindComponentOrRaise<QLineEdit>(form, QStringLiteral("edtTable"));
}

void TTestDestController::SourceChanged()
{
    Trace() << QStringLiteral("dest:SourceChanged");
}

void TTestDestController::ViewData()
{
    Trace() << QStringLiteral("dest:ViewData");
}

bool TTestDestController::CheckOptions()
{
    // Recorded before the answer is given, so a refused check shows in the trace too. The entry
    // says "Validate" although the method is CheckOptions.
    Trace() << QStringLiteral("dest:Validate");
    return Given().DestValid;
}

void TItemMap::SourceSetChanged()
{
    Trace() << QStringLiteral("itemmap:SourceSetChanged");
}

void TItemMap::DestSetChanged()
{
    Trace() << QStringLiteral("itemmap:DestSetChanged");
}

void TItemMap::AfterConvert()
{
    Trace() << QStringLiteral("itemmap:AfterConvert");
}

void TFieldMap::SourceChanged()
{
    Trace() << QStringLiteral("fieldmap:SourceChanged");
}

void TFieldMap::DestChanged()
{
    Trace() << QStringLiteral("fieldmap:DestChanged");
}

bool TFieldMap::CheckOptions()
{
    Trace() << QStringLiteral("fieldmap:Validate");
    return Given().FieldMapValid;
}

void TFieldMap::DoSaveSessionOptions()
{
    Trace() << QStringLiteral("fieldmap:save");
}

void TPreview::SelectColumn(int column)
{
    // The one entry with a value in it: column 3 gives "preview:SelectColumn 3".
    Trace() << QStringLiteral("preview:SelectColumn %1").arg(column);
}

void TPreview::SourceChanged()
{
    Trace() << QStringLiteral("preview:SourceChanged");
}

void TPreview::FieldMapChanged()
{
    Trace() << QStringLiteral("preview:FieldMapChanged");
}

void TRecording::DoSaveSessionOptions()
{
    // The plus binds before the shift, so name and suffix become one entry, such as "rows:save".
    Trace() << m_name + QStringLiteral(":save");
}

void TExecute::Execute()
{
    // Recorded ahead of the throw, so a failed run still shows that it was begun.
    Trace() << QStringLiteral("execute:Execute");
    if (!Given().ExecuteError.isEmpty())
        throw Exception(Given().ExecuteError);
}

void TExecute::Stop()
{
    Trace() << QStringLiteral("execute:Stop");
}

std::unique_ptr<TExecuteController> TUIFactory::NewExcuteController(const TConvertTypeOptions&)
{
    return std::make_unique<TExecute>();
}

std::unique_ptr<TItemMapController> TUIFactory::NewItemMapController(const TConvertTypeOptions&)
{
    return std::make_unique<TItemMap>();
}

std::unique_ptr<TPartUIPackage> TUIFactory::NewFieldMapUIPackage(const TConvertTypeOptions&)
{
    return std::make_unique<TPartUIPackage>();
}

std::unique_ptr<TFieldMapController> TUIFactory::NewFieldMapController(const TConvertTypeOptions&)
{
    return std::make_unique<TFieldMap>();
}

std::unique_ptr<TPartUIPackage> TUIFactory::NewPreviewUIPackage(const TConvertTypeOptions&)
{
    return std::make_unique<TPartUIPackage>();
}

std::unique_ptr<TPreviewController> TUIFactory::NewPreviewController(const TConvertTypeOptions&)
{
    return std::make_unique<TPreview>();
}

std::unique_ptr<TDataConvertController> TUIFactory::NewRowsSelectController()
{
    // The same class serves here and in NewMiscController; the name alone tells their saves apart
    // in the trace.
    return std::make_unique<TRecording>(QStringLiteral("rows"));
}

std::unique_ptr<TDataConvertController> TUIFactory::NewMiscController()
{
    return std::make_unique<TRecording>(QStringLiteral("misc"));
}

}  // namespace standins

WizardStage::WizardStage()
{
    standins::Trace().clear();
    standins::Given() = standins::Answers();
    // The names registered here begin with a U that the RegisterDestTypeClass calls below leave
    // out; change both together.
    TRttiUtil::RegisterType<standins::TTestDestUIPackage>(QStringLiteral("UTestDestUIPackage"));
    TRttiUtil::RegisterType<standins::TTestDestController>(QStringLiteral("UTestDestController"));
    TTollarkSessionObjectFactory& f = wizards.Factory();
    f.RegisterDestTypeClass(QStringLiteral("Table"), QLatin1String(TConvertSessionObjectFactory::DestUIPackageRole),
                            QStringLiteral("TestDestUIPackage"));
    f.RegisterDestTypeClass(QStringLiteral("Table"), QLatin1String(TConvertSessionObjectFactory::DestControllerRole),
                            QStringLiteral("TestDestController"));
    // The pages go in under the names of the forms they replace. The cast fixes the lambda's
    // return type as TObject*, and a new page is made at each call.
    f.RegisterFormClass(QStringLiteral("TSetTableDlg"), [] { return static_cast<TObject*>(new standins::TDestPage); });
    f.RegisterFormClass(QStringLiteral("TPreviewSummaryDlg"),
                        [] { return static_cast<TObject*>(new standins::TSummaryPage); });
    f.RegisterFormClass(QStringLiteral("TOutputDlg"), [] { return static_cast<TObject*>(new standins::TConvertPage); });
}

// Members go in reverse order of declaration, so the two scoped installers end before the prompter
// and the UI factory they point to.
WizardStage::~WizardStage() = default;

std::unique_ptr<TConvertTypeOptions> WizardStage::Options(const QString& sourceStoreType)
{
    auto options = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable"));
    options->SourceStoreType = sourceStoreType;
    return options;
}

QString WizardStage::Workbook(const QString& name, bool xls)
{
    const QString path = home.path() + u'/' + name;
    QFile f(path);
    // A failed write marks the test as failed but does not stop it, and the path is returned all
    // the same. The file closes when f goes out of scope, so the caller finds it written out.
    if (!f.open(QIODevice::WriteOnly) || f.write(standins::TestWorkbook(xls)) < 0)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}
