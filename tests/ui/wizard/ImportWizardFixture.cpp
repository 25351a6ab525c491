/*
 * Gives each import test a Postgres database, a logged-on factory and the hooks of the window run,
 * then takes them down again. The statics offer the wizard's pages under their concrete types and
 * drive them with clicks and combo choices. A test normally writes a workbook, gets a wizard from
 * NewWizard, names the workbook on the source page and goes on with Next. The database checks use
 * the factory's own connection, so they need the logon made in SetUp.
 */
#include "ImportWizardFixture.h"

#include "support/TestWorkbook.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "engine/app/UApp.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "foundation/UExceptionStat.h"
#include "ui/UComponentLookup.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/UWindowMode.h"
#include "ui/service/UExceptionReport.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOutputDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/UTableFieldMapController.h"
#include "ui/wizard/UTableFieldMapView.h"
#include "ui/wizard/UWizardFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

void ImportWizard::SetUp()
{
    REQUIRE_PG_IN(pg)
    RegisterPostgresDBClasses();
    wizards = std::make_unique<TScopedWizardFactory>();
    db = std::make_unique<ScopedPgDatabase>(pg, QStringLiteral("wizard"));
    dbFactory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
    const testenv::PgParams p = db->params();
    // A failed logon leaves SetUp here; googletest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(dbFactory->GetDBLogon()->LogonByParams(
        {QStringLiteral("postgres_server=") + p.host, QStringLiteral("postgres_port=") + p.port,
         QStringLiteral("postgres_username=") + p.user, QStringLiteral("postgres_password=") + p.password,
         QStringLiteral("postgres_database=") + p.database}));
    Sql(QStringLiteral("create schema s2"));
    // A borrowed pointer in shared static state: dbFactory keeps the ownership, so TearDown has to
    // clear it before the factory goes.
    TTableDestOptions::DestDBObjectFactory() = dbFactory.get();
    // What the window run installs.
    InstallLogonHooks(*dbFactory->GetDBLogon());
    TExceptionStat::Init();
    InstallExceptionReport();
}

void ImportWizard::TearDown()
{
    TExceptionStat::Done();
    TExceptionStat::SetReporter(nullptr);
    TApp::SetExceptionReporter(nullptr);
    TTableDestOptions::DestDBObjectFactory() = nullptr;
    // Null when SetUp ended before the factory was made.
    if (dbFactory)
        dbFactory->GetDBLogon()->Logoff();
    // The factory and its connection go before the database object, since PostgreSQL refuses a
    // plain drop of a database that still has sessions.
    dbFactory.reset();
    db.reset();
    wizards.reset();
}

void ImportWizard::Sql(const QString& statement) const
{
    dbFactory->GetConnection()->ExecSQL(statement);
}

QString ImportWizard::Scalar(const QString& statement) const
{
    return dbFactory->GetConnection()->ExecScalar(statement);
}

// Ids run from firstId to firstId + rows - 1. The day is id % 28 + 1, which stays within 1 to 28:
// id 1 gets 2024-03-02, id 27 gets 2024-03-28 and id 28 starts again at 2024-03-01.
QString ImportWizard::OrdersBook(const QString& name, int rows, bool withHeader, int firstId) const
{
    using testbook::Cell;
    testbook::Sheet sheet{QStringLiteral("Orders"), {}};
    if (withHeader)
        sheet.rows.push_back({Cell::Text(QStringLiteral("ID")), Cell::Text(QStringLiteral("Name")),
                              Cell::Text(QStringLiteral("Created"))});
    // A workbook stores a date as a serial number; the cell's number format is what marks it as a
    // date.
    const auto day = testbook::NumFmt::Code(QStringLiteral("yyyy-mm-dd"));
    for (int i = firstId; i < firstId + rows; ++i)
        sheet.rows.push_back({Cell::Number(i), Cell::Text(QStringLiteral("Customer %1").arg(i)),
                              Cell::Number(testbook::Serial(2024, 3, i % 28 + 1, 0, false), day)});
    return testenv::writeFile(dir, name, testbook::XlsxFile({{sheet}}));
}

