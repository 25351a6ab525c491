/*
 * Reads date texts of many layouts into values or database text, and picks one format for a column
 * of samples. Detector names become the user's format names through TranslateFormat, and
 * DetectorNameOf leads back. A value is read by the layout of the given format or, for the
 * automatic formats, by the first detector entry whose layout parses it. ConvertValue and its
 * helper steps share CurrentValue and CurrentFormat, so their order matters. The format tables are
 * built at first use.
 */
#include "foundation/UDateFormatParser.h"

#include "platform/Exceptions.h"

#include <charconv>
#include <cmath>

namespace {

const QStringList kEnglishMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                    "jul", "aug", "sep", "oct", "nov", "dec"};
const QStringList kEnglishDays = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

bool isLetter(QChar c) { return c.isLetter(); }

// Replaces the first occurrence of `what` standing as a whole word (not inside letters).
bool replaceFirstWord(QString& text, const QString& what, const QString& by)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype i = text.indexOf(what, from);
        if (i < 0)
            return false;
        const qsizetype end = i + what.size();
        const bool startOk = i == 0 || !isLetter(text[i - 1]);
        // The letter after the word matters only if the word itself ends in a letter. "Mi" is
        // refused in "Mittwoch", but a name such as "Mi." ends at its own dot and may be followed
        // directly by a letter. `what` must not be empty, because back() needs a character.
        const bool endOk = end >= text.size() || !isLetter(text[end]) || !isLetter(what.back());
        if (startOk && endOk) {
            text.replace(i, what.size(), by);
            return true;
        }
        // Moves on by one character, not by the word's length, so an overlapping occurrence is not
        // missed.
        from = i + 1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------

TDateLocaleTranslator::TDateLocaleTranslator() : TDateLocaleTranslator(LocaleSettings::current()) {}

// Pads the local names with empty texts to exactly 12 months and 7 days. The translating loops
// index these lists without a range check and skip the empty entries.
TDateLocaleTranslator::TDateLocaleTranslator(const LocaleSettings& locale)
{
    AmPm = {locale.timeAMString, locale.timePMString};
    EnglishMonths = kEnglishMonths;
    EnglishDays = kEnglishDays;
    for (int i = 0; i < 12; ++i)
        LocalMonths << (i < locale.shortMonthNames.size() ? locale.shortMonthNames[i] : QString());
    for (int i = 0; i < 7; ++i)
        LocalDays << (i < locale.shortDayNames.size() ? locale.shortDayNames[i] : QString());
    // A missing local name does not count as a difference; one name that differs beyond case is
    // enough to switch day translation on.
    m_daysAreEnglish = true;
    for (int i = 0; i < 7; ++i)
        if (LocalDays[i].compare(EnglishDays[i], Qt::CaseInsensitive) != 0 && !LocalDays[i].isEmpty())
            m_daysAreEnglish = false;
}

// The empty check is needed because contains() finds an empty text in every value. The comparison
// is case-sensitive.
bool TDateLocaleTranslator::HasLocalAmPm(const QString& value) const
{
    for (const QString& d : AmPm)
        if (!d.isEmpty() && value.contains(d))
            return true;
    return false;
}

QString TDateLocaleTranslator::TranslateAmPm(const QString& value) const
{
    QString out = value;
    static const QString english[2] = {QStringLiteral("AM"), QStringLiteral("PM")};
    for (int i = 0; i < 2; ++i) {
        if (AmPm[i].isEmpty())
            continue;
        const qsizetype at = out.indexOf(AmPm[i]);
        if (at >= 0)
            out.replace(at, AmPm[i].size(), english[i]);
    }
    return out;
}

bool TDateLocaleTranslator::HasLocalMonthName(const QString& value) const
{
    for (const QString& m : LocalMonths)
        if (!m.isEmpty() && value.contains(m))
            return true;
    return false;
}

// Replaces in place, case-sensitively: with the local name "Mär", "15 Mär 2023" becomes "15 mar
// 2023".
QString TDateLocaleTranslator::TranslateMonthNames(const QString& value) const
{
    QString out = value;
    for (int i = 0; i < 12; ++i) {
        const QString& local = LocalMonths[i];
        if (local.isEmpty())
            continue;
        const qsizetype at = out.indexOf(local);
        if (at >= 0)
            out.replace(at, local.size(), EnglishMonths[i]);
    }
    return out;
}

