// Displayed-text rendering speed: 1,000,000 number cells under a custom date format, under
// "#,##0.00" and under the general format, through the per-workbook renderer that keeps one
// parsed format per id, and the same cells read back through the workbook facade
// (GetAsFmtString: cell lookup, XF, number format, text). Prints cells per second and the
// peak memory of the process.
#include "BenchMemory.h"
#include "spreadsheet/model/UCellFmtText.h"
#include "spreadsheet/model/USmlManager.h"
#include "spreadsheet/model/UXLSDocument.h"

#include <QString>


#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Times number formatting twice: straight through one renderer shared by five runs, then through a
// worksheet whose cells carry XFs with the same two formats. Each timed loop adds up the lengths
// of the texts, which keeps the results in use and gives a count to compare between runs. The
// inputs are generated beforehand from a fixed seed, so each run formats the same numbers.
void run(const char* label, TCellFmtText& renderer, int id, const QString& format, const std::vector<double>& values,
         bool freshString)
{
    QString out;
    std::size_t chars = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (double v : values) {
        if (freshString) {
            const QString s = renderer.FormatNumber(v, id, format);
            chars += std::size_t(s.size());
        } else {
            // The same out is handed in for each value, so its buffer can serve again, while the
            // other branch receives a new QString per value.
            renderer.FormatNumberTo(v, id, format, out);
            chars += std::size_t(out.size());
        }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-44s %10.0f cells/s  (%zu cells, %.3f s, %zu chars)\n", label, double(values.size()) / secs,
                values.size(), secs, chars);
}

}  // namespace

int main()
{
    const int n = 1000000;
    std::vector<double> dates, amounts;
    dates.reserve(n);
    amounts.reserve(n);
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < n; ++i) {
        // A xorshift step: the state must not be zero, or it would stay zero for good.
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // A remainder of 1,234,567 gives 36526 + 1234.567 = 37760.567, so the fraction supplies a
        // time of day.
        dates.push_back(36526.0 + double(x % 10000000) / 1000.0);            // 2000..2027 with times
        // A remainder of 1,000,123,456 gives 123456 / 100 = 1234.56; remainders below 1e9 give
        // negative amounts.
        amounts.push_back((double(x % 2000000000) - 1e9) / 100.0);        // +-10,000,000.00
    }
    TCellFmtText renderer(LocaleSettings::enUS());
    const QString dateFormat = QStringLiteral("yyyy-mm-dd hh:mm:ss");
    const QString amountFormat = QStringLiteral("#,##0.00");
    // Each id goes with one format string throughout, which a renderer that keeps parsed formats
    // by id depends on.
    run("custom date yyyy-mm-dd hh:mm:ss (reused text)", renderer, 164, dateFormat, dates, false);
    run("#,##0.00 (reused text)", renderer, 4, amountFormat, amounts, false);
    run("General (reused text)", renderer, 0, QString(), amounts, false);
    run("custom date (new QString per cell)", renderer, 164, dateFormat, dates, true);
    run("#,##0.00 (new QString per cell)", renderer, 4, amountFormat, amounts, true);

    // Through the facade: two columns of 1,000,000 rows in one sheet.
    ScopedLocaleSettings locale(LocaleSettings::enUS());
    TXLSDocument doc;
    TXLSWorksheet* ws = doc.GetItems(0);
    TSmlDataStyleSheet& styles = doc.Model().StyleSheet();
    TSmlXF* dateXF = styles.XFs.AddXF();
    dateXF->NumFmt = styles.NumFmts.AddFormat(dateFormat, 164);
    TSmlXF* amountXF = styles.XFs.AddXF();
    amountXF->NumFmt = styles.NumFmts.Items(4);
    for (int r = 0; r < n; ++r) {
        // Cells take the XF's index, not its pointer, so the XFs must be in the style sheet first.
        ws->Cells().StoreFloat(0, r, dates[size_t(r)], dateXF->Index);
        ws->Cells().StoreFloat(1, r, amounts[size_t(r)], amountXF->Index);
    }
    // The peak never falls, so what the last line prints above this figure was added by rendering.
    std::printf("peak memory after storing 2,000,000 cells: %ld KiB\n", PeakRssKiB());
    for (int col = 0; col < 2; ++col) {
        std::size_t chars = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < n; ++r)
            chars += std::size_t(ws->GetAsFmtString(col, r).size());
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-44s %10.0f cells/s  (%d cells, %.3f s, %zu chars)\n",
                    col == 0 ? "GetAsFmtString, yyyy-mm-dd hh:mm:ss" : "GetAsFmtString, #,##0.00", double(n) / secs, n,
                    secs, chars);
    }
    std::printf("peak memory: %ld KiB\n", PeakRssKiB());
    return 0;
}
