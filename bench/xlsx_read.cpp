// Reading speed and peak memory of the .xlsx road through the workbook facade.
//
//   xlsx_read [work folder] [rows]
//
// 1. A workbook of 1,000,001 rows x 4 columns (numbers, inline strings, booleans, written in
//    constant-memory mode) is generated, then read; prints seconds, cells/s and peak RSS.
// 2. A workbook of 100,000 rows x 10 columns with shared strings, dates, numbers and booleans
//    is read, and converted to CSV by ssconvert (gnumeric) when it is installed; prints the
//    ratio of the two times.
// Generation runs in a child process so that its memory does not count.
#include "BenchMemory.h"
#include "BenchPeer.h"
#include "spreadsheet/model/UXLSDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Row 0 holds the headings, so `rows` counts them too: 1,000,001 gives 1,000,000 data rows,
// numbered from 1.
void generateBig(const std::string& path, int rows)
{
    lxw_workbook_options opt = {};
    // In this mode libxlsxwriter flushes a row once a later one is begun, so cells must be written
    // in ascending row order; going back to an earlier row would lose the cell.
    opt.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &opt);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    worksheet_write_string(ws, 0, 0, "id", nullptr);
    worksheet_write_string(ws, 0, 1, "name", nullptr);
    worksheet_write_string(ws, 0, 2, "amount", nullptr);
    worksheet_write_string(ws, 0, 3, "flag", nullptr);
    char buf[64];
    for (int r = 1; r < rows; ++r) {
        worksheet_write_number(ws, lxw_row_t(r), 0, r, nullptr);
        // The names repeat every 1000 rows: row 1234 gets "name 234".
        std::snprintf(buf, sizeof buf, "name %d", r % 1000);
        worksheet_write_string(ws, lxw_row_t(r), 1, buf, nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 2, r * 0.25 + 0.01, nullptr);
        worksheet_write_boolean(ws, lxw_row_t(r), 3, r & 1, nullptr);
    }
    workbook_close(wb);
}

