#pragma once
// Turns date and time values of a source (text as the workbook shows it) into text that the
// destination database converts with a pattern: detects the layout of a column from sample
// rows, offers the list of layouts to choose from, prepares each value for the chosen layout
// and gives the database pattern for it. A database kind supplies a descendant
// (TPostgresDateFormatParser); this base class leaves values and patterns unchanged.
//
// Three kinds of format text occur: detector names ("yyyy-mm-dd hh24:mi:ss"), translated
// names (TranslateFormat of a detector name: what the user sees and session files keep), and
// the two choices that are no layout, "Auto Detect" (the value passes unchanged) and
// "detect per record" (each value is detected by itself).
#include "foundation/UDateFormatDetector.h"
#include "platform/LocaleSettings.h"
#include "platform/Object.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Sample rows of a source: one string list per row, values by column index.
using TSampleRows = QList<QStringList>;

// Local day-half designators and month/day names of the user's locale, and their English
// equivalents, which the database's date patterns understand.
class TDateLocaleTranslator : public TObject {
    MORVANE_OBJECT(TDateLocaleTranslator)
public:
    TDateLocaleTranslator();  // from LocaleSettings::current()
    explicit TDateLocaleTranslator(const LocaleSettings& locale);

    QStringList AmPm;           // local morning and afternoon designators
    QStringList LocalMonths;    // 12 local short month names, January first
    QStringList EnglishMonths;  // "jan" ... "dec"
    QStringList LocalDays;      // 7 local short day names, Sunday first
    QStringList EnglishDays;    // "sun" ... "sat"

    // True when the value holds the local morning or afternoon designator (case-sensitive;
    // an empty designator never matches).
    bool HasLocalAmPm(const QString& value) const;
    // The first local morning designator becomes "AM", then the first afternoon one "PM".
    QString TranslateAmPm(const QString& value) const;
    // True when the value holds any local short month name (case-sensitive).
    bool HasLocalMonthName(const QString& value) const;
    // For each month in order, its first local short name becomes the English one.
    QString TranslateMonthNames(const QString& value) const;
    // Local short day names standing as whole words become the English ones.
    QString TranslateDayNames(const QString& value) const;

private:
    bool m_daysAreEnglish = false;
};

class TDateFormatParser : public TObject {
    MORVANE_OBJECT(TDateFormatParser)
public:
    TDateFormatParser();
    ~TDateFormatParser() override;

    static QString autoDetect() { return QStringLiteral("Auto Detect"); }
    static QString detectPerRecord() { return QStringLiteral("detect per record"); }
    static QString cannotDetectUpper() { return QStringLiteral("CANNOT DETECT"); }

    // Layout hooks of a database kind.
    virtual void InitNativeFormats() {}
    virtual void ConvertNativeValue() {}
    virtual void AdjustValue() {}
    virtual QString TranslateFormat(const QString& detectorName) { return detectorName; }
    virtual QString DetectFormat(const QString& value);
    virtual QString GetDatabaseFormat(const QString& storedFormat) { return storedFormat; }

    // The translated "yyyy-mm-dd hh24:mi:ss": what a column gets when nothing decides.
    QString DefaultFormat();
    // Detector name of one value; empties the locale caches first.
    QString RawDetect(const QString& value);
    // Empties the caches of formats found to carry local month names or AM/PM designators.
    void ClearLocaleFormatCache();

    // Translated layout of a column over the sample rows; the default when nothing decides.
    // The first layout that is not ambiguous (month first) decides; a row shorter than the
    // column counts as an empty value.
    QString DetectColumnFormat(const TSampleRows& rows, int column);
    // The same, but "CANNOT DETECT" when nothing decides; layouts holding "mm/dd" or "mm-dd"
    // count as ambiguous. Callers treat "CANNOT DETECT" (any case) as "not a date".
    QString DetectColumnFormatStrict(const TSampleRows& rows, int column);

    // The value as text for the database, prepared for the format (a translated name, a
    // detector name, "Auto Detect" or "detect per record"). An empty value comes back empty.
    // An Excel serial that is no number, or out of the date range, raises EConvertError.
    QString ConvertValue(const QString& value, const QString& format);

    // "Auto Detect" followed by the translated names, in table order.
    const QStringList& FormatList();
    // Translated name -> detector name (names compared without regard to case); the text
    // itself when it is no translated name.
    QString DetectorNameOf(const QString& format);

    TDateFormatDetector& Detector() { return *m_detector; }
    TDateLocaleTranslator& Translator() { return *m_translator; }

    // Set by the SQL text generator before each date column: false when the column keeps a
    // time zone, so a zone offset in the values is applied rather than dropped.
    bool NoTimeZone = true;

    // The value being converted and the detector name in force for it.
    QString CurrentValue;
    QString CurrentFormat;

protected:
    // Built once the object is complete, so that a descendant's TranslateFormat is used.
    void ensureFormats();

    QStringList NativeFormats;
    QSet<QString> MonthNameFormats;
    QSet<QString> AmPmFormats;

private:
    void ConvertExcelSerial();

    std::unique_ptr<TDateFormatDetector> m_detector;
    std::unique_ptr<TDateLocaleTranslator> m_translator;
    bool m_formatsReady = false;
    QStringList m_translatedNames;             // in table order, each once
    QHash<QString, QString> m_translatedToDetector;  // lower-cased translated name -> detector name
    QStringList m_formatList;
    QString m_defaultFormat;
    // Formats looked up lately (one per date column, a few at most), so that the values of
    // several date columns in turn skip the hash lookup.
    struct RecentFormat {
        QString format;
        QString detectorName;
    };
    std::vector<RecentFormat> m_recentFormats;
};
