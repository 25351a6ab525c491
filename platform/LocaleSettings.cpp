/*
 * Turns a QLocale into the program's own separators, patterns and names, and keeps one
 * process-wide copy of the result. fromQLocale() takes the date and time separators from Qt's
 * patterns, rewrites the pattern letters, then adds names and currency. current() builds the
 * shared copy on first use, setCurrent() overwrites it, and the scoped guard saves and restores it
 * through these two.
 */
#include "platform/LocaleSettings.h"

#include <QMutex>
#include <QMutexLocker>
#include <memory>

namespace {

QMutex g_localeMutex;
std::unique_ptr<LocaleSettings> g_locale;

QStringList names(const QLocale& locale, bool months, QLocale::FormatType type)
{
    QStringList out;
    if (months) {
        for (int m = 1; m <= 12; ++m)
            out << locale.standaloneMonthName(m, type);
    } else {
        // Sunday first, as the program's day numbering expects.
        out << locale.standaloneDayName(7, type);
        // Qt numbers the days from Monday as 1 to Sunday as 7, so 7 went in first and 1 to 6
        // follow.
        for (int d = 1; d <= 6; ++d)
            out << locale.standaloneDayName(d, type);
    }
    return out;
}

// Qt date pattern -> the program's letters; years forced to four digits.
QString convertDatePattern(QString p, bool forceFourDigitYear)
{
    QString out;
    for (int i = 0; i < p.size();) {
        QChar c = p[i];
        // Letters are handled in runs, since their number carries the meaning: "dd.MM.yy" becomes
        // "dd.mm.yyyy" when four digits are forced.
        int run = 1;
        while (i + run < p.size() && p[i + run] == c)
            ++run;
        if (c == u'\'') {  // quoted literal in Qt patterns
            // The literal moves into double quotes and is skipped whole, so its letters are not
            // converted: d 'de' MMMM gives d "de" mmmm. Without a closing quote it runs to the end
            // of the pattern.
            int end = p.indexOf(u'\'', i + 1);
            if (end < 0)
                end = p.size();
            out += u'"' + p.mid(i + 1, end - i - 1) + u'"';
            i = end + 1;
            continue;
        }
        if (c == u'y') {
            out += (forceFourDigitYear || run >= 3) ? QStringLiteral("yyyy") : QStringLiteral("yy");
        } else if (c == u'M') {
            out += QString(qMin(run, 4), u'm');
        } else if (c == u'd') {
            out += QString(qMin(run, 4), u'd');
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

QString convertTimePattern(const QString& p)
{
    QString out;
    for (int i = 0; i < p.size();) {
        QChar c = p[i];
        int run = 1;
        while (i + run < p.size() && p[i + run] == c)
            ++run;
        if (c == u'\'') {
            int end = p.indexOf(u'\'', i + 1);
            if (end < 0)
                end = p.size();
            out += u'"' + p.mid(i + 1, end - i - 1) + u'"';
            i = end + 1;
            continue;
        }
        // Minutes become n because m stands for the month in the program's patterns: "h:mm AP"
        // gives "h:nn AMPM", the A writing the whole marker and the P nothing.
        if (c == u'H' || c == u'h')
            out += QString(qMin(run, 2), u'h');
        else if (c == u'm')
            out += QString(qMin(run, 2), u'n');
        else if (c == u's')
            out += QString(qMin(run, 2), u's');
        else if (c == u'A' || c == u'a')
            out += (c == u'A') ? QStringLiteral("AMPM") : QStringLiteral("ampm");
        else if (c == u'p' || c == u'P')
            ;  // second letter of "AP"/"ap"
        else if (c == u't')
            ;  // time zone: not part of a displayed time
        else if (c == u'z')
            out += QString(run, u'z');
        else
            out += QString(run, c);
        i += run;
    }
    // Dropping the time zone can leave a blank at the end: "HH:mm:ss t" gives "hh:nn:ss" after the
    // trim.
    return out.trimmed();
}

// Gives the first character that is not a pattern letter, a blank or a single quote: "dd.MM.yyyy"
// with the letters "dMy" gives the dot.
QChar firstSeparator(const QString& pattern, const QString& letters, QChar fallback)
{
    for (QChar c : pattern)
        if (!letters.contains(c) && !c.isSpace() && c != u'\'')
            return c;
    return fallback;
}

// The currency symbol and its place, as the locale writes an amount of one; brackets for a
// negative amount where Windows puts them by default (the United States).
void takeCurrency(const QLocale& locale, LocaleSettings& s)
{
    QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    if (symbol.isEmpty())
        symbol = locale.currencySymbol(QLocale::CurrencyIsoCode);
    // With neither a symbol nor an ISO code, the currency fields keep the defaults of the struct.
    if (symbol.isEmpty())
        return;
    s.currencySymbol = symbol;
    const QString one = locale.toCurrencyString(1.0, symbol);
    const qsizetype at = one.indexOf(symbol);
    qsizetype digit = 0;
    while (digit < one.size() && !one[digit].isDigit())
        ++digit;
    // The symbol's place is judged against the first digit. In "1,00 €" the symbol is at 5 and the
    // digit at 0, so it stands after, and the character at 4 tells whether there is a blank;
    // isSpace() also accepts a no-break space.
    if (at >= 0 && digit < one.size()) {
        s.currencyAfter = at > digit;
        const qsizetype next = s.currencyAfter ? at - 1 : at + symbol.size();
        s.currencySpace = next >= 0 && next < one.size() && one[next].isSpace();
    }
    s.currencyNegativeInBrackets = locale.territory() == QLocale::UnitedStates;
}

}  // namespace

LocaleSettings LocaleSettings::enUS()
{
    // Only the names are filled in here; the other values come from the member initialisers in the
    // header, so changing one of those changes this locale too.
    LocaleSettings s;
    s.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.longMonthNames = {"January", "February", "March", "April", "May", "June",
                        "July", "August", "September", "October", "November", "December"};
    s.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return s;
}

LocaleSettings LocaleSettings::fromQLocale(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return enUS();
    LocaleSettings s;
    s.decimalSeparator = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().at(0);
    s.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar(u',') : locale.groupSeparator().at(0);
    s.systemDecimalSeparator = s.decimalSeparator;
    const QString qtShortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString qtLongTime = locale.timeFormat(QLocale::LongFormat);
    const QString qtShortTime = locale.timeFormat(QLocale::ShortFormat);
    // The separators are searched in Qt's own patterns, before conversion, so the letter lists
    // hold Qt's letters.
    s.dateSeparator = firstSeparator(qtShortDate, QStringLiteral("dMy"), u'/');
    s.timeSeparator = firstSeparator(qtShortTime, QStringLiteral("hHmsapAPtz"), u':');
    s.shortDateFormat = convertDatePattern(qtShortDate, true);
    s.longDateFormat = convertDatePattern(locale.dateFormat(QLocale::LongFormat), false);
    s.shortTimeFormat = convertTimePattern(qtShortTime);
    s.longTimeFormat = convertTimePattern(qtLongTime);
    s.timeAMString = locale.amText();
    s.timePMString = locale.pmText();
    s.shortMonthNames = names(locale, true, QLocale::ShortFormat);
    s.longMonthNames = names(locale, true, QLocale::LongFormat);
    s.shortDayNames = names(locale, false, QLocale::ShortFormat);
    s.longDayNames = names(locale, false, QLocale::LongFormat);
    // Where the comma marks decimals it cannot also part list items: "1,5" would read as two.
    s.listSeparator = s.decimalSeparator == u',' ? QChar(u';') : QChar(u',');
    s.languageName = QLocale::languageToString(locale.language());
    takeCurrency(locale, s);
    return s;
}

const LocaleSettings& LocaleSettings::current()
{
    QMutexLocker lock(&g_localeMutex);
    if (!g_locale)
        g_locale = std::make_unique<LocaleSettings>(fromQLocale(QLocale::system()));
    return *g_locale;
}

void LocaleSettings::setCurrent(const LocaleSettings& settings)
{
    QMutexLocker lock(&g_localeMutex);
    // Assigning into the existing object keeps references handed out by current() pointing at a
    // live object, which then shows the new values.
    if (g_locale)
        *g_locale = settings;
    else
        g_locale = std::make_unique<LocaleSettings>(settings);
}

void LocaleSettings::resetToSystem()
{
    // No lock is taken here: setCurrent() takes it, and QMutex is not recursive.
    setCurrent(fromQLocale(QLocale::system()));
}

// m_saved must be a copy, made before the body runs, because setCurrent() overwrites the object
// that current() refers to.
ScopedLocaleSettings::ScopedLocaleSettings(const LocaleSettings& settings) : m_saved(LocaleSettings::current())
{
    LocaleSettings::setCurrent(settings);
}

ScopedLocaleSettings::~ScopedLocaleSettings()
{
    // Nested guards must end in reverse order of their creation, or an older locale is put back
    // too early.
    LocaleSettings::setCurrent(m_saved);
}
