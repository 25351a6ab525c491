// Date and number text speed over 100,000 values: layout detection (mixed layouts, and the
// worst case of values no layout matches), conversion of a column's values for PostgreSQL
// under its fixed format, and number classification and conversion. Prints values per
// second and the peak memory of the process.
#include "BenchMemory.h"
#include "foundation/UNumberFormatParser.h"
#include "foundation/UPostgresDateFormatParser.h"

#include <QString>
#include <QStringList>


#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Builds columns of 100,000 texts and runs one parser operation over each column at a time. The
// texts are generated before the clock starts, and the sizes or results returned by the operation
// are summed and printed, so the work stays in use and two runs can be compared. A single date
// parser serves all date runs, so a setting changed for one run holds for those after it until it
// is set back.
constexpr int kValues = 100000;

// The work is called through a std::function, so each measured value includes one indirect call,
// the same for every row of the output.
void timed(const char* label, const std::vector<QString>& values, const std::function<std::size_t(const QString&)>& work)
{
    std::size_t sink = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (const QString& v : values)
        sink += work(v);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-52s %11.0f values/s  (%zu values, %.3f s, check %zu)\n", label, double(values.size()) / secs,
                values.size(), secs, sink);
}

std::vector<QString> generate(const std::function<QString(int)>& make)
{
    std::vector<QString> out;
    out.reserve(kValues);
    for (int i = 0; i < kValues; ++i)
        out.push_back(make(i));
    return out;
}

}  // namespace

int main()
{
    TPostgresDateFormatParser parser;
    TNumberFormatParser numbers;

    // Days run from 1 to 28 and start over (i = 27 gives 28, i = 28 gives 1), so they are valid in
    // every month.
    const auto day = [](int i) { return 1 + i % 28; };
    const auto mixed = generate([&](int i) {
        const int d = day(i);
        // Neighbouring values never share a layout, so a guess carried over from the value before
        // would not fit.
        switch (i % 8) {
        case 0: return QStringLiteral("2020-01-%1 13:04:05").arg(d, 2, 10, QLatin1Char('0'));
        // Here d takes 2, 6, 10, 14 and so on to 26: the first three could also be read as months,
        // the others only as days.
        case 1: return QStringLiteral("%1/01/2020").arg(d, 2, 10, QLatin1Char('0'));
        case 2: return QStringLiteral("Jan %1 2020 10:30PM").arg(d);
        case 3: return QStringLiteral("%1.5").arg(43830 + d);
        case 4: return QStringLiteral("2020-01-%1T13:04:05.123+08:00").arg(d, 2, 10, QLatin1Char('0'));
        case 5: return QStringLiteral("%1 Jan 2020").arg(d);
        case 6: return QStringLiteral("2020/01/%1 13:04:05").arg(d, 2, 10, QLatin1Char('0'));
        // The sum lies between 10 and 19, so the day has two digits without padding: i = 7 has d =
        // 8 and gives 20200118.
        default: return QStringLiteral("202001%1").arg(d % 10 + 10);
        }
    });
    const auto undetectable = generate([](int i) { return QStringLiteral("customer %1").arg(i); });
    const auto isoValues = generate([&](int i) { return QStringLiteral("2020-01-%1 13:04:05").arg(day(i), 2, 10, QLatin1Char('0')); });
    const auto zoneValues =
        generate([&](int i) { return QStringLiteral("2020-01-%1T13:04:05.123+08:00").arg(day(i), 2, 10, QLatin1Char('0')); });
    // The fraction .25 is a quarter of a day, 06:00, so date and time both have to be worked out.
    const auto serials = generate([&](int i) { return QStringLiteral("%1.25").arg(40000 + i % 5000); });
    // The second group runs from 100 to 999 and thus has three digits, as a thousands group needs:
    // i = 234 gives 235,334.50.
    const auto amounts = generate([](int i) { return QStringLiteral("%1,%2.50").arg(1 + i % 900).arg(100 + i % 900); });

    timed("detect, mixed layouts", mixed, [&](const QString& v) { return std::size_t(parser.Detector().Detect(v).size()); });
    timed("detect, nothing matches (all patterns tried)", undetectable,
          [&](const QString& v) { return std::size_t(parser.Detector().Detect(v).size()); });

    const QString plain = QStringLiteral("YYYY-MM-DD HH24:MI:SS");
    // Translated once here, so the runs that use it do not time the translation.
    const QString zoned = parser.TranslateFormat(QStringLiteral("yyyy-mm-ddThh24:mi:ss.fffTZR"));
    const QString excel = QStringLiteral("EXCEL DATETIME");
    timed("convert, YYYY-MM-DD HH24:MI:SS", isoValues, [&](const QString& v) { return std::size_t(parser.ConvertValue(v, plain).size()); });
    timed("convert, ISO with zone offset (dropped)", zoneValues,
          [&](const QString& v) { return std::size_t(parser.ConvertValue(v, zoned).size()); });
    // Values and format are those of the run before; only this flag differs, so the two rates show
    // what it costs.
    parser.NoTimeZone = false;
    timed("convert, ISO with zone offset (kept)", zoneValues,
          [&](const QString& v) { return std::size_t(parser.ConvertValue(v, zoned).size()); });
    // Set back because the strict reads of the zoned values further down use the same parser.
    parser.NoTimeZone = true;
    timed("convert, Excel serial date-times", serials, [&](const QString& v) { return std::size_t(parser.ConvertValue(v, excel).size()); });
    timed("convert, detect per record (mixed layouts)", mixed,
          [&](const QString& v) { return std::size_t(parser.ConvertValue(v, QStringLiteral("detect per record")).size()); });

    // One result object is filled again by each strict read; only the return values enter the
    // check sum.
    TDateTimeValue value;
    timed("strict read, YYYY-MM-DD HH24:MI:SS", isoValues,
          [&](const QString& v) { return std::size_t(parser.ParseDateTime(v, plain, value)); });
    timed("strict read, ISO with zone offset", zoneValues,
          [&](const QString& v) { return std::size_t(parser.ParseDateTime(v, zoned, value)); });
    timed("strict read, Excel serial date-times", serials,
          [&](const QString& v) { return std::size_t(parser.ParseDateTime(v, excel, value)); });
    timed("strict read, detect per record (mixed layouts)", mixed,
          [&](const QString& v) { return std::size_t(parser.ParseDateTime(v, QStringLiteral("detect per record"), value)); });

    // The class is worked out anew for each value here, while the next run takes it once from the
    // first value, so the gap between them is the cost of classifying.
    timed("numbers, classify + convert \"1,234.50\"", amounts, [&](const QString& v) {
        return std::size_t(numbers.ConvertNumber(v, numbers.GetNumberFormat(v), QStringLiteral("DB")).size());
    });
    const TNumberFormat column = numbers.GetNumberFormat(amounts.front());
    timed("numbers, convert under the column's class", amounts,
          [&](const QString& v) { return std::size_t(numbers.ConvertNumber(v, column, QStringLiteral("DB")).size()); });

    // Brackets, a currency sign, a dot between thousands and a decimal comma: i = 234 gives (€
    // 235.334,50).
    const auto accounting = generate([](int i) { return QStringLiteral("(€ %1.%2,50)").arg(1 + i % 900).arg(100 + i % 900); });
    const TNumberFormat comma = numbers.GetNumberFormat(accounting.front());
    timed("numbers, convert \"(€ 1.234,50)\" under its class", accounting,
          [&](const QString& v) { return std::size_t(numbers.ConvertNumber(v, comma, QStringLiteral("DB")).size()); });

    std::printf("peak memory: %ld KiB\n", PeakRssKiB());
    return 0;
}
