#pragma once
// The user's locale as the program sees it: separators, date and time patterns, AM/PM and
// month/day names. Read once at start from the user's locale (the Windows en-US values under
// C/POSIX) and injectable for tests. Nothing in the program consults the process C locale.
//
// Patterns use the program's format letters: d dd ddd dddd (day), m mm mmm mmmm (month;
// minutes right after an hour), yy yyyy, h hh, n nn (minutes), s ss, z zzz, AMPM / am/pm.
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

struct LocaleSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("M/d/yyyy");
    QString longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString shortTimeFormat = QStringLiteral("h:mm AMPM");
    QString longTimeFormat = QStringLiteral("h:mm:ss AMPM");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    QStringList shortMonthNames;  // 12 items, January first
    QStringList longMonthNames;   // 12 items
    QStringList shortDayNames;    // 7 items, Sunday first
    QStringList longDayNames;     // 7 items, Sunday first
    QChar listSeparator = u',';
    // The system default locale's decimal separator (the same as the user's here).
    QChar systemDecimalSeparator = u'.';
    // Display name of the locale's language ("English").
    QString languageName = QStringLiteral("English");
    // The currency symbol and where it stands: before the amount ("$1.10") or after it
    // ("1,10 €"), a blank between the two or not; a negative amount in brackets ("($1.10)", as
    // Windows has it for the United States) or after a minus ("-£1.10").
    QString currencySymbol = QStringLiteral("$");
    bool currencyAfter = false;
    bool currencySpace = false;
    bool currencyNegativeInBrackets = true;

    // The Windows en-US defaults.
    static LocaleSettings enUS();
    // From a Qt locale; C/POSIX gives enUS(). Short dates always carry four-digit years.
    static LocaleSettings fromQLocale(const QLocale& locale);
    // The process-wide settings, read from QLocale::system() at the first call.
    static const LocaleSettings& current();
    // Replaces the process-wide settings (tests, or a changed user locale).
    static void setCurrent(const LocaleSettings& settings);
    // Back to the user's locale.
    static void resetToSystem();
};

// Swaps the process-wide locale for the lifetime of the guard (tests).
class ScopedLocaleSettings {
public:
    explicit ScopedLocaleSettings(const LocaleSettings& settings);
    ~ScopedLocaleSettings();
    ScopedLocaleSettings(const ScopedLocaleSettings&) = delete;
    ScopedLocaleSettings& operator=(const ScopedLocaleSettings&) = delete;

private:
    LocaleSettings m_saved;
};
