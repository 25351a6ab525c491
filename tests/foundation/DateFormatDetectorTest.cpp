#include "foundation/UDateFormatDetector.h"

#include "DateSamples.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(DateFormatDetector, TableHoldsDistinctOrderedEntries)
{
    TDateFormatDetector d;
    ASSERT_EQ(d.Formats().size(), 98u);
    QSet<QString> names, patterns;
    for (const auto& e : d.Formats()) {
        names.insert(e.Name);
        patterns.insert(e.Pattern.toUpper());
        EXPECT_FALSE(e.Pattern.contains(u'=')) << qPrintable(e.Pattern);
    }
    EXPECT_EQ(names.size(), 98);
    EXPECT_EQ(patterns.size(), 98);
    // The samples walk the table in order: one value per entry.
    ASSERT_EQ(std::size(kDateSamples), 98u);
    for (std::size_t i = 0; i < 98; ++i)
        EXPECT_EQ(d.Formats()[i].Name, QString::fromUtf8(kDateSamples[i].layout)) << "entry " << i + 1;
}

TEST(DateFormatDetector, OneSamplePerEntry)
{
    TDateFormatDetector d;
    for (const DateSample& s : kDateSamples)
        EXPECT_EQ(d.Detect(QString::fromUtf8(s.value)), QString::fromUtf8(s.layout)) << s.value;
}

TEST(DateFormatDetector, OrderAndEdgeCases)
{
    TDateFormatDetector d;
    const struct {
        const char* value;
        const char* name;
    } cases[] = {
        {"01/02/2020", "mm/dd/yyyy"},                              // month first wins when both fit
        {"13/02/2020", "dd/mm/yyyy"},
        {"2020-01-05", "yyyy-mm-dd"},
        {"2020-01-05 13:04:05", "yyyy-mm-dd hh24:mi:ss"},
        {"2020-01-05T13:04:05.123", "yyyy-mm-ddThh24:mi:ss.fff"},
        {"jan 5 2020 10:30am", "mon dd yyyy hh:miAM"},             // lower case is upper-cased first
        {"0.5", "Excel Time"},
        {"367", "Excel Date"},
        {"367.25", "Excel DateTime"},
        {"20201305", "Cannot Detect"},                             // 8 digits, no valid month
        {"20200105", "yyyymmdd"},                                  // never an Excel serial
        {"999999", "Cannot Detect"},                               // neither yymmdd nor yyyymm
        {"202001", "yyyymm"},
        {"20200105T1304", "yyyymmddThh24miss.fffffffffTZR"},      // the basic form needs its T
        {"2020-005", "yyyy-ddd"},
        {"2020-05", "Cannot Detect"},                              // the day of the year has three digits
        {"2020-01-05T24:00", "yyyy-mm-ddThh24:mi:ss.fffffffffTZR"},
        {"isodate(\"x\")", "ISODate"},
        {"IsoDate anything", "ISODate"},
        {"", "Cannot Detect"},
        {"   ", "Cannot Detect"},
        {"hello", "Cannot Detect"},
        {"15 M\xC3\xA4rz 2020", "dd mon yyyy"},                    // non-ASCII month name
        {"05/01/2020", "mm/dd/yyyy"},                              // shadowed day-first layouts
        {"05-01-2020", "dd-mm-yyyy"},
        {"03/05/2023 07:30", "mm/dd/yyyy hh24:mi"},               // month first, as for the date alone
        {"13/05/2023 07:30", "dd/mm/yyyy hh24:mi"},
        {"6:00PM", "hh:mi AM"},                                    // designator without a blank
        {"Wed, 15 Mar 2023", "dy, dd mon yyyy"},
        {"Wednesday, 15 March 2023", "dy, dd mon yyyy"},           // day names written out as well
        {"15-Mar", "Cannot Detect"},                               // no year: no layout
        {"Mar-23", "Cannot Detect"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.Detect(QString::fromUtf8(c.value)), QString::fromUtf8(c.name)) << c.value;
}
