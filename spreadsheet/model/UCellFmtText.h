#pragma once
// The displayed text of a cell value: numbers through the number format of the cell's XF
// (id 14 in the user's short date, 20 as "h:mm", 22 as the user's short date and "h:mm",
// formats marked "[$-F800]" and "[$-F400]" in the user's long date and long time), booleans and error codes by
// their fixed texts. One renderer serves one workbook: it keeps the parsed format of every
// number-format id it has met, so a million cells cost one parse per format, and it holds
// the workbook's date system and the locale it renders with.
#include "foundation/UCellValue.h"
#include "platform/LocaleSettings.h"
#include "platform/Object.h"
#include "spreadsheet/model/UExcelMask.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class TCellFmtText : public TObject {
    MORVANE_OBJECT(TCellFmtText)
public:
    // The locale is copied: later changes of LocaleSettings::current() do not reach a
    // renderer that exists already.
    explicit TCellFmtText(const LocaleSettings& locale = LocaleSettings::current());
    ~TCellFmtText() override;

    // The workbook counts its serial dates from 1904-01-01.
    void SetDate1904(bool value) { m_date1904 = value; }
    bool Date1904() const { return m_date1904; }
    const LocaleSettings& Locale() const { return m_locale; }
    // Replaces the locale and forgets everything parsed with the old one.
    void SetLocale(const LocaleSettings& locale);
    // Forgets the parsed formats (the workbook's formats were replaced).
    void Clear();

    // The text of a number under the number format with this id and text (an empty text is
    // the general format). colour, when given, receives the colour of the section used.
    // A format text longer than 255 characters raises EConvertError.
    QString FormatNumber(double value, int formatId, const QString& formatText, qint32* colour = nullptr);
    void FormatNumberTo(double value, int formatId, const QString& formatText, QString& out, qint32* colour = nullptr);

    // The text of a text cell under the number format with this id and text: the format's
    // text section when it has one ("_(@_)" pads the text), else the text as it is.
    void FormatTextTo(const QString& text, int formatId, const QString& formatText, QString& out,
                      qint32* colour = nullptr);
    // How many blanks the format's text section puts before and after a text cell's own text
    // (TExcelMask::TextPadding); 0 and 0 when it shows the text as it is or adds more than blanks.
    void TextPadding(int formatId, const QString& formatText, int& before, int& after);

    // What a number under this format holds: DateTime when the section that renders it is a
    // date or time section and the value lies in the calendar (an elapsed time such as
    // "[h]:mm" only below one day, where it is a time of day), else Number.
    TCellKind NumberKind(double value, int formatId, const QString& formatText);

    // The general number text with this renderer's locale.
    QString GeneralText(double value) const { return GeneralNumberText(value, m_locale); }

    // "TRUE" / "FALSE".
    static QString BooleanText(bool value);
    // The text of a cell error code: 0 "_ERROR_ERROR_", 1 "#NULL!", 2 "#DIV/0!", 3 "#VALUE!",
    // 4 "#REF!", 5 "#NAME?", 6 "#NUM!", 7 "#N/A", 8 "#GETTING_DATA", 9 "Undefined".
    static QString ErrorText(int code);

    // The format ids whose text in the file is not used: 14 shows the locale's short date, 20
    // hours and minutes on the 24-hour clock ("h:mm", as the spreadsheet application shows it
    // whatever the locale's time pattern), 22 the two with a blank between.
    static constexpr int ShortDateId = 14;
    static constexpr int TimeId = 20;
    static constexpr int DateTimeId = 22;

private:
    struct Entry {
        QString text;
        std::unique_ptr<TExcelMask> mask;
        QString error;  // set when the text could not be parsed
        int padBefore = -1;  // the text section's blanks, once asked for (-1: not yet)
        int padAfter = 0;
    };
    // Ids whose text cells show their text as it is: General, no format, the locale's dates.
    static bool ShowsTextAsIs(int formatId, const QString& formatText);
    Entry& entryFor(int formatId, const QString& formatText);
    const TExcelMask& maskFor(int formatId, const QString& formatText);
    void buildLocaleMasks();

    LocaleSettings m_locale;
    bool m_date1904 = false;
    std::vector<Entry> m_byId;  // small ids
    QHash<int, Entry*> m_large;  // ids past the vector (owned)
    TExcelMask m_shortDate;
    TExcelMask m_longDate;
    TExcelMask m_longTime;
    TExcelMask m_time{QStringLiteral("h:mm")};
    QString m_timeBuf;
};
