/*
 * Finds which known layout a date or time text has by trying an ordered list of regular
 * expressions. The constructor turns formatTable() into two lists with equal positions, the
 * visible entries and their compiled patterns. Detect, DetectIndex and MatchAll work on the value
 * after Prepare has left its upper-cased bytes in the shared buffer m_subject, so one detector
 * serves one call at a time. A match speaks for the shape of the text, not for the existence of
 * the date: 31/02/2020 fits the day-first row.
 */
#include "foundation/UDateFormatDetector.h"

#include <algorithm>

namespace {

// A row of the table before compilation. It is an aggregate filled by position, pattern first and
// name second; since both fields are QString, swapping them would compile and exchange their
// meaning in the whole table.
struct RawEntry {
    // Matched against the bytes Prepare writes, where a to z have become A to Z. Letters that
    // stand for themselves must therefore be capitals, as in T, Z, GMT and ISODATE; a lower-case
    // one would never match. 2023-03-15t07:30:00z is still found, because it arrives here as
    // 2023-03-15T07:30:00Z.
    QString pattern;
    // More than a label: TDateFormatParser passes it to TranslateFormat and builds a TDateLayout
    // from it, and ConvertValue compares it with the literals "Excel DateTime", "Excel Date" and
    // "Excel Time". Renaming one of those rows would cut serial numbers off from their conversion.
    QString name;
};

// The order decides: a value that more than one pattern accepts takes the earliest entry
// (01/02/2020 is month first, 13/02/2020 day first).
std::vector<RawEntry> formatTable()
{
    // The trailing numbers count from 1, positions in Formats() from 0, so row 17 is index 16.
    // Narrow rows must stay ahead of wide ones that accept the same text. 0.5 fits rows 90 and 92
    // and is a time because row 90 comes first; 2023-03-15 07:30:00 fits rows 17 and 94 and takes
    // the plainer name of row 17. Six digits go to row 33 when they can: 201112 is yymmdd, whereas
    // 202312 would need a month 23 there and falls to row 34, yyyymm.
    return {
        {QStringLiteral(R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])([^\d\s]*)$)re"), QStringLiteral("mon dd yyyy hh:miAM")},  // 1
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})$)re"), QStringLiteral("mm/dd/yyyy")},  // 2
        {QStringLiteral(R"re(^(\d{4})\.(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])$)re"), QStringLiteral("yyyy.mm.dd")},  // 3
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})$)re"), QStringLiteral("dd/mm/yyyy")},  // 4
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})$)re"), QStringLiteral("dd.mm.yyyy")},  // 5
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-(1[0-2]|0?[0-9])-(\d{4})$)re"), QStringLiteral("dd-mm-yyyy")},  // 6
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})$)re"), QStringLiteral("dd mon yyyy")},  // 7
        {QStringLiteral(R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9]),\s+(\d{4})$)re"), QStringLiteral("mon dd, yyyy")},  // 8
        {QStringLiteral(R"re(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("hh24:mi:ss")},  // 9
        {QStringLiteral(R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})([^\d\s]*)$)re"), QStringLiteral("mon dd yyyy hh:mi:ss:fffAM")},  // 10
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(\d{4})$)re"), QStringLiteral("mm-dd-yyyy")},  // 11
        {QStringLiteral(R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])$)re"), QStringLiteral("yyyy/mm/dd")},  // 12
        {QStringLiteral(R"re(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)re"), QStringLiteral("yyyymmdd")},  // 13
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})$)re"), QStringLiteral("dd mon yyyy hh24:mi:ss:fff")},  // 14
        {QStringLiteral(R"re(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9]):(\d{3})$)re"), QStringLiteral("hh24:mi:ss:fff")},  // 15
        {QStringLiteral(R"re(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re"), QStringLiteral("hh24:mi:ss AM")},  // 16
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ss")},  // 17
        {QStringLiteral(R"re(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("yyyymmdd hh24:mi:ss")},  // 18
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d)$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ss.f")},  // 19
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{2})$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ss.ff")},  // 20
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ss.fff")},  // 21
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)re"), QStringLiteral("yyyy-mm-ddThh24:mi:ss.fff")},  // 22
        {QStringLiteral(R"re(^(\d{4}).(1[0-2]|0?[0-9]).([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})$)re"), QStringLiteral("yyyy.mm.dd hh24:mi:ss.fff")},  // 23
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})$)re"), QStringLiteral("mm/dd/yy")},  // 24
        {QStringLiteral(R"re(^(\d{2})\.(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])$)re"), QStringLiteral("yy.mm.dd")},  // 25
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{2})$)re"), QStringLiteral("dd/mm/yy")},  // 26
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{2})$)re"), QStringLiteral("dd.mm.yy")},  // 27
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-(1[0-2]|0?[0-9])-(\d{2})$)re"), QStringLiteral("dd-mm-yy")},  // 28
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{2})$)re"), QStringLiteral("dd mon yy")},  // 29
        {QStringLiteral(R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9]),\s+(\d{2})$)re"), QStringLiteral("mon dd, yy")},  // 30
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(\d{2})$)re"), QStringLiteral("mm-dd-yy")},  // 31
        {QStringLiteral(R"re(^(\d{2})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])$)re"), QStringLiteral("yy/mm/dd")},  // 32
        {QStringLiteral(R"re(^(\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$)re"), QStringLiteral("yymmdd")},  // 33
        {QStringLiteral(R"re(^(\d{4})(1[0-2]|0[0-9])$)re"), QStringLiteral("yyyymm")},  // 34
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re"), QStringLiteral("mm/dd/yy hh:mi:ss AM")},  // 35
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])$)re"), QStringLiteral("yyyy-mm-dd")},  // 36
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("mm/dd/yyyy hh24:mi:ss")},  // 37: month first before its day-first twin
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("dd/mm/yyyy hh24:mi:ss")},  // 38
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])\.([1|2][0-9]|3[0-1]|0?[0-9])\.(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])\.(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("mm.dd.yyyy hh24.mi.ss")},  // 39
        {QStringLiteral(R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"), QStringLiteral("yyyy/mm/dd hh24:mi")},  // 40
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"), QStringLiteral("mm/dd/yyyy hh24:mi")},  // 41: month first before its day-first twin
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"), QStringLiteral("dd/mm/yyyy hh24:mi")},  // 42
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-([^\d\s\-\\]*)-(\d{2})$)re"), QStringLiteral("dd-mon-yy")},  // 43
        {QStringLiteral(R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s]*)\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("yyyy/mm/dd AM hh:mi:ss")},  // 44
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s]*)\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("yyyy-mm-dd AM hh:mi:ss")},  // 45
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])-(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])\.(0?[0-9]|[1-5][0-9])\.(\d{6})$)re"), QStringLiteral("yyyy-mm-dd-hh24.mi.ss.ffffff")},  // 46
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ss.ffffff")},  // 47
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{7})$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ss.fffffff")},  // 48
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{9})$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ss.fffffffff")},  // 49
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{7})\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ss.fffffff TZR")},  // 50
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{6})[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ss.ffffffTZR")},  // 51
        {QStringLiteral(R"re(^([^\d\s\-\\,]+),\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})$)re"), QStringLiteral("dy, dd mon yyyy")},  // 52: day names short or written out
        {QStringLiteral(R"re(^\w{3},\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$$)re"), QStringLiteral("dy, dd mon yyyy hh24:mi:ss TZR")},  // 53
        {QStringLiteral(R"re(^\w{3}\s+([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+(GMT)[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$$)re"), QStringLiteral("dy mon dd yyyy hh24:mi:ss GMTTZR")},  // 54
        {QStringLiteral(R"re(^ISODATE)re"), QStringLiteral("ISODate")},  // 55
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ssTZR")},  // 56
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])Z$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ssZ")},  // 57
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])Z$)re"), QStringLiteral("yyyy-mm-ddThh24:mi:ssZ")},  // 58
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})Z$)re"), QStringLiteral("yyyy-mm-ddThh24:mi:ss.fffZ")},  // 59
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$$)re"), QStringLiteral("yyyy-mm-ddThh24:mi:ssTZR")},  // 60
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$$)re"), QStringLiteral("yyyy-mm-ddThh24:mi:ss.fffTZR")},  // 61
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\.$)re"), QStringLiteral("dd.mm.yyyy.")},  // 62
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\.\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("dd.mm.yyyy. hh24:mi:ss")},  // 63
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("dd.mm.yyyy hh24:mi:ss")},  // 64
        {QStringLiteral(R"re(^(\d{4})/(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("yyyy/mm/dd hh24:mi:ss")},  // 65
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("mm/dd/yy hh24:mi:ss")},  // 66
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re"), QStringLiteral("mm/dd/yyyy hh24:mi:ss AM")},  // 67
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\s+([^\d\s]*)$)re"), QStringLiteral("dd/mm/yyyy hh24:mi:ss AM")},  // 68
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{2})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])\s+([^\d\s]*)$)re"), QStringLiteral("mm/dd/yy hh:mi AM")},  // 69
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9])\.([0-5]?[0-9])$)re"), QStringLiteral("dd/mm/yyyy hh24.mi")},  // 70
        {QStringLiteral(R"re(^(\d{4})_(1[0-2]|0?[0-9])_([1|2][0-9]|3[0-1]|0?[0-9])_(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("yyyy_mm_dd_hh24:mi:ss")},  // 71
        {QStringLiteral(R"re(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])$)re"), QStringLiteral("yyyy:mm:dd")},  // 72
        {QStringLiteral(R"re(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("yyyy:mm:dd hh24:mi:ss")},  // 73
        {QStringLiteral(R"re(^(\d{4}):(1[0-2]|0?[0-9]):([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$$)re"), QStringLiteral("yyyy:mm:dd hh24:mi:ssTZR")},  // 74
        {QStringLiteral(R"re(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"), QStringLiteral("hh24:mi")},  // 75: :00
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9]):([0-5]?[0-9])\s*([^\d\s]+)$)re"), QStringLiteral("hh:mi AM")},  // 76: :00 PM
        {QStringLiteral(R"re(^(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{1,6})$)re"), QStringLiteral("hh24:mi:ss.ffffff")},  // 77: :00:01.5
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"), QStringLiteral("yyyy-mm-dd hh24:mi")},  // 78: -03-15 07:30
        {QStringLiteral(R"re(^(1[0-2]|0?[0-9])/([1|2][0-9]|3[0-1]|0?[0-9])/(\d{4})\s+(1[0-2]|0?[0-9]):([0-5]?[0-9])\s*([^\d\s]+)$)re"), QStringLiteral("mm/dd/yyyy hh:mi AM")},  // 79: /15/2023 7:30 AM
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])/(1[0-2]|0?[0-9])/(\d{4})\s+(1[0-2]|0?[0-9]):([0-5]?[0-9])\s*([^\d\s]+)$)re"), QStringLiteral("dd/mm/yyyy hh:mi AM")},  // 80: /3/2023 7:30 AM
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"), QStringLiteral("dd.mm.yyyy hh24:mi")},  // 81: .03.2023 07:30
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-([^\d\s\-\\]+)-(\d{4})$)re"), QStringLiteral("dd-mon-yyyy")},  // 82: -Mar-2023
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])-([^\d\s\-\\]+)-(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("dd-mon-yyyy hh24:mi:ss")},  // 83: -Mar-2023 07:30:00
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]+)\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re"), QStringLiteral("dd mon yyyy hh24:mi")},  // 84:  Mar 2023 07:30
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]+)\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])$)re"), QStringLiteral("dd mon yyyy hh24:mi:ss")},  // 85:  Mar 2023 07:30:00
        {QStringLiteral(R"re(^([^\d\s\-\\,]+),\s+([^\d\s\-\\]+)\s+([1|2][0-9]|3[0-1]|0?[0-9]),\s+(\d{4})$)re"), QStringLiteral("dy, mon dd, yyyy")},  // 86: Wednesday, March 15, 2023
        {QStringLiteral(R"re(^([^\d\s\-\\,]+)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]+)\s+(\d{4})$)re"), QStringLiteral("dy dd mon yyyy")},  // 87: mercredi 15 mars 2023
        {QStringLiteral(R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.\s+([^\d\s\-\\]+)\s+(\d{4})$)re"), QStringLiteral("dd. mon yyyy")},  // 88: . März 2023
        {QStringLiteral(R"re(^([^\d\s\-\\,]+),\s+([1|2][0-9]|3[0-1]|0?[0-9])\.\s+([^\d\s\-\\]+)\s+(\d{4})$)re"), QStringLiteral("dy, dd. mon yyyy")},  // 89: Mittwoch, 15. März 2023
        {QStringLiteral(R"re(^0\.(\d*)$)re"), QStringLiteral("Excel Time")},  // 90
        {QStringLiteral(R"re(^(\d{1,5})$)re"), QStringLiteral("Excel Date")},  // 91
        {QStringLiteral(R"re(^(\d{1,5})\.(\d*)$)re"), QStringLiteral("Excel DateTime")},  // 92
        // ISO 8601 as PostgreSQL reads it: T or blanks between date and time, the seconds, a
        // fraction of up to nine digits (rounded to the microsecond as it does) and a zone offset (Z, +hh,
        // +hh:mm, +hhmm) each optional after the minutes; 24:00:00 and second 60 as well.
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5][0-9])(:([0-5][0-9]|60)(\.\d{1,9})?)?(\s*(Z|[+-]\d{1,2}(:\d{2})?|[+-]\d{4}))?$)re"), QStringLiteral("yyyy-mm-ddThh24:mi:ss.fffffffffTZR")},  // 93: -03-15T07:30:00.5Z
        {QStringLiteral(R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5][0-9])(:([0-5][0-9]|60)(\.\d{1,9})?)?(\s*(Z|[+-]\d{1,2}(:\d{2})?|[+-]\d{4}))?$)re"), QStringLiteral("yyyy-mm-dd hh24:mi:ss.fffffffffTZR")},  // 94: -03-15 07:30+05:30
        // The basic form (no separators, T required) and ordinal dates (the day of the year).
        {QStringLiteral(R"re(^(\d{4})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])T(2[0-4]|[01][0-9])([0-5][0-9])(([0-5][0-9]|60)(\.\d{1,9})?)?(\s*(Z|[+-]\d{1,2}(:\d{2})?|[+-]\d{4}))?$)re"), QStringLiteral("yyyymmddThh24miss.fffffffffTZR")},  // 95: 0315T073000.5Z
        {QStringLiteral(R"re(^(\d{4})-(\d{3})$)re"), QStringLiteral("yyyy-ddd")},  // 96: -074
        {QStringLiteral(R"re(^(\d{4})-(\d{3})T(2[0-4]|1[0-9]|0?[0-9]):([0-5][0-9])(:([0-5][0-9]|60)(\.\d{1,9})?)?(\s*(Z|[+-]\d{1,2}(:\d{2})?|[+-]\d{4}))?$)re"), QStringLiteral("yyyy-dddThh24:mi:ss.fffffffffTZR")},  // 97: -074T07:30Z
        {QStringLiteral(R"re(^(\d{4})-(\d{3})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5][0-9])(:([0-5][0-9]|60)(\.\d{1,9})?)?(\s*(Z|[+-]\d{1,2}(:\d{2})?|[+-]\d{4}))?$)re"), QStringLiteral("yyyy-ddd hh24:mi:ss.fffffffffTZR")},  // 98: -074 07:30
    };
}

}  // namespace

