#include "foundation/UPostgresDateFormatParser.h"

#include "foundation/URttiUtil.h"

namespace {

void upperAscii(QString& s)
{
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
}

// The text between the first ISODate(" and the next "), markers found in any letter case;
// the text itself when it carries no such wrapper.
QString unwrapIsoDate(const QString& value)
{
    static const QString open = QStringLiteral("ISODate(\"");
    static const QString close = QStringLiteral("\")");
    const qsizetype start = value.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return value;
    const qsizetype from = start + open.size();
    const qsizetype end = value.indexOf(close, from);
    if (end < 0)
        return value;
    return value.mid(from, end - from);
}

// Names written out ("March", "September", "Wednesday", and local long month names such as
// "Oktober" once their abbreviation is English) cut to the three letters of the English
// abbreviation: PostgreSQL's MON and DY fields take abbreviations only.
void shortenNames(QString& value, const char* const* names, int count)
{
    auto isLetter = [](QChar c) { return c.isLetter(); };
    qsizetype i = 0;
    while (i < value.size()) {
        if (!isLetter(value[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < value.size() && isLetter(value[end]))
            ++end;
        if (end - i > 3) {
            const QStringView head = QStringView(value).mid(i, 3);
            for (int k = 0; k < count; ++k) {
                if (head.compare(QLatin1String(names[k]), Qt::CaseInsensitive) == 0) {
                    value.remove(i + 3, end - i - 3);
                    end = i + 3;
                    break;
                }
            }
        }
        i = end;
    }
}

void shortenMonthNames(QString& value)
{
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    shortenNames(value, kMonths, 12);
}

void shortenDayNames(QString& value)
{
    static const char* const kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    shortenNames(value, kDays, 7);
}

const bool g_registered = [] {
    TPostgresDateFormatParser::RegisterClass();
    return true;
}();

}  // namespace

void TPostgresDateFormatParser::RegisterClass()
{
    TRttiUtil::RegisterType<TPostgresDateFormatParser>(QStringLiteral("UPostgresDateFormatParser"));
}

TPostgresDateFormatParser::TPostgresDateFormatParser()
    : m_offset(std::make_unique<TPcreRegex>(QStringLiteral(R"re([+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re")))
{
}

TPostgresDateFormatParser::~TPostgresDateFormatParser() = default;

QString TPostgresDateFormatParser::TranslateFormat(const QString& detectorName)
{
    QString s = detectorName;
    // Runs of "f" (fraction digits): up to three are milliseconds, more are microseconds.
    for (int n = 12; n >= 1; --n) {
        const QString run(n, u'f');
        if (s.contains(run))
            s.replace(run, n < 4 ? QStringLiteral("MS") : QStringLiteral("US"));
    }
    s.replace(QLatin1String("TZ"), QLatin1String("tz"));
    s.replace(QLatin1String("Time"), QLatin1String("time"));
    s.replace(QLatin1String("T"), QLatin1String("\"T\""));
    upperAscii(s);
    return s;
}

QString TPostgresDateFormatParser::GetDatabaseFormat(const QString& storedFormat)
{
    // The spreadsheet serial layouts have fixed patterns; their names must not go through the
    // translation below, which would quote their letters T.
    const QString trimmed = storedFormat.trimmed();
    // Values detected one by one come as ISO 8601 text (ConvertValue): no pattern.
    if (trimmed.compare(detectPerRecord(), Qt::CaseInsensitive) == 0)
        return QString();
    if (trimmed.compare(QLatin1String("Excel DateTime"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("YYYY-MM-DD HH24:MI:SS");
    if (trimmed.compare(QLatin1String("Excel Date"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("YYYY-MM-DD");
    if (trimmed.compare(QLatin1String("Excel Time"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("HH24:MI:SS");

    QString s = storedFormat.toUpper().contains(QLatin1String("ISODATE"))
                    ? QStringLiteral("yyyy-mm-ddThh24:mi:ss.fffTZR")
                    : storedFormat;
    s = TranslateFormat(s);
    s.replace(QLatin1String("EXCEL DATETIME"), QLatin1String("YYYY-MM-DD HH24:MI:SS"));
    s.replace(QLatin1String("EXCEL DATE"), QLatin1String("YYYY-MM-DD"));
    s.replace(QLatin1String("EXCEL TIME"), QLatin1String("HH24:MI:SS"));
    if (NoTimeZone) {
        s.remove(QLatin1String(" TZR"));
        s.remove(QLatin1String("TZR"));
    } else {
        s.replace(QLatin1String("TZR"), QLatin1String("TZH:TZM"));
        // A value ending in Z is at offset zero; AdjustValue writes it as +00:00.
        if (s.endsWith(QLatin1String("SSZ")) || s.endsWith(QLatin1String("MSZ"))) {
            s.chop(1);
            s += QLatin1String("TZH:TZM");
        }
    }
    return s;
}

const TPostgresDateFormatParser::Traits& TPostgresDateFormatParser::traitsOf(const QString& detectorName)
{
    for (const auto& recent : m_recentTraits)
        if (recent.first.size() == detectorName.size() && recent.first == detectorName)
            return recent.second;
    Traits t;
    const QString upper = detectorName.toUpper();
    t.amPm = detectorName.contains(QLatin1String("AM"));
    t.monthName = upper.contains(QLatin1String("MON"));
    t.dayName = upper.startsWith(QLatin1String("DY"));
    t.isoDate = detectorName.contains(QLatin1String("ISODate"));
    t.zone = t.isoDate || detectorName.contains(QLatin1String("TZR"));
    t.zulu = t.isoDate || detectorName.endsWith(u'Z');
    t.micro = detectorName.contains(QLatin1String("ffff"));
    if (m_recentTraits.size() >= 16)
        m_recentTraits.erase(m_recentTraits.begin());
    m_recentTraits.emplace_back(detectorName, t);
    return m_recentTraits.back().second;
}

void TPostgresDateFormatParser::AdjustValue()
{
    const Traits& t = traitsOf(CurrentFormat);
    // Local day-half designators.
    if (!AmPmFormats.isEmpty() && AmPmFormats.contains(CurrentFormat)) {
        CurrentValue = Translator().TranslateAmPm(CurrentValue);
    } else if (t.amPm && Translator().HasLocalAmPm(CurrentValue)) {
        AmPmFormats.insert(CurrentFormat);
        CurrentValue = Translator().TranslateAmPm(CurrentValue);
    }
    // Local month names.
    if (!MonthNameFormats.isEmpty() && MonthNameFormats.contains(CurrentFormat)) {
        CurrentValue = Translator().TranslateMonthNames(CurrentValue);
    } else if (t.monthName && Translator().HasLocalMonthName(CurrentValue)) {
        MonthNameFormats.insert(CurrentFormat);
        CurrentValue = Translator().TranslateMonthNames(CurrentValue);
    }
    if (t.monthName)
        shortenMonthNames(CurrentValue);
    // Local day names (PostgreSQL checks a DY field against the English names).
    if (t.dayName) {
        CurrentValue = Translator().TranslateDayNames(CurrentValue);
        shortenDayNames(CurrentValue);
    }
    if (t.isoDate)
        CurrentValue = unwrapIsoDate(CurrentValue);
    if (t.zone || t.zulu)
        adjustZone(t.zone, t.zulu);
    // PostgreSQL takes at most six fraction digits.
    if (t.micro)
        cutFraction();
}

// Drops the zone offset at the end of the value, or, for a column with a time zone, writes
// it as +HH:MM so that the pattern's TZH:TZM applies it. Only a real offset counts: one with
// a sign, or one set apart by a blank; digits that run on from the time (as in
// 2020-01-05T12:34:56) are the time's own.
void TPostgresDateFormatParser::adjustZone(bool zoneFormat, bool zuluFormat)
{
    if (!NoTimeZone && zuluFormat && (CurrentValue.endsWith(u'Z') || CurrentValue.endsWith(u'z'))) {
        CurrentValue.chop(1);
        CurrentValue += QLatin1String("+00:00");
        return;
    }
    if (!zoneFormat)
        return;
    m_subject = CurrentValue.toUtf8();
    if (!m_offset->match(m_subject))
        return;
    const qsizetype start = qsizetype(m_offset->groupStart(0));
    const qsizetype end = qsizetype(m_offset->groupEnd(0));
    const char first = m_subject[start];
    const bool signedOffset = first == '+' || first == '-';
    const bool apart = start > 0 && (m_subject[start - 1] == ' ' || m_subject[start - 1] == '\t');
    if (!signedOffset && !apart)
        return;
    // The offset and what follows it (at most a line break) are ASCII, so byte counts from
    // the end are character counts.
    const qsizetype at = CurrentValue.size() - (m_subject.size() - start);
    const qsizetype length = end - start;
    if (NoTimeZone) {
        CurrentValue.remove(at, length);
        while (CurrentValue.endsWith(u' '))
            CurrentValue.chop(1);
        return;
    }
    const int hours = QByteArray(m_subject.constData() + m_offset->groupStart(1),
                                 m_offset->groupEnd(1) - m_offset->groupStart(1)).toInt();
    const int minutes = m_offset->groupStart(2) < 0
                            ? 0
                            : QByteArray(m_subject.constData() + m_offset->groupStart(2),
                                         m_offset->groupEnd(2) - m_offset->groupStart(2)).toInt();
    CurrentValue.replace(at, length,
                         QStringLiteral("%1%2:%3")
                             .arg(QChar(first == '-' ? u'-' : u'+'))
                             .arg(hours, 2, 10, QLatin1Char('0'))
                             .arg(minutes, 2, 10, QLatin1Char('0')));
}

void TPostgresDateFormatParser::cutFraction()
{
    for (qsizetype i = 0; i < CurrentValue.size(); ++i) {
        if (CurrentValue[i] != u'.')
            continue;
        qsizetype j = i + 1;
        while (j < CurrentValue.size() && CurrentValue[j].isDigit() && CurrentValue[j].unicode() < 128)
            ++j;
        if (j - i - 1 > 6) {
            CurrentValue.remove(i + 7, j - i - 7);
            return;
        }
    }
}
