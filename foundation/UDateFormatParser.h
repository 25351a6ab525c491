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
//
// ParseDateTime reads a value itself, strictly and completely, under a field's format (see
// UDateLayout.h): the value the text shows, or EConvertError naming the value and the format.
// Column detection chooses a layout that every sample fits that way.
#include "foundation/UDateFormatDetector.h"
#include "foundation/UDateLayout.h"
#include "foundation/UDateTimeValue.h"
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

    // Translated layout of a column over the sample rows: the first layout of the table that
    // every sample fits strictly, so one 31/12/1999 among 05/03/2023 makes the column day
    // first, and values that fit both orders stay month first. Empty values, N/A, null,
    // (null) and the null dates of the writers are no samples; a row shorter than the column
    // counts as an empty value. When no layout fits every sample (mixed layouts, values that
    // are no dates, or no sample at all), "detect per record". Without rows, or with the
    // column beyond the first row, DefaultFormat.
    QString DetectColumnFormat(const TSampleRows& rows, int column);
    // The same choice, used to tell date columns from others: only empty values are skipped,
    // and "CANNOT DETECT" when no layout fits every sample. Callers treat "CANNOT DETECT"
    // (any case) as "not a date".
    QString DetectColumnFormatStrict(const TSampleRows& rows, int column);

    // Reads the value strictly and completely under the format: a translated or detector
    // name, a PostgreSQL to_timestamp pattern ("DD/MM/YYYY HH12:MI AM"), or "Auto Detect",
    // "detect per record" or an empty format, which detect each value by itself (the first
    // layout of the table that the value fits). True with `out` set when the value holds a
    // date or time; HasDate and HasTime say which: what the layout holds, except that a date
    // alone under a time stamp layout has no time (midnight for a time stamp column, nothing
    // for a time column), and serial layouts give what the serial holds. Seconds, fractions
    // and zone offsets at the end may be left out. False, with `out` empty, for an empty or blank value: there
    // is nothing to store. A value that does not fit raises EConvertError naming the value
    // and the format ("'18:00' does not match the date format YYYY-MM-DD HH24:MI:SS").
    bool ParseDateTime(const QString& value, const QString& format, TDateTimeValue& out);
    // The same without raising: false when the value is empty or does not fit; `why` gets
    // the message ParseDateTime would raise (empty for an empty value).
    bool TryParseDateTime(const QString& value, const QString& format, TDateTimeValue& out, QString* why = nullptr);
    // The layout of a format text, compiled once and kept while the format is in use.
    const TDateLayout& LayoutOf(const QString& format);
    const TDateWords& Words() const { return *m_words; }

    // The value as text for the database, prepared for the format (a translated name, a
    // detector name, "Auto Detect" or "detect per record"). An empty value comes back empty.
    // An Excel serial that is no number, or out of the date range, raises EConvertError.
    // Under "detect per record" the value is read strictly (ParseDateTime, which raises for
    // a value no layout fits) and written as ISO 8601 text: "yyyy-mm-dd", "hh:mm:ss[.ffffff]"
    // or both, with "+hh:mm" when the value has an offset; GetDatabaseFormat gives no
    // pattern for it, so the database reads it by the column's type.
    QString ConvertValue(const QString& value, const QString& format);

    // "Auto Detect", "detect per record", then the translated names in table order.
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
    // True when the format detects each value by itself.
    static bool IsPerValueFormat(const QString& format);
    // The table layout of entry i, compiled from its detector name.
    const TDateLayout& TableLayout(std::size_t i);
    // The first entry the value fits strictly, -1 when none.
    int DetectLayout(const QString& value, TDateTimeValue& out);
    // The first translated name (position in m_translatedNames) whose layouts every sample of
    // the column fits strictly; -1 when none does or there is no sample.
    int CommonLayout(const TSampleRows& rows, int column, bool skipNullTexts);

    std::unique_ptr<TDateFormatDetector> m_detector;
    std::unique_ptr<TDateLocaleTranslator> m_translator;
    std::unique_ptr<TDateWords> m_words;
    std::vector<std::unique_ptr<TDateLayout>> m_tableLayouts;  // by table entry, compiled on first use
    // Layouts of the formats met lately (one per date column, a few at most).
    std::vector<std::unique_ptr<TDateLayout>> m_recentLayouts;
    bool m_formatsReady = false;
    QStringList m_translatedNames;             // in table order, each once
    std::vector<int> m_translatedIndexOfEntry;  // table entry -> its name in m_translatedNames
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