// Writes the titles and one row of numbers counting from 1 below them, so three titles get the
// values 1, 2, 3.
QString ImportWizard::HeaderBook(const QString& name, const QString& sheetName, const QStringList& header) const
{
    using testbook::Cell;
    testbook::Sheet sheet{sheetName, {}};
    std::vector<Cell> titles, values;
    for (int i = 0; i < header.size(); ++i) {
        titles.push_back(Cell::Text(header[i]));
        values.push_back(Cell::Number(i + 1));
    }
    sheet.rows = {titles, values};
    return testenv::writeFile(dir, name, testbook::XlsxFile({{sheet}}));
}

std::unique_ptr<T1To1Wizard> ImportWizard::NewWizard() const
{
    auto options = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable"));
    options->SourceStoreType = QStringLiteral("File");
    auto wizard = std::make_unique<T1To1Wizard>(std::move(options));
    wizard->Frame()->ShowPage(wizard->Pages().first());
    wizard->Frame()->show();
    QApplication::setActiveWindow(wizard->Frame());
    // EXPECT rather than ASSERT, because googletest's fatal assertions need a function returning
    // void.
    EXPECT_TRUE(QTest::qWaitForWindowActive(wizard->Frame()));
    return wizard;
}

// The seven old rows carry "old" names and dates of 2020, so they can be told from the workbook's
// rows even where ids coincide. The wizard comes back with Replace chosen and the import not yet
// run.
std::unique_ptr<T1To1Wizard> ImportWizard::ReplaceOrdersWizard(int rows) const
{
    Sql(QStringLiteral("drop table if exists public.orders"));
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    Sql(QStringLiteral("insert into public.orders select g, 'old ' || g, date '2020-01-01' from generate_series(1, 7) g"));
    auto wizard = NewWizard();
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx"), rows));
    Next(SourcePage(*wizard));
    ChooseLoadType(DestPage(*wizard), QStringLiteral("Replace"));
    return wizard;
}

// The cast is unchecked: the wizard must have been made for a workbook source, as NewWizard does.
TOpenExcelDlg* ImportWizard::SourcePage(T1To1Wizard& wizard)
{
    return static_cast<TOpenExcelDlg*>(wizard.SourcePage());
}

TSetTableDlg* ImportWizard::DestPage(TConvertWizard& wizard)
{
    return static_cast<TSetTableDlg*>(wizard.DestPage());
}

TPreviewSummaryDlg* ImportWizard::SummaryPage(TConvertWizard& wizard)
{
    return static_cast<TPreviewSummaryDlg*>(wizard.SummaryPage());
}

TOutputDlg* ImportWizard::ConvertPage(TConvertWizard& wizard)
{
    return static_cast<TOutputDlg*>(wizard.ConvertPage());
}

// Sets the name directly, without the keystrokes a typing test sends.
void ImportWizard::ChooseWorkbook(T1To1Wizard& wizard, const QString& file)
{
    SourcePage(wizard)->edtDataFile->SetFileName(file);
}

void ImportWizard::ChooseLoadType(TSetTableDlg* dest, const QString& type)
{
    Choose(dest->cbbLoadType, type);
}

// setCurrentIndex alone does not emit activated, which Qt keeps for a user's choice, so it is
// emitted by hand. A missing text fails the test but returns only from here; the caller goes on.
void ImportWizard::Choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void ImportWizard::Next(QWidget* page)
{
    QTest::mouseClick(FindComponentOrRaise<QPushButton>(page, QStringLiteral("btnNext")), Qt::LeftButton);
}

QWidget* ImportWizard::CurrentPage(TConvertWizard& wizard)
{
    return wizard.Frame()->CurrentPage();
}

// Flattens the column map to one string, in row order: the field, then a slash and the format if
// there is one, or "-" for a row not included. For example, "id,-,created/YYYY-MM-DD" is three
// rows with the second left out. An empty map gives an empty string.
QString ImportWizard::Mapped(T1To1Wizard& wizard)
{
    auto* fieldMap = static_cast<TTableFieldMapController*>(wizard.ViewConfiguration()->FieldMapController());
    QStringList rows;
    for (const TColumnMapRow& r : fieldMap->TableView()->Map().Rows())
        rows << (r.Included ? r.Field + (r.Format.isEmpty() ? QString() : u'/' + r.Format) : QStringLiteral("-"));
    return rows.join(u',');
}