// Every pattern is compiled here, which makes creating a detector the expensive step. Keep one and
// reuse it, as TDateFormatParser does with m_detector, instead of making one per value.
TDateFormatDetector::TDateFormatDetector()
{
    BuildFormatTable();
}

TDateFormatDetector::~TDateFormatDetector() = default;

// Meant to run once, from the constructor. It only appends, so a second call would list each row
// twice and double the flags MatchAll returns.
void TDateFormatDetector::BuildFormatTable()
{
    const std::vector<RawEntry> raw = formatTable();
    m_formats.reserve(raw.size());
    m_compiled.reserve(raw.size());
    // One pass fills both lists in step. That keeps m_formats[i] the name of the pattern in
    // m_compiled[i], which Detect relies on when it turns a match position into a name; leaving a
    // row out of one list would shift the names after it.
    for (const RawEntry& e : raw) {
        m_formats.push_back({e.pattern, e.name});
        m_compiled.push_back(std::make_unique<TPcreRegex>(e.pattern));
    }
}

// Fills m_subject in one of two ways. While the characters are below U+0080, each goes straight
// into the buffer as one upper-cased byte. At the first other character the loop stops, and the
// whole value is encoded as UTF-8 and then upper-cased byte by byte. So "15 mär 2023", 11
// characters, becomes 12 bytes: m and r are raised, the two bytes of ä are not. The result holds
// until the next call that prepares a value; an empty value gives an empty buffer.
void TDateFormatDetector::Prepare(const QString& value)
{
    // Upper-case a to z only; every other character (multi-byte UTF-8 included) stays as it
    // is. Plain ASCII values, the usual case, are written into the reused buffer directly.
    const qsizetype n = value.size();
    bool ascii = true;
    // One byte per UTF-16 unit is the right length for ASCII text; the other path replaces the
    // buffer together with its length. Setting the size also cuts off what a longer earlier value
    // left behind.
    m_subject.resize(n);
    char* p = m_subject.data();
    const QChar* s = value.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        // From U+0080 on, UTF-8 needs at least two bytes, so the one-to-one copy no longer holds.
        // The bytes written so far are given up and the second path starts again from the value.
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        // Below U+0080 the UTF-16 unit and the UTF-8 byte have the same number. m (109) becomes
        // 109 - 97 + 65 = 77, which is M; digits, blanks and separators pass unchanged.
        p[i] = (c >= u'a' && c <= u'z') ? char(c - u'a' + 'A') : char(c);
    }
    if (!ascii) {
        m_subject = value.toUtf8();
        // The earlier pointer belonged to the buffer just replaced and must not be used again.
        p = m_subject.data();
        // The bytes of a multi-byte character have the high bit set, so none of them falls between
        // 'a' and 'z', whether char is signed or not. Going byte by byte therefore cannot damage
        // such a character.
        for (qsizetype i = 0, m = m_subject.size(); i < m; ++i)
            if (p[i] >= 'a' && p[i] <= 'z')
                p[i] = char(p[i] - 'a' + 'A');
    }
}

