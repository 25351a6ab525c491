/*
 * Compiles a date format text into a list of tokens, then reads values against that list strictly:
 * a value either fits completely or gives no result. The constructor runs compile, which decides
 * between plain fields, an Excel serial number and an ISODate("...") wrapper, and Parse branches
 * on that decision. Fields are read in two stages: tokens and value are walked side by side to
 * collect raw numbers, then ranges and the calendar are checked and days, microseconds and offset
 * are built. The wrapper hands its inner text to layouts of its own. Reading changes nothing in
 * the layout, and month, day and AM/PM names come from the TDateWords passed in.
 */
#include "foundation/UDateLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The microseconds of a fraction of a second given in nanoseconds (0 .. 999,999,999), rounded
// as the server rounds the fraction of a date-time text: the fraction as the nearest double,
// times a million, to the nearest whole number, a tie to the even one (.0000025 is 2 µs,
// .0000035 is 4 µs; .5000005 is 500000 µs, its double lying just below the tie).
qint64 roundedMicros(qint64 nanos)
{
    // nearbyint follows the current rounding mode, which by default sends ties to the even number.
    // The result can be a whole second: 999,999,600 ns gives 1,000,000 µs, so callers must let the
    // fraction carry.
    return qint64(std::nearbyint(double(nanos) / 1e9 * 1e6));
}

