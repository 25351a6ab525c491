// Displayed-text rendering speed: 1,000,000 number cells under a custom date format, under
// "#,##0.00" and under the general format, through the per-workbook renderer that keeps one
// parsed format per id. Prints cells per second and the peak memory of the process.
#include "spreadsheet/model/UCellFmtText.h"

#include <QString>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

long peakKiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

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
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        dates.push_back(36526.0 + double(x % 10000000) / 1000.0);            // 2000..2027 with times
        amounts.push_back((double(x % 2000000000) - 1e9) / 100.0);        // +-10,000,000.00
    }
    TCellFmtText renderer(LocaleSettings::enUS());
    const QString dateFormat = QStringLiteral("yyyy-mm-dd hh:mm:ss");
    const QString amountFormat = QStringLiteral("#,##0.00");
    run("custom date yyyy-mm-dd hh:mm:ss (reused text)", renderer, 164, dateFormat, dates, false);
    run("#,##0.00 (reused text)", renderer, 4, amountFormat, amounts, false);
    run("General (reused text)", renderer, 0, QString(), amounts, false);
    run("custom date (new QString per cell)", renderer, 164, dateFormat, dates, true);
    run("#,##0.00 (new QString per cell)", renderer, 4, amountFormat, amounts, true);
    std::printf("peak memory: %ld KiB\n", peakKiB());
    return 0;
}
