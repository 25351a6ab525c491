// The import wizard's run against the command line's, on the test PostgreSQL (TEST_PG_*),
// offscreen: one session (a 50,000-row .xlsx replacing the rows of a table) run in turn, round
// by round, by the wizard's summary Next with the window up (the convert page, its progress
// and output, the execute controller) and by the program's command line
// (morvane session= logfile=, beside this benchmark in the build). Target: the window's run
// takes at most 1.3 times the command line's.
//   QT_QPA_PLATFORM=offscreen build/bench/wizard_run [rows] [rounds]
#include "BenchMemory.h"
#include "support/TestWorkbook.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "engine/app/UEngineClassInit.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "engine/session/UTollarkSessionObjectFactory.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "ui/URegisterUiClasses.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UOutputDlg.h"
#include "ui/wizard/UWizardFrame.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// An unset variable gives an empty string, which main uses to tell that no server is configured.
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// The steady clock keeps a change of the system time out of the figures.
double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Takes a copy, so the caller's rounds keep their order. With an even count the upper of the two
// middle values is returned: 1, 2, 3, 4 gives 3. The vector must not be empty, so main needs at
// least one round.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One header row and then the data rows, with the columns in the order of the session's
// DestFields.
QByteArray workbook(int rows)
{
    using testbook::Cell;
    testbook::Sheet sheet{QStringLiteral("Orders"), {}};
    sheet.rows.reserve(size_t(rows) + 1);
    sheet.rows.push_back({Cell::Text(QStringLiteral("ID")), Cell::Text(QStringLiteral("Name")),
                          Cell::Text(QStringLiteral("Created")), Cell::Text(QStringLiteral("Amount"))});
    // Dates and amounts are both stored as plain numbers; the number format is what marks a cell
    // as a date.
    const auto day = testbook::NumFmt::Code(QStringLiteral("yyyy-mm-dd"));
    const auto money = testbook::NumFmt::Code(QStringLiteral("#,##0.00"));
    // The ids are unique, as the primary key demands, and days stop at 28 so that every month has
    // them. Row 1 is 2024-02-02 with the amount 0.25; row 12 falls in January, since 12 % 12 is 0.
    for (int i = 1; i <= rows; ++i)
        sheet.rows.push_back({Cell::Number(i), Cell::Text(QStringLiteral("customer number %1").arg(i)),
                              Cell::Number(testbook::Serial(2024, 1 + i % 12, 1 + i % 28, 0, false), day),
                              Cell::Number((i % 100000) / 4.0, money)});
    return testbook::XlsxFile({{sheet}});
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, which is when the platform plugin is
    // chosen. A value set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Points the home and configuration folders at a temporary folder before Qt starts. The
    // command line process inherits the same environment, so both sides run with the same empty
    // settings.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (env("TEST_PG_HOST").isEmpty()) {
        std::fprintf(stderr, "wizard_run: TEST_PG_* not set (source scripts/services.sh; services_start_pg)\n");
        // 2 means that the benchmark could not run; 1 is kept for a missed target.
        return 2;
    }
    // The benchmark sits in the build's bench folder and the program one level above.
    // applicationDirPath needs the QApplication created earlier.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../morvane");
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "wizard_run: %s is not built (cmake --build build --target morvane)\n", qPrintable(program));
        return 2;
    }
    try {
        // The registrations come first because the code below asks for things by name, such as
        // "Postgres" and "ExcelToTable".
        RegisterPostgresDBClasses();
        TPostgresDateFormatParser::RegisterClass();
        RegisterEngineClasses();
        registerUiClasses();
        TTollarkSessionObjectFactory sessions;
        RegisterWizardPages(sessions);
        // Only the address of a local object is handed over, so it is taken back at the end of the
        // block.
        SetSessionObjectFactory(&sessions);
        TDBObjectFactory factory(QStringLiteral("Postgres"));
        // The same list logs on here and is appended to the program's arguments, so both sides
        // work on the same database as the same user.
        const QStringList logon = {QStringLiteral("postgres_server=") + env("TEST_PG_HOST"),
                                   QStringLiteral("postgres_port=") + env("TEST_PG_PORT"),
                                   QStringLiteral("postgres_database=") + env("TEST_PG_DB"),
                                   QStringLiteral("postgres_username=") + env("TEST_PG_USER"),
                                   QStringLiteral("postgres_password=") + env("TEST_PG_PASSWORD")};
        factory.GetDBLogon()->LogonByParams(logon);
        TTableDestOptions::DestDBObjectFactory() = &factory;
        TUniConnection* conn = factory.GetConnection();
        // Clears what a run that ended early may have left behind, as the schema is dropped at the
        // end only when all rounds succeed.
        conn->ExecSQL(QStringLiteral("drop schema if exists bench_wizard_run cascade"));
        conn->ExecSQL(QStringLiteral("create schema bench_wizard_run"));
        conn->ExecSQL(QStringLiteral("create table bench_wizard_run.orders (id integer primary key, name text, "
                                     "created date, amount numeric(12,2))"));

        const QString book = home.path() + QStringLiteral("/orders.xlsx");
        {
            // Closed at the end of the inner block, so the workbook is completely on disk before
            // either side reads it.
            QFile f(book);
            if (!f.open(QIODevice::WriteOnly) || f.write(workbook(rows)) < 0)
                throw Exception(QStringLiteral("cannot write ") + book);
        }
        const QString session = home.path() + QStringLiteral("/orders.xlf");
        {
            QFile f(session);
            if (!f.open(QIODevice::WriteOnly))
                throw Exception(QStringLiteral("cannot write ") + session);
            // The %1 is filled with the workbook's path. Each DestFields entry gives the column,
            // its type and a format, which only the date column needs; the names must match the
            // table created above.
            f.write(QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n"
                                   "SourceStoreType=File\r\nSourceFile=%1\r\nSheet=Orders\r\nHeader=-1\r\n"
                                   "DestSchema=bench_wizard_run\r\nDestTable=orders\r\nLoadType=1\r\nErrorsToAllow=0\r\n"
                                   "DestFields=id*integer**|name*text**|created*date*YYYY-MM-DD*|amount*numeric**\r\n")
                        .arg(book)
                        .toUtf8());
        }
        // Run after each import. Since both sides load the same ids into the same table, every
        // count should equal the number of rows asked for.
        const QString count = QStringLiteral("select count(*) from bench_wizard_run.orders");

        // The wizard with the session loaded, shown on its convert page for every run.
        auto options = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable"));
        // Set before the options are moved into the wizard; the local pointer must not be used
        // after that.
        options->SourceStoreType = QStringLiteral("File");
        T1To1Wizard wizard(std::move(options));
        wizard.ViewConfiguration()->Load(session);
        wizard.Frame()->show();
        // The cast is unchecked and relies on the convert page being a TOutputDlg; it is needed to
        // read the page's message label.
        auto* convert = static_cast<TOutputDlg*>(wizard.ConvertPage());

        std::vector<double> window, commandLine;
        // The two sides take turns within a round, so that a slow drift of the machine or the
        // server touches both alike.
        for (int round = 1; round <= rounds; ++round) {
            auto t0 = std::chrono::steady_clock::now();
            // The clock stops when this call returns, so the figure counts on the import being
            // finished by then.
            wizard.SummaryNext();
            window.push_back(secondsSince(t0));
            // Read before the command line replaces the rows, and outside both timings.
            const QString windowRows = conn->ExecScalar(count);

            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Starting the process and logging on count towards the command line's time, while the
            // wizard was built once before the first round.
            t0 = std::chrono::steady_clock::now();
            run.start(program, QStringList{QStringLiteral("session=") + session,
                                           QStringLiteral("logfile=") + home.path() + QStringLiteral("/cmdline.log")}
                                   << logon);
            // Waits up to ten minutes. A program that cannot be started also lands here, and the
            // exception ends the benchmark with 2.
            if (!run.waitForFinished(600000) || run.exitCode() != 0)
                throw Exception(QStringLiteral("the command line ended with %1").arg(run.exitCode()));
            commandLine.push_back(secondsSince(t0));
            std::printf("round %d: window %.3f s (%s rows, \"%s\"), command line %.3f s (%s rows)\n", round, window.back(),
                        qPrintable(windowRows), qPrintable(convert->lblMessage->text().left(60)), commandLine.back(),
                        qPrintable(conn->ExecScalar(count)));
        }
        // Medians keep one disturbed round from deciding the result.
        const double w = median(window), c = median(commandLine);
        std::printf("%d rows: window %.3f s (%.0f rows/s), command line %.3f s (%.0f rows/s), ratio %.2f (target <= 1.30)\n",
                    rows, w, rows / w, c, rows / c, w / c);
        std::printf("peak memory: %.1f MB\n", PeakRssKiB() / 1024.0);
        conn->ExecSQL(QStringLiteral("drop schema if exists bench_wizard_run cascade"));
        // Both globals point at objects of this block and are cleared before those are destroyed.
        TTableDestOptions::DestDBObjectFactory() = nullptr;
        SetSessionObjectFactory(nullptr);
        // 2.4 s against 2.0 s is a ratio of 1.2 and passes.
        return w / c <= 1.3 ? 0 : 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "wizard_run: %s\n", qPrintable(e.message()));
        return 2;
    }
}