// The position in each of these arrays is the month number minus one, or the weekday counted from
// Sunday. The order must stay the same in all of them, because one index serves both matching and
// messages.
const char* const kEnglishLongMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                          "july",    "august",   "september", "october", "november", "december"};
const char* const kEnglishShortMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                           "jul", "aug", "sep", "oct", "nov", "dec"};
const char* const kEnglishLongDays[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
const char* const kEnglishShortDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
// Used only in error messages, so spelling and capitals here have no effect on what is accepted.
const char* const kMonthTitles[] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
const char* const kDayTitles[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Adds the name unless it is empty or there already (without regard to case); the list is
// kept longest first, so that "Juni" is tried before "Jun".
void addName(QStringList& list, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return;
    for (const QString& have : list)
        if (have.compare(n, Qt::CaseInsensitive) == 0)
            return;
    list << n;
    // The stable sort leaves names of equal length in the order they were added, English before
    // local.
    std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

// Only ASCII digits count. QChar::isDigit would also accept digits of other scripts, and
// subtracting u'0' from those would give wrong numbers.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool sameLetter(QChar a, QChar b) { return a == b || a.toCaseFolded() == b.toCaseFolded(); }

// The length of the longest name of the lists that stands at `p` as a whole word; 0 when none.
// `index` gets the position of the list that holds it.
qsizetype matchName(QStringView value, qsizetype p, const std::vector<QStringList>& lists, int& index)
{
    qsizetype best = 0;
    const QStringView rest = value.mid(p);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        for (const QString& name : lists[i]) {
            // A name has to be strictly longer than the best so far, so on equal length the
            // earlier list wins. In "March 5", "march" matches with 5 letters and "mar" is then
            // passed over.
            if (name.size() <= best || !rest.startsWith(name, Qt::CaseInsensitive))
                continue;
            const qsizetype end = p + name.size();
            // Only the character after the name is checked: "Mayor" is not May, while "Mar5" is
            // March. A name ending in a dot, such as "a.m.", may be followed by a letter.
            if (end < value.size() && value[end].isLetter() && name.back().isLetter())
                continue;  // part of a longer word
            best = name.size();
            index = int(i);
        }
    }
    return best;
}

// U+2212 is the typographic minus sign, which some texts use in place of the hyphen.
bool isMinus(QChar c) { return c == u'-' || c == QChar(0x2212); }

// Whether a zone offset (blanks allowed before it) starts at p: Z, or a sign.
bool startsOffset(QStringView value, qsizetype p)
{
    // p is a copy, so this only looks ahead; the caller still has to consume the blanks and the
    // offset.
    while (p < value.size() && value[p].isSpace())
        ++p;
    return p < value.size() && (value[p] == u'Z' || value[p] == u'z' || value[p] == u'+' || isMinus(value[p]));
}

// Two-digit years as spreadsheets read them: 00-29 are 2000-2029, 30-99 are 1930-1999. (The
// server's own reading, the year nearest to 2020, would make "6/15/50" 2050.)
int fullYear(int yy) { return yy < 30 ? 2000 + yy : 1900 + yy; }

}  // namespace

// ---------------------------------------------------------------------------------------

TDateWords::TDateWords() : TDateWords(LocaleSettings::enUS()) {}

// Each list gathers every spelling of one month, weekday or day half, English first and then the
// locale's, so a value may use either language. The position of the list is the answer a match
// gives: Months[2] is March, Days[0] Sunday, Halves[1] the afternoon.
TDateWords::TDateWords(const LocaleSettings& locale) : Months(12), Days(7), Halves(2)
{
    for (int i = 0; i < 12; ++i) {
        addName(Months[size_t(i)], QLatin1String(kEnglishLongMonths[i]));
        addName(Months[size_t(i)], QLatin1String(kEnglishShortMonths[i]));
        // value(i) gives an empty name past the end of a shorter list, and addName drops it.
        addName(Months[size_t(i)], locale.longMonthNames.value(i));
        addName(Months[size_t(i)], locale.shortMonthNames.value(i));
    }
    // "Sept" needs its own entry: "sep" is refused there because a letter follows it, and
    // "september" is too long.
    addName(Months[8], QStringLiteral("sept"));
    for (int i = 0; i < 7; ++i) {
        addName(Days[size_t(i)], QLatin1String(kEnglishLongDays[i]));
        addName(Days[size_t(i)], QLatin1String(kEnglishShortDays[i]));
        addName(Days[size_t(i)], locale.longDayNames.value(i));
        addName(Days[size_t(i)], locale.shortDayNames.value(i));
    }
    for (const char* s : {"AM", "A.M."})
        addName(Halves[0], QLatin1String(s));
    for (const char* s : {"PM", "P.M."})
        addName(Halves[1], QLatin1String(s));
    addName(Halves[0], locale.timeAMString);
    addName(Halves[1], locale.timePMString);
}

// ---------------------------------------------------------------------------------------

TDateLayout::TDateLayout(const QString& format) : m_format(format)
{
    compile(format);
}

// Recognises the names that stand for a whole format first, then scans the rest from left to right
// into tokens, and finally derives the flags that parseFields relies on. "DD/MM/YYYY HH12:MI AM"
// becomes day, "/", month, "/", four-digit year, blank, hour, ":", minute, blank, day half.
void TDateLayout::compile(const QString& format)
{
    const QString f = format.trimmed();
    auto named = [&](const char* name) { return f.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (named("Excel Date") || named("Excel Time") || named("Excel DateTime")) {
        m_kind = named("Excel Date") ? Kind::ExcelDate : named("Excel Time") ? Kind::ExcelTime : Kind::ExcelDateTime;
        // For serial layouts these flags say what the format can hold; parseSerial decides from
        // the number itself what a given value holds. No tokens are made.
        m_hasDate = m_kind != Kind::ExcelTime;
        m_hasTime = m_kind != Kind::ExcelDate;
        return;
    }
    if (named("ISODate")) {
        m_kind = Kind::IsoDate;
        m_hasDate = m_hasTime = true;
        // The quoted T becomes a literal, the run of nine f a fraction of up to nine digits, and
        // TZR an offset. parseIsoDate tries the layouts in this order.
        for (const char* iso : {"yyyy-mm-dd\"T\"hh24:mi:ss.fffffffffTZR", "yyyy-mm-dd\"T\"hh24:mi:ssTZR",
                                "yyyy-mm-dd\"T\"hh24:miTZR", "yyyy-mm-dd"})
            m_iso.emplace_back(QString::fromLatin1(iso));
        return;
    }

    const qsizetype n = f.size();
    qsizetype i = 0;
    // Keywords are compared without regard to case, so "mi" and "MI" mean the same. Month and
    // minute differ only by their second letter.
    auto at = [&](const char* keyword) {
        const QLatin1String k(keyword);
        return QStringView(f).mid(i).startsWith(k, Qt::CaseInsensitive);
    };
    // width is the largest number of digits the token takes; fixed means it must get all of them,
    // otherwise one digit is enough.
    auto push = [&](Tok kind, int width = 2, bool fixed = false) {
        Token t;
        t.kind = kind;
        t.width = width;
        t.fixed = fixed;
        m_tokens.push_back(t);
    };
    auto literal = [&](QChar c) {
        Token t;
        t.kind = Tok::Literal;
        t.ch = c;
        m_tokens.push_back(t);
    };
    // Looks only at the token directly before, so a Z after any separator or quoted text stays a
    // literal.
    auto afterTime = [&] {
        if (m_tokens.empty())
            return false;
        const Tok k = m_tokens.back().kind;
        return k == Tok::Second || k == Tok::Fraction || k == Tok::Minute;
    };
    // The order of the tests matters, since the first keyword that fits is taken: HH24 and HH12
    // before HH, MONTH before MON, YYYY before YY, DDD before DD, TZR, TZH and TZM before TZ. A
    // longer keyword placed after its own beginning would never be reached.
    while (i < n) {
        const QChar c = f[i];
        if (c == u'"') {  // quoted text
            // Quoted characters are never read as keywords. A quote that is not closed runs to the
            // end of the format; i then passes n and the loop stops.
            for (++i; i < n && f[i] != u'"'; ++i) {
                // A backslash makes the next character literal, which is how a quote mark can
                // stand inside quoted text.
                if (f[i] == u'\\' && i + 1 < n)
                    ++i;
                if (f[i].isSpace()) {
                    if (m_tokens.empty() || m_tokens.back().kind != Tok::Blank)
                        push(Tok::Blank);
                } else {
                    literal(f[i]);
                }
            }
            ++i;
            continue;
        }
        if (c.isSpace()) {
            // A run of blanks becomes a single token, also next to blanks inside quotes, because
            // one blank token already accepts any number of blanks in the value.
            while (i < n && f[i].isSpace())
                ++i;
            if (m_tokens.empty() || m_tokens.back().kind != Tok::Blank)
                push(Tok::Blank);
            continue;
        }
        // The digit is the largest number of fraction digits: FF3 takes one to three. FF without
        // such a digit falls through to the counted run of f below.
        if (at("FF") && i + 2 < n && f[i + 2] >= u'1' && f[i + 2] <= u'6') {
            push(Tok::Fraction, f[i + 2].unicode() - u'0');
            i += 3;
        } else if (at("FM") || at("FX")) {
            i += 2;  // fill mode and exact mode change nothing for a strict reading
        } else if (c == u'f' || c == u'F') {
            qsizetype run = 0;
            while (i + run < n && (f[i + run] == u'f' || f[i + run] == u'F'))
                ++run;
            // Nine is the limit because the fraction is padded to nanoseconds; further f
            // characters are consumed but add nothing.
            push(Tok::Fraction, int(std::min<qsizetype>(run, 9)));
            i += run;
        } else if (at("HH24")) {
            push(Tok::Hour24);
            i += 4;
        } else if (at("HH12")) {
            push(Tok::Hour12);
            i += 4;
        } else if (at("HH")) {
            // Both hour tokens fill the same field, and the range follows from whether the layout
            // has AM/PM. A plain HH without it therefore accepts 0 to 23.
            push(Tok::Hour12);
            i += 2;
        } else if (at("MONTH")) {
            // MONTH and MON give the same token, so either accepts a long or a short name.
            push(Tok::MonthName);
            i += 5;
        } else if (at("MON")) {
            push(Tok::MonthName);
            i += 3;
        } else if (at("MM")) {
            push(Tok::Month);
            i += 2;
        } else if (at("MI")) {
            push(Tok::Minute);
            i += 2;
        } else if (at("MS")) {
            push(Tok::Fraction, 3);
            i += 2;
        } else if (at("YYYY")) {
            // A four-digit year must have all four digits, so "23" never passes as the year 23.
            push(Tok::Year4, 4, true);
            i += 4;
        } else if (at("YY")) {
            push(Tok::Year2, 2, true);
            i += 2;
        } else if (at("DDD")) {
            push(Tok::DayOfYear, 3, true);
            i += 3;
        } else if (at("DAY")) {
            push(Tok::DayName);
            i += 3;
        } else if (at("DY")) {
            push(Tok::DayName);
            i += 2;
        } else if (at("DD")) {
            // Not fixed here, so "5/3/2023" fits DD/MM/YYYY; the pass after the loop tightens this
            // when no separator follows.
            push(Tok::Day);
            i += 2;
        } else if (at("SS")) {
            push(Tok::Second);
            i += 2;
        } else if (at("US")) {
            push(Tok::Fraction, 9);  // microseconds; longer fractions are rounded to them
            i += 2;
        } else if (at("A.M.") || at("P.M.")) {
            push(Tok::AmPm);
            i += 4;
        } else if (at("AM") || at("PM")) {
            push(Tok::AmPm);
            i += 2;
        } else if (at("TZR")) {
            push(Tok::Offset);
            i += 3;
        } else if (at("TZH")) {
            push(Tok::OffsetHour);
            i += 3;
        } else if (at("TZM")) {
            push(Tok::OffsetMinute);
            i += 3;
        } else if (at("TZ") || at("OF")) {
            push(Tok::Offset);
            i += 2;
        } else if ((c == u'Z' || c == u'z') && afterTime()) {
            push(Tok::Zulu);
            ++i;
        } else {
            // Whatever is no keyword stands for itself and has to appear in the value, letters in
            // either case.
            literal(c);
            ++i;
        }
    }
    // Numbers that follow each other straight take all their digits ("yyyymmdd", "hh24miss").
    auto isNumber = [](Tok k) {
        return k == Tok::Year4 || k == Tok::Year2 || k == Tok::Month || k == Tok::Day || k == Tok::DayOfYear ||
               k == Tok::Hour24 || k == Tok::Hour12 || k == Tok::Minute || k == Tok::Second;
    };
    // Without separators the digit counts are the only boundary: under "yyyymmdd", "2023115" could
    // be 15 January or 5 November, so both numbers of each adjacent pair become fixed. A fraction
    // fixes the number before it but keeps its own length free.
    for (std::size_t t = 0; t + 1 < m_tokens.size(); ++t) {
        if (isNumber(m_tokens[t].kind) && (isNumber(m_tokens[t + 1].kind) || m_tokens[t + 1].kind == Tok::Fraction))
            m_tokens[t].fixed = true;
        if (isNumber(m_tokens[t].kind) && isNumber(m_tokens[t + 1].kind))
            m_tokens[t + 1].fixed = true;
    }
    for (const Token& t : m_tokens) {
        switch (t.kind) {
        case Tok::Year4:
        case Tok::Year2:
            m_hasYear = m_hasDate = true;
            break;
        case Tok::Month:
        case Tok::MonthName:
            m_hasMonth = m_hasDate = true;
            break;
        case Tok::Day:
            m_hasDate = true;
            break;
        case Tok::DayOfYear:
            // A day of the year determines the month too, so no separate month token is required.
            m_hasMonth = m_hasDate = true;
            break;
        case Tok::Hour24:
        case Tok::Hour12:
        case Tok::Minute:
        case Tok::Second:
        case Tok::Fraction:
            m_hasTime = true;
            break;
        case Tok::AmPm:
            m_hasAmPm = true;
            break;
        default:
            break;
        }
    }
    // Must come last, since it reads the finished tokens and m_hasAmPm.
    m_isoClock = isoClock();
}

// The answer loosens two limits in parseFields: hour 24 and second 60 are accepted only when this
// is true. "yyyy-mm-dd hh24:mi:ss" qualifies; "dd/mm/yyyy hh24:mi:ss" does not, since it doesn't
// start with the year.
bool TDateLayout::isoClock() const
{
    // The year, then the month and the day or the day of the year, each "-" or nothing apart,
    // then T or a blank and a 24-hour clock.
    const std::size_t n = m_tokens.size();
    std::size_t t = 0;
    auto is = [&](Tok kind) { return t < n && m_tokens[t].kind == kind; };
    auto dash = [&] {
        if (is(Tok::Literal) && m_tokens[t].ch == u'-')
            ++t;
    };
    if (m_hasAmPm || !is(Tok::Year4))
        return false;
    ++t;
    dash();
    if (is(Tok::DayOfYear)) {
        ++t;
    } else {
        if (!is(Tok::Month))
            return false;
        ++t;
        dash();
        if (!is(Tok::Day))
            return false;
        ++t;
    }
    if (is(Tok::Blank) || (is(Tok::Literal) && sameLetter(m_tokens[t].ch, u'T')))
        ++t;
    else
        return false;
    return is(Tok::Hour24);
}

// Lets parseFields jump over seconds and fraction that a value leaves out before its zone offset.
// Returns the position of the offset token, or 0 for none, which is unambiguous because a found
// token always lies after position 0. In "hh24:mi:ssTZR" the second ":" is token 3 and the answer
// for it is 5.
std::size_t TDateLayout::offsetAfterTime(std::size_t from) const
{
    // Only right after the minutes or the seconds, and only separators, seconds and a
    // fraction up to the offset.
    if (from == 0 || (m_tokens[from - 1].kind != Tok::Minute && m_tokens[from - 1].kind != Tok::Second))
        return 0;
    for (std::size_t t = from; t < m_tokens.size(); ++t) {
        switch (m_tokens[t].kind) {
        case Tok::Literal:
        case Tok::Blank:
        case Tok::Second:
        case Tok::Fraction:
            continue;
        case Tok::Offset:
        case Tok::OffsetHour:
        case Tok::Zulu:
            return t;
        default:
            return 0;
        }
    }
    return 0;
}

bool TDateLayout::Parse(QStringView value, const TDateWords& words, TDateTimeValue& out, QString* why) const
{
    // Clearing first means no earlier result survives a failure. `why` has meaning only when false
    // is returned: a success does not clear it, and an ISODate value may have failed an earlier
    // inner layout.
    out = TDateTimeValue();
    value = value.trimmed();
    switch (m_kind) {
    case Kind::Fields:
        return parseFields(value, words, out, why);
    case Kind::IsoDate:
        return parseIsoDate(value, words, out, why);
    default:
        return parseSerial(value, out, why);
    }
}

bool TDateLayout::parseFields(QStringView value, const TDateWords& words, TDateTimeValue& out, QString* why) const
{
    // An empty reason means that the text does not fit the layout's shape; a filled one names a
    // field that was read but is out of range, or a part the format lacks.
    auto fail = [&](const QString& reason = QString()) {
        if (why)
            *why = reason;
        out = TDateTimeValue();
        return false;
    };
    if (m_tokens.empty() || value.isEmpty())
        return fail();

    // -1 marks a field that was not read, so a written "00" is still caught as month 0. Minutes
    // and seconds start at 0 because leaving them out means zero.
    int year = -1, month = -1, day = -1, weekday = -1, dayOfYear = -1;
    int hour = -1, minute = 0, second = 0, half = -1;  // half: 0 before noon, 1 after
    qint64 fraction = 0;                                 // microseconds, may reach 1,000,000
    bool hasOffset = false;
    int offsetSign = 1, offsetHours = 0, offsetMinutes = 0;

    const qsizetype n = value.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && value[p].isSpace())
            ++p;
    };
    bool minuteRead = false;
    bool lastWasField = false;  // the value may not end on a separator ("07:30:00.")
    // Whether the value may end before the layout does: the date complete, and then either
    // the whole time of day left out, or what follows the minutes (seconds, a fraction, a
    // zone offset). A day-half designator is never left out.
    auto canEndAt = [&](std::size_t from) {
        const bool timeStarted = hour >= 0 || half >= 0;
        // Under "yyyy-mm-dd hh24:mi:ss", "2023-05-03" and "2023-05-03 07:30" may end early, but
        // "2023-05-03 07" may not, its minutes being missing.
        if ((timeStarted && !minuteRead) || !lastWasField)
            return false;
        for (std::size_t t = from; t < m_tokens.size(); ++t) {
            switch (m_tokens[t].kind) {
            case Tok::Year4:
            case Tok::Year2:
            case Tok::Month:
            case Tok::MonthName:
            case Tok::Day:
            case Tok::DayOfYear:
            case Tok::DayName:
            case Tok::Zulu:  // "Z" in a layout is written text, not an offset that may be absent
                return false;
            case Tok::Hour24:
            case Tok::Hour12:
            case Tok::Minute:
            case Tok::AmPm:
                if (timeStarted)
                    return false;
                break;
            default:
                break;
            }
        }
        return true;
    };
    // Takes digits up to the width and leaves the rest in place, so a digit too many makes the
    // next token or the final end check fail. The field is written only on success.
    auto readNumber = [&](const Token& k, int& result) {
        const int least = k.fixed ? k.width : 1;
        int count = 0;
        int v = 0;
        while (count < k.width && p < n && isDigit(value[p])) {
            v = v * 10 + (value[p].unicode() - u'0');
            ++p;
            ++count;
        }
        if (count < least)
            return false;
        result = v;
        return true;
    };

    bool timeLeftOut = false;
    for (std::size_t t = 0; t < m_tokens.size(); ++t) {
        // Tested before each token, while lastWasField still describes the previous one. With no
        // hour read, the whole time of day is missing, and the result will have no time rather
        // than midnight.
        if (p == n && t > 0 && canEndAt(t)) {
            timeLeftOut = hour < 0;
            break;
        }
        const Token& k = m_tokens[t];
        lastWasField = k.kind != Tok::Literal && k.kind != Tok::Blank;
        switch (k.kind) {
        case Tok::Literal:
            if (p < n && sameLetter(value[p], k.ch)) {
                ++p;
                break;
            }
            if (const std::size_t offset = offsetAfterTime(t); offset > 0 && minuteRead && startsOffset(value, p)) {
                // The loop's own increment then lands on the offset token. "07:30+02:00" under
                // "hh24:mi:ssTZR" finds "+" where the second ":" should be and goes on at the
                // offset.
                t = offset - 1;  // the seconds or the fraction left out before the zone offset
                break;
            }
            return fail();
        case Tok::Blank: {
            const qsizetype from = p;
            skipBlanks();
            // The blank may be missing before AM/PM or an offset, so "7:30PM" fits "HH12:MI AM".
            // Elsewhere at least one blank is needed.
            const bool optional = t + 1 < m_tokens.size() &&
                                  (m_tokens[t + 1].kind == Tok::AmPm || m_tokens[t + 1].kind == Tok::Offset ||
                                   m_tokens[t + 1].kind == Tok::OffsetHour);
            if (p == from && !optional)
                return fail();
            break;
        }
        case Tok::Year4:
        case Tok::Year2: {
            int v = 0;
            if (!readNumber(k, v))
                return fail();
            year = k.kind == Tok::Year2 ? fullYear(v) : v;
            break;
        }
        case Tok::Second:
            if (const std::size_t offset = offsetAfterTime(t);
                offset > 0 && minuteRead && (p >= n || !isDigit(value[p])) && startsOffset(value, p)) {
                t = offset - 1;  // the seconds left out before the zone offset ("T0730Z")
                break;
            }
            [[fallthrough]];
        case Tok::Month:
        case Tok::Day:
        case Tok::DayOfYear:
        case Tok::Hour24:
        case Tok::Hour12:
        case Tok::Minute: {
            // The reference lets one piece of code fill every plain number field; both hour kinds
            // share `hour`.
            int& field = k.kind == Tok::Month ? month
                         : k.kind == Tok::Day ? day
                         : k.kind == Tok::DayOfYear ? dayOfYear
                         : k.kind == Tok::Minute ? minute
                         : k.kind == Tok::Second ? second
                                                 : hour;
            if (!readNumber(k, field))
                return fail();
            minuteRead = minuteRead || k.kind == Tok::Minute;
            break;
        }
        case Tok::Fraction: {
            int count = 0;
            qint64 nanos = 0;
            while (count < k.width && p < n && isDigit(value[p])) {
                nanos = nanos * 10 + (value[p].unicode() - u'0');
                ++p;
                ++count;
            }
            if (count == 0)
                return fail();
            // Pads to nanoseconds: ".5" is read as 5, becomes 500,000,000 and then 500,000 µs.
            for (int d = count; d < 9; ++d)
                nanos *= 10;
            fraction = roundedMicros(nanos);
            break;
        }
        case Tok::MonthName: {
            int index = -1;
            const qsizetype len = matchName(value, p, words.Months, index);
            if (len == 0)
                return fail();
            month = index + 1;
            p += len;
            break;
        }
        case Tok::DayName: {
            int index = -1;
            const qsizetype len = matchName(value, p, words.Days, index);
            if (len == 0)
                return fail();
            // Only remembered here; it can be compared with the date once year, month and day are
            // all known.
            weekday = index;
            p += len;
            break;
        }
        case Tok::AmPm: {
            skipBlanks();
            int index = -1;
            const qsizetype len = matchName(value, p, words.Halves, index);
            if (len == 0)
                return fail();
            half = index;
            p += len;
            break;
        }
        case Tok::Zulu:
            if (p >= n || (value[p] != u'Z' && value[p] != u'z'))
                return fail();
            ++p;
            // Sign, hours and minutes keep their starting values, which gives offset zero.
            hasOffset = true;
            break;
        case Tok::Offset:
        case Tok::OffsetHour: {
            skipBlanks();
            if (k.kind == Tok::Offset && p < n && (value[p] == u'Z' || value[p] == u'z')) {
                ++p;
                hasOffset = true;
                break;
            }
            if (p >= n || !(value[p] == u'+' || isMinus(value[p])))
                return fail();
            offsetSign = value[p] == u'+' ? 1 : -1;
            ++p;
            // The digits are counted before any is read, because their number decides the split:
            // one or two are hours, three or four are hours followed by two minute digits, so
            // "+530" and "+0530" both mean 5:30.
            qsizetype digits = 0;
            while (p + digits < n && isDigit(value[p + digits]))
                ++digits;
            auto number = [&](qsizetype from, qsizetype count) {
                int v = 0;
                for (qsizetype d = 0; d < count; ++d)
                    v = v * 10 + (value[from + d].unicode() - u'0');
                return v;
            };
            // With TZH the minutes belong to a separate TZM token, so more than two digits here
            // are refused.
            if (k.kind == Tok::OffsetHour) {
                if (digits < 1 || digits > 2)
                    return fail();
                offsetHours = number(p, digits);
                p += digits;
            } else if (digits == 1 || digits == 2) {
                offsetHours = number(p, digits);
                p += digits;
                if (p < n && value[p] == u':') {
                    // After the colon exactly two digits must follow: "+05:3" and "+05:300" both
                    // fail.
                    if (p + 3 > n || !isDigit(value[p + 1]) || !isDigit(value[p + 2]) || (p + 3 < n && isDigit(value[p + 3])))
                        return fail();
                    offsetMinutes = number(p + 1, 2);
                    p += 3;
                }
            } else if (digits == 3 || digits == 4) {
                offsetHours = number(p, digits - 2);
                offsetMinutes = number(p + digits - 2, 2);
                p += digits;
            } else {
                return fail();
            }
            hasOffset = true;
            break;
        }
        case Tok::OffsetMinute: {
            int count = 0;
            int v = 0;
            while (count < 2 && p < n && isDigit(value[p])) {
                v = v * 10 + (value[p].unicode() - u'0');
                ++p;
                ++count;
            }
            if (count != 2)
                return fail();
            // The minutes carry no sign of their own; the one read with the hours applies to both.
            offsetMinutes = v;
            hasOffset = true;
            break;
        }
        }
    }
    // Text left over means the layout does not describe the value, such as a time after a
    // date-only layout.
    if (p != n)
        return fail();

    if (m_hasDate) {
        if (!m_hasYear)
            return fail(QStringLiteral("the format has no year"));
        if (!m_hasMonth)
            return fail(QStringLiteral("the format has no month"));
        // Counts on from 1 January: day 60 is 29 February in 2024 and 1 March in 2023. The year is
        // checked first because the leap-year test and the day count depend on it.
        if (dayOfYear >= 0) {
            if (year < 1 || year > 9999)
                return fail(QStringLiteral("year %1 is out of range").arg(year));
            const bool leap = TDateTimeValue::IsValidCivil(year, 2, 29);
            if (dayOfYear < 1 || dayOfYear > (leap ? 366 : 365))
                return fail(QStringLiteral("%1 has no day %2").arg(year).arg(dayOfYear));
            TDateTimeValue::CivilFromDays(TDateTimeValue::DaysFromCivil(year, 1, 1) + dayOfYear - 1, year, month, day);
        }
        if (day < 0)
            day = 1;  // a month of a year ("yyyymm") is its first day
        // Has to precede the calendar check, whose message uses month - 1 as an index into
        // kMonthTitles.
        if (month < 1 || month > 12)
            return fail(QStringLiteral("month %1 is out of range").arg(month));
        if (year < 1 || year > 9999)
            return fail(QStringLiteral("year %1 is out of range").arg(year));
        if (!TDateTimeValue::IsValidCivil(year, month, day))
            return fail(QStringLiteral("%1 %2 has no day %3").arg(QLatin1String(kMonthTitles[month - 1])).arg(year).arg(day));
        out.Days = TDateTimeValue::DaysFromCivil(year, month, day);
        out.HasDate = true;
        if (weekday >= 0) {
            // The remainder is negative for dates before 1970, and adding 7 corrects that: day 0
            // gives 4, Thursday, and day -1 gives 3, Wednesday.
            const int actual = int(((out.Days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
            if (actual != weekday)
                return fail(QStringLiteral("%1-%2-%3 is a %4, not a %5")
                                .arg(year, 4, 10, QLatin1Char('0'))
                                .arg(month, 2, 10, QLatin1Char('0'))
                                .arg(day, 2, 10, QLatin1Char('0'))
                                .arg(QLatin1String(kDayTitles[actual]), QLatin1String(kDayTitles[weekday])));
        }
    }
    if (m_hasTime && !timeLeftOut) {
        if (hour < 0)
            hour = 0;
        if (m_hasAmPm) {
            if (half < 0)
                half = 0;
            if (hour < 1 || hour > 12)
                return fail(QStringLiteral("hour %1 is out of range for AM/PM").arg(hour));
            // The remainder turns 12 into 0 before the afternoon's 12 hours are added: 12 AM is 0,
            // 12 PM is 12, 7 PM is 19.
            hour = hour % 12 + (half == 1 ? 12 : 0);
        } else if (hour > 23 && !(m_isoClock && hour == 24)) {
            return fail(QStringLiteral("hour %1 is out of range").arg(hour));
        }
        if (minute > 59)
            return fail(QStringLiteral("minute %1 is out of range").arg(minute));
        if (second > 59 && !(m_isoClock && second == 60))
            return fail(QStringLiteral("second %1 is out of range").arg(second));
        // An ISO 8601 time stamp may end its day at 24:00:00 and name a leap second as :60 (the
        // next minute's instant), on the date as written, up to 24:00:00 and not past it. A
        // fraction that rounds up to midnight ends the day so too (23:59:59.9999999 is
        // 24:00:00 of the date as written), as the server takes it.
        const qint64 micros = ((qint64(hour) * 60 + minute) * 60 + second) * 1000000 + fraction;
        // Exactly the end of the day passes, one microsecond more does not: 23:59:60 and 24:00:00
        // are accepted under an ISO layout, 24:00:01 is refused.
        if (micros > TDateTimeValue::MicrosPerDay)
            return fail(QStringLiteral("the time passes 24:00:00, the end of the day"));
        out.Micros = micros;
        out.HasTime = true;
    }
    if (hasOffset) {
        if (offsetHours > 15 || offsetMinutes > 59)
            return fail(QStringLiteral("the zone offset is out of range"));
        // The offset is stored beside the date and time, which stay as written and are not
        // shifted. The sign covers hours and minutes together: "-05:30" is -19,800 seconds.
        out.HasOffset = true;
        out.OffsetSeconds = offsetSign * (offsetHours * 3600 + offsetMinutes * 60);
    }
    // A layout of nothing but literals or an offset can match its text and still hold no date or
    // time.
    if (!out.HasDate && !out.HasTime)
        return fail();
    return true;
}

// Checks the characters itself before converting, so signs, exponents and thousands separators
// never reach the number reader. The layout kind then decides which half of the result is kept.
bool TDateLayout::parseSerial(QStringView value, TDateTimeValue& out, QString* why) const
{
    auto fail = [&](const QString& reason = QString()) {
        if (why)
            *why = reason;
        out = TDateTimeValue();
        return false;
    };
    // Digits, and optionally a decimal point or comma and more digits.
    constexpr qsizetype MaxLength = 40;
    // The limit also guards the fixed buffer below, which is filled without further bounds checks.
    if (value.isEmpty() || value.size() > MaxLength)
        return fail();
    char buf[MaxLength];
    bool point = false;
    bool fraction = false;
    int digits = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (isDigit(c)) {
            buf[i] = char(c.unicode());
            ++digits;
            // Only a non-zero digit after the point counts as a time of day: "45000.0" is a plain
            // date, "45000.5" is not.
            if (point && c != u'0')
                fraction = true;
        } else if ((c == u'.' || c == u',') && !point) {
            // from_chars knows only the point, whatever the locale, so a comma is rewritten. A
            // second separator fails, which refuses "1,234.5".
            buf[i] = '.';
            point = true;
        } else {
            return fail();
        }
    }
    if (digits == 0)
        return fail();
    double serial = 0;
    const auto [end, ec] = std::from_chars(buf, buf + value.size(), serial, std::chars_format::fixed);
    if (ec != std::errc() || end != buf + value.size())
        return fail();
    if (!TDateTimeValue::FromSerial(serial, false, out))
        return fail(QStringLiteral("the serial number is out of the range of dates"));
    switch (m_kind) {
    // Returns before the missing-day checks below, because a time needs no valid day: 0.75 and
    // 45000.75 both mean 18:00.
    case Kind::ExcelTime:
        out.HasDate = false;
        out.Days = 0;
        return true;
    case Kind::ExcelDate:
        // A date layout still keeps the time when the serial has a fraction, so nothing the cell
        // holds is lost.
        if (!fraction) {
            out.HasTime = false;
            out.Micros = 0;
        }
        break;
    default:
        break;
    }
    // Without a date, a serial of 1 or more can only be the nonexistent day. Below 1 it is a plain
    // time, which a date-and-time layout accepts and a date layout refuses just after.
    if (!out.HasDate && serial >= 1)
        return fail(QStringLiteral("day 60 of the 1900 date system is 1900-02-29, which does not exist"));
    if (!out.HasDate && m_kind == Kind::ExcelDate)
        return fail(QStringLiteral("day 0 is no date"));
    return true;
}

bool TDateLayout::parseIsoDate(QStringView value, const TDateWords& words, TDateTimeValue& out, QString* why) const
{
    static const QLatin1String open("ISODate(\"");
    static const QLatin1String close("\")");
    // The length test stops the opening and closing marks from sharing one quote: ISODate(") has
    // 10 characters and passes both comparisons, but the marks need 11 and the inner length would
    // be -1.
    if (!value.startsWith(open, Qt::CaseInsensitive) || !value.endsWith(close) || value.size() < open.size() + close.size()) {
        if (why)
            why->clear();
        return false;
    }
    const QStringView inner = value.mid(open.size(), value.size() - open.size() - close.size());
    // The first layout that fits wins. When none does, `why` holds what the last one, the plain
    // date, wrote.
    for (const TDateLayout& iso : m_iso)
        if (iso.Parse(inner, words, out, why))
            return true;
    return false;
}