// There is no heading row here: data starts at row 0. The workbook is opened without constant
// memory, so strings go through the shared string table, which ends up with 500 cities, 20,000
// codes and yes/no for 100,000 rows.
void generateMixed(const std::string& path, int rows)
{
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Mixed");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    char buf[64];
    for (int r = 0; r < rows; ++r) {
        // The day stops at 28 so that it exists in every month. Row 27 gives year 2002, month 4,
        // day 28.
        lxw_datetime dt = {2000 + r % 25, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_number(ws, lxw_row_t(r), 0, r, nullptr);
        std::snprintf(buf, sizeof buf, "city %d", r % 500);
        worksheet_write_string(ws, lxw_row_t(r), 1, buf, nullptr);
        worksheet_write_datetime(ws, lxw_row_t(r), 2, &dt, date);
        worksheet_write_number(ws, lxw_row_t(r), 3, r * 1.5, money);
        worksheet_write_boolean(ws, lxw_row_t(r), 4, r % 3 == 0, nullptr);
        std::snprintf(buf, sizeof buf, "code-%05d", r % 20000);
        worksheet_write_string(ws, lxw_row_t(r), 5, buf, nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 6, r % 97, nullptr);
        worksheet_write_datetime(ws, lxw_row_t(r), 7, &dt, date);
        worksheet_write_string(ws, lxw_row_t(r), 8, r % 2 ? "yes" : "no", nullptr);
        // The + 1 keeps row 0 from dividing by zero.
        worksheet_write_number(ws, lxw_row_t(r), 9, 1.0 / (r + 1), nullptr);
    }
    workbook_close(wb);
}

// Runs f in a forked copy of the process and blocks until that copy ends, so the workbook is
// closed before the caller goes on to read it.
template <class F>
void inChild(F f)
{
    const pid_t pid = fork();
    if (pid == 0) {
        f();
        // _exit leaves out the exit handlers, static destructors and stdio flushing that the child
        // inherited and that belong to the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

// Times opening, parsing and formatting together. The elapsed time is taken while doc is still
// alive, so freeing the document is not counted.
double readSeconds(const QString& path, long long& cells, QString& sample)
{
    QElapsedTimer t;
    t.start();
    TXLSDocument doc;
    doc.SetFilename(path);
    doc.Read();
    cells = 0;
    // Touch every cell's displayed text, as the importer does.
    for (int s = 0; s < doc.GetCount(); ++s) {
        TXLSWorksheet* ws = doc.GetItems(s);
        // Both bounds are inclusive indexes, and the whole rectangle up to them is visited, so
        // blank cells inside it count as well.
        for (int r = 0; r <= ws->GetLastRow(); ++r)
            for (int c = 0; c <= ws->GetLastCol(); ++c) {
                // The column comes first in this call, then the row.
                const QString v = ws->GetAsFmtString(c, r);
                ++cells;
                // Zero-based row 2 and column 2 is C3. In the mixed workbook that is the date of
                // row 2, written as 2002-03-03.
                if (r == 2 && c == 2)
                    sample = v;
            }
    }
    return t.nsecsElapsed() / 1e9;
}

// Reads without asking for any text and takes the count from the cell store, so the difference
// from readSeconds is mainly the cost of formatting.
double loadSeconds(const QString& path, long long& cells)
{
    QElapsedTimer t;
    t.start();
    TXLSDocument doc;
    doc.SetFilename(path);
    doc.Read();
    cells = 0;
    for (int s = 0; s < doc.GetCount(); ++s)
        cells += doc.GetItems(s)->Cells().CellCount();
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    // The argument sizes the big workbook only; the mixed one has a fixed 100,000 rows.
    const int rows = argc > 2 ? std::atoi(argv[2]) : 1000001;
    QDir().mkpath(dir);
    const QString big = dir + QStringLiteral("/big.xlsx");
    const QString mixed = dir + QStringLiteral("/mixed.xlsx");

    // A workbook already in the folder is reused, so another row count takes effect only once
    // big.xlsx is removed. The default temporary folder starts empty.
    if (!QFile::exists(big))
        inChild([&] { generateBig(big.toStdString(), rows); });
    if (!QFile::exists(mixed))
        inChild([&] { generateMixed(mixed.toStdString(), 100000); });

    long long cells = 0;
    const double cpu0 = CpuSeconds();
    const double load = loadSeconds(big, cells);
    const double cpu = CpuSeconds() - cpu0;
    // Taken before the text pass, whose strings could raise the peak.
    const long rssLoad = PeakRssKiB();
    std::printf("xlsx load  %d x 4: %lld cells in %.3f s = %.2f M cells/s (CPU %.3f s = %.2f M cells/s), peak RSS %.1f MB (file %.1f MB)\n",
                rows, cells, load, cells / load / 1e6, cpu, cells / cpu / 1e6, rssLoad / 1024.0,
                QFile(big).size() / 1048576.0);
    QString sample;
    // This builds a new document, so its time includes a second load.
    const double full = readSeconds(big, cells, sample);
    std::printf("xlsx load + displayed text of every cell: %lld cells in %.3f s = %.2f M cells/s, peak RSS %.1f MB\n",
                cells, full, cells / full / 1e6, PeakRssKiB() / 1024.0);

    const double ours = readSeconds(mixed, cells, sample);
    std::printf("mixed 100000 x 10: %.3f s (%lld cells, %.2f M cells/s; C3 shows \"%s\")\n", ours, cells,
                cells / ours / 1e6, sample.toUtf8().constData());
    int exitCode = 0;
    const double peer = SsconvertSeconds(mixed, dir + QStringLiteral("/mixed.csv"), exitCode);
    // A negative time means that the peer did not run; the benchmark still ends with success.
    if (peer < 0) {
        std::printf("ssconvert not installed: no peer time (apt-get install gnumeric)\n");
        return 0;
    }
    // Above 1 means this reader is faster: 6 s against 2 s prints 3.0x.
    std::printf("ssconvert to CSV: %.3f s (exit %d); ratio %.1fx\n", peer, exitCode, peer / ours);
    return 0;
}