// Turns the position found by DetectIndex into the name at the same position: 2023-03-15 07:30:00
// is first accepted at index 16 and gives "yyyy-mm-dd hh24:mi:ss". The value is matched as given,
// so a caller that wants blanks at its ends ignored trims it first, as TryParseDateTime and
// CommonLayout do.
QString TDateFormatDetector::Detect(const QString& value)
{
    const int i = DetectIndex(value);
    // -1 has to be caught before the cast, because std::size_t would turn it into a huge index.
    return i < 0 ? cannotDetect() : m_formats[std::size_t(i)].Name;
}

// Stops at the first match, so the result depends on the table's order. With `from` a caller can
// go on after an entry that turned out unsuitable: 01/02/2020 gives index 1 (mm/dd/yyyy), and
// asking again from 2 gives index 3 (dd/mm/yyyy). TDateFormatParser::DetectLayout walks the table
// this way when a layout refuses the value.
int TDateFormatDetector::DetectIndex(const QString& value, int from)
{
    // Repeated even when only `from` has changed since the last call, because m_subject may hold
    // another value by now.
    Prepare(value);
    // Clamped while still an int: a negative `from` cast directly would become a huge index and
    // the loop would never run. A `from` past the end gives -1. The order shows with dots:
    // 15.03.23 stops at row 25 as yy.mm.dd, while 15.03.45 has no day 45 there and goes on to row
    // 27, dd.mm.yy.
    for (std::size_t i = std::size_t(std::max(from, 0)); i < m_compiled.size(); ++i)
        if (m_compiled[i]->match(m_subject))
            return int(i);
    return -1;
}

// Tests the whole table without stopping at a match, as the search for a layout common to many
// values needs: 01/02/2020 sets the flags at index 1 and index 3, where DetectIndex reports index
// 1 alone. CommonLayout combines these flags over a column, and also parses the value, since a
// flag tells of shape only.
void TDateFormatDetector::MatchAll(const QString& value, std::vector<char>& matches)
{
    Prepare(value);
    // Gives the list the table's size whatever the caller passed in; a list reused from value to
    // value keeps its storage.
    matches.assign(m_compiled.size(), 0);
    for (std::size_t i = 0; i < m_compiled.size(); ++i)
        matches[i] = m_compiled[i]->match(m_subject) ? 1 : 0;
}