// Unlike months, days are replaced only as whole words. With "Mi" at position 3, "Mi, 15.03.2023"
// becomes "wed, 15.03.2023".
QString TDateLocaleTranslator::TranslateDayNames(const QString& value) const
{
    if (m_daysAreEnglish)
        return value;
    QString out = value;
    for (int i = 0; i < 7; ++i)
        if (!LocalDays[i].isEmpty() && replaceFirstWord(out, LocalDays[i], EnglishDays[i]))
            break;  // a value names one day
    return out;
}

// ---------------------------------------------------------------------------------------

TDateFormatParser::TDateFormatParser()
    : m_detector(std::make_unique<TDateFormatDetector>()),
      m_translator(std::make_unique<TDateLocaleTranslator>()),
      m_words(std::make_unique<TDateWords>(LocaleSettings::current()))
{
}

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::ensureFormats()
{
    if (m_formatsReady)
        return;
    // Set before the work starts, so a call that comes back here during the build returns at once
    // instead of recursing.
    m_formatsReady = true;
    for (const TDateFormatEntry& e : m_detector->Formats()) {
        const QString translated = TranslateFormat(e.Name);
        const QString key = translated.toLower();
        if (!m_translatedToDetector.contains(key))
            m_translatedNames << translated;
        // One number per detector entry, in detector order; entries with the same translated name
        // share a number, which lets CommonLayout treat them as one.
        m_translatedIndexOfEntry.push_back(int(m_translatedNames.indexOf(translated, 0)));
        // A translated name that occurs again keeps its place and takes the later name.
        m_translatedToDetector.insert(key, e.Name);
    }
    InitNativeFormats();
    // The two automatic choices come first, so positions here are two higher than in
    // m_translatedNames, the list CommonLayout's result refers to.
    m_formatList = QStringList{autoDetect(), detectPerRecord()} + m_translatedNames;
    m_defaultFormat = TranslateFormat(QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
}

const QStringList& TDateFormatParser::FormatList()
{
    ensureFormats();
    return m_formatList;
}

QString TDateFormatParser::DefaultFormat()
{
    ensureFormats();
    return m_defaultFormat;
}

// The lookup ignores case, and a format that is not in the table stands for itself. The answers
// for up to 16 formats are remembered by exact spelling, the oldest being dropped first.
QString TDateFormatParser::DetectorNameOf(const QString& format)
{
    ensureFormats();
    for (const RecentFormat& recent : m_recentFormats)
        if (recent.format.size() == format.size() && recent.format == format)
            return recent.detectorName;
    const auto it = m_translatedToDetector.constFind(format.toLower());
    if (m_recentFormats.size() >= 16)
        m_recentFormats.erase(m_recentFormats.begin());
    m_recentFormats.push_back({format, it == m_translatedToDetector.constEnd() ? format : *it});
    return m_recentFormats.back().detectorName;
}

QString TDateFormatParser::RawDetect(const QString& value)
{
    ClearLocaleFormatCache();
    return m_detector->Detect(value);
}

void TDateFormatParser::ClearLocaleFormatCache()
{
    MonthNameFormats.clear();
    AmPmFormats.clear();
}

// An undetected value gets the default format, so the caller cannot tell this from a real
// detection of that format.
QString TDateFormatParser::DetectFormat(const QString& value)
{
    const QString translated = TranslateFormat(RawDetect(value));
    if (translated.toUpper() == cannotDetectUpper())
        return DefaultFormat();
    return translated;
}

namespace {

// Values the writers store as NULL in a date field: no sample of a layout.
bool isNullSample(const QString& value)
{
    static const char* const kNullDates[] = {"null", "(null)", "0000-00-00 00:00:00.0", "00-00-0000", "1899-12-30",
                                             "1899-12-30 00:00:00"};
    // "N/A" counts in either case; the listed texts must match exactly.
    if (value.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0)
        return true;
    for (const char* n : kNullDates)
        if (value == QLatin1String(n))
            return true;
    return false;
}

}  // namespace

bool TDateFormatParser::IsPerValueFormat(const QString& format)
{
    const QString f = format.trimmed();
    return f.isEmpty() || f.compare(autoDetect(), Qt::CaseInsensitive) == 0 ||
           f.compare(detectPerRecord(), Qt::CaseInsensitive) == 0;
}

const TDateLayout& TDateFormatParser::TableLayout(std::size_t i)
{
    if (m_tableLayouts.size() != m_detector->Formats().size())
        m_tableLayouts.resize(m_detector->Formats().size());
    // Layouts are built when first needed and stay at their address, since the list holds
    // pointers.
    if (!m_tableLayouts[i])
        m_tableLayouts[i] = std::make_unique<TDateLayout>(m_detector->Formats()[i].Name);
    return *m_tableLayouts[i];
}

// Keeps the 16 latest layouts built. The reference lasts only until its layout is dropped by a
// later call, so use it at once.
const TDateLayout& TDateFormatParser::LayoutOf(const QString& format)
{
    for (const auto& layout : m_recentLayouts)
        if (layout->Format().size() == format.size() && layout->Format() == format)
            return *layout;
    if (m_recentLayouts.size() >= 16)
        m_recentLayouts.erase(m_recentLayouts.begin());
    m_recentLayouts.push_back(std::make_unique<TDateLayout>(format));
    return *m_recentLayouts.back();
}

// A matching pattern only nominates an entry; its layout must also parse the value. If it refuses,
// the search resumes at the next entry.
int TDateFormatParser::DetectLayout(const QString& value, TDateTimeValue& out)
{
    for (int i = m_detector->DetectIndex(value); i >= 0; i = m_detector->DetectIndex(value, i + 1))
        if (TableLayout(std::size_t(i)).Parse(value, *m_words, out))
            return i;
    // Clears whatever a refused parse may have left in out.
    out = TDateTimeValue();
    return -1;
}

// Narrows the set of formats row by row until one fits all samples. For 01/02/2020 both mm/dd/yyyy
// and dd/mm/yyyy can remain; a following 13/02/2020 strikes out the month-first one. Returns a
// position in m_translatedNames, or -1.
int TDateFormatParser::CommonLayout(const TSampleRows& rows, int column, bool skipNullTexts)
{
    ensureFormats();
    // Entries that share a translated name ("YYYY-MM-DD HH24:MI:SS.MS" stands for one to three
    // fraction digits) are one layout for the user: a value fits it when it fits any of them.
    const std::size_t entries = m_detector->Formats().size();
    std::vector<char> candidates;
    std::vector<char> fits;
    std::vector<char> matches;
    TDateTimeValue scratch;
    for (const QStringList& row : rows) {
        // A row shorter than the column holds no value there.
        const QString value = column < row.size() ? row[column].trimmed() : QString();
        if (value.isEmpty() || (skipNullTexts && isNullSample(value)))
            continue;
        // Filled at the first usable value, so an empty list means none was seen, and a column of
        // blanks ends in -1.
        if (candidates.empty())
            candidates.assign(std::size_t(m_translatedNames.size()), 1);
        m_detector->MatchAll(value, matches);
        fits.assign(candidates.size(), 0);
        for (std::size_t i = 0; i < entries; ++i) {
            const std::size_t t = std::size_t(m_translatedIndexOfEntry[i]);
            // The cheap tests come first, so a value is parsed only where a pattern matched and
            // the format is still open.
            if (candidates[t] && !fits[t] && matches[i] && TableLayout(i).Parse(value, *m_words, scratch))
                fits[t] = 1;
        }
        bool any = false;
        for (std::size_t t = 0; t < candidates.size(); ++t) {
            candidates[t] = candidates[t] && fits[t];
            any = any || candidates[t];
        }
        if (!any)
            return -1;
    }
    // When several formats remain, the earliest in table order wins.
    for (std::size_t t = 0; t < candidates.size(); ++t)
        if (candidates[t])
            return int(t);
    return -1;
}

// Without a first row that reaches the column, the answer is the default format. If no layout is
// common, or the samples are all blank or null texts, it is the per-record choice.
QString TDateFormatParser::DetectColumnFormat(const TSampleRows& rows, int column)
{
    if (rows.isEmpty() || column < 0 || rows.first().size() < column + 1)
        return DefaultFormat();
    const int i = CommonLayout(rows, column, true);
    return i < 0 ? detectPerRecord() : m_translatedNames.at(i);
}

// Null texts count as values here, so a single "N/A" is enough for "cannot detect".
QString TDateFormatParser::DetectColumnFormatStrict(const TSampleRows& rows, int column)
{
    if (rows.isEmpty() || column < 0 || rows.first().size() < column + 1)
        return cannotDetectUpper();
    const int i = CommonLayout(rows, column, false);
    return i < 0 ? cannotDetectUpper() : m_translatedNames.at(i);
}

// On false, an empty `why` means the value was blank and a filled one that it could not be read.
// ParseDateTime depends on this difference to choose between returning false and raising the
// error.
bool TDateFormatParser::TryParseDateTime(const QString& value, const QString& format, TDateTimeValue& out, QString* why)
{
    out = TDateTimeValue();
    if (why)
        why->clear();
    const QStringView text = QStringView(value).trimmed();
    if (text.isEmpty())
        return false;
    if (IsPerValueFormat(format)) {
        if (DetectLayout(value.trimmed(), out) >= 0)
            return true;
        if (why)
            *why = QStringLiteral("'%1' matches none of the date formats (%2)")
                       .arg(value, format.trimmed().isEmpty() ? detectPerRecord() : format.trimmed());
        return false;
    }
    QString reason;
    if (LayoutOf(format).Parse(text, *m_words, out, why ? &reason : nullptr))
        return true;
    if (why) {
        *why = QStringLiteral("'%1' does not match the date format %2").arg(value, format.trimmed());
        if (!reason.isEmpty())
            *why += QStringLiteral(": ") + reason;
    }
    return false;
}

bool TDateFormatParser::ParseDateTime(const QString& value, const QString& format, TDateTimeValue& out)
{
    QString why;
    if (TryParseDateTime(value, format, out, &why))
        return true;
    if (why.isEmpty())
        return false;  // nothing to store
    throw EConvertError(why);
}

QString TDateFormatParser::ConvertValue(const QString& value, const QString& format)
{
    CurrentValue = value;
    // Returns before CurrentFormat is set, which therefore still holds the format of an earlier
    // value.
    if (value.isEmpty())
        return CurrentValue;
    if (format.compare(detectPerRecord(), Qt::CaseInsensitive) == 0) {
        // Each value read strictly by the first layout it fits and written as ISO 8601 text,
        // which the database reads by the column's type: no one pattern fits such a column.
        TDateTimeValue v;
        if (!ParseDateTime(value, format, v))
            return CurrentValue;  // blanks only
        CurrentFormat = format;
        CurrentValue.clear();
        v.AppendIso(CurrentValue);
        return CurrentValue;
    }
    // The user's format name must be turned back first, because the tests below compare detector
    // names.
    CurrentFormat = DetectorNameOf(format);
    if (!NativeFormats.isEmpty() && NativeFormats.contains(CurrentFormat))
        ConvertNativeValue();
    else if (CurrentFormat == QLatin1String("Excel DateTime") || CurrentFormat == QLatin1String("Excel Date")
             || CurrentFormat == QLatin1String("Excel Time"))
        ConvertExcelSerial();
    AdjustValue();
    return CurrentValue;
}

// A spreadsheet serial number: days from 1899-12-30, the fraction being the time of day.
// Either decimal separator is accepted; a fraction gives a date and time. The text for the database always uses "-", ":" and
// a blank, whatever the user's locale; a fraction of a second is dropped.
void TDateFormatParser::ConvertExcelSerial()
{
    const QString text = CurrentValue.trimmed();
    QByteArray ascii = text.toLatin1();
    bool hasFraction = false;
    for (char& c : ascii) {
        if (c == ',')
            c = '.';
        if (c == '.')
            hasFraction = true;
    }
    double serial = 0;
    const char* b = ascii.constData();
    const char* e = b + ascii.size();
    // from_chars ignores the locale, and the fixed form takes no exponent: "1e5" stops at the e,
    // ptr differs from the end and the error is raised.
    const auto [ptr, ec] = std::from_chars(b, e, serial, std::chars_format::fixed);
    if (ascii.isEmpty() || ec != std::errc() || ptr != e || !std::isfinite(serial))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(CurrentValue));
    // 0001-01-01 .. 9999-12-31 counted from 1899-12-30.
    if (serial < -693593.0 || serial >= 2958466.0)
        throw EConvertError(QStringLiteral("'%1' is not a valid date serial number").arg(CurrentValue));

    // A negative serial counts its days back from day 0 and its fraction forward from that
    // day's midnight (-1.25 is 1899-12-29 06:00), as older date types do.
    qint64 days = 0, ms = 0;
    // 45000.5 splits into day 45000, which is 2023-03-15, and 43200000 ms, which is 12:00:00.
    TDateTimeValue::SplitSerial(std::fabs(serial), 1000, days, ms);
    TDateTimeValue value;
    value.Days = TDateTimeValue::DaysFromPlainSerialDay(serial < 0 ? -days : days);
    // Integer division drops the rest: 43200999 ms gives 43200 seconds.
    value.Micros = ms / 1000 * 1000000;  // whole seconds
    // The text takes the shape of the format's database pattern: a time pattern reads no date
    // and a date pattern no bare time (PostgreSQL would read 12:00:00 as the year 12).
    const bool timeOnly = CurrentFormat == QLatin1String("Excel Time");
    value.HasDate = !timeOnly;
    // The separator decides, not the digits after it: 45000 gives a date alone, 45000.0 a date
    // with midnight.
    value.HasTime = timeOnly || hasFraction;
    CurrentValue.clear();
    value.AppendIso(CurrentValue);
}
