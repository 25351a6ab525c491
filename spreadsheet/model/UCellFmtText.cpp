/*
 * Turns cell values into the text their number format shows, and tells whether a number reads as a
 * date or time. A format's text is parsed once and kept by format id, together with its error when
 * it cannot be parsed. Asking for the text of a number passes that error on as an exception, while
 * text, padding and kind fall back to a plain answer. Three date and time ids skip this cache and
 * use masks held ready, of which the short date follows the user's locale.
 */
#include "spreadsheet/model/UCellFmtText.h"

#include "foundation/UDateTimeValue.h"
#include "platform/Exceptions.h"

#include <cmath>

namespace {
constexpr int kDirectIds = 4096;
}

TCellFmtText::TCellFmtText(const LocaleSettings& locale) : m_locale(locale)
{
    buildLocaleMasks();
}

TCellFmtText::~TCellFmtText()
{
    // The entries in m_large are plain pointers owned by this object; those in m_byId go with
    // their container.
    qDeleteAll(m_large);
}

void TCellFmtText::SetLocale(const LocaleSettings& locale)
{
    m_locale = locale;
    Clear();
    buildLocaleMasks();
}

// Ends the life of the parsed masks, so a reference from maskFor must not be used after it.
void TCellFmtText::Clear()
{
    m_byId.clear();
    qDeleteAll(m_large);
    m_large.clear();
}

void TCellFmtText::buildLocaleMasks()
{
    m_shortDate.SetMask(m_locale.shortDateFormat.left(255), TMaskDialect::LocaleDatePattern);
    m_longDate.SetMask(m_locale.longDateFormat.left(255), TMaskDialect::LocalePattern);
    m_longTime.SetMask(m_locale.longTimeFormat.left(255), TMaskDialect::LocalePattern);
}

// Ids from 0 to 4095 index m_byId directly, which grows as needed: id 164 makes it at least 165
// long. Other ids, negative ones included, go to m_large. Growing may move the entries, so a
// returned reference should not be kept across another call.
TCellFmtText::Entry& TCellFmtText::entryFor(int formatId, const QString& formatText)
{
    Entry* e;
    if (formatId >= 0 && formatId < kDirectIds) {
        if (size_t(formatId) >= m_byId.size())
            m_byId.resize(size_t(formatId) + 1);
        e = &m_byId[size_t(formatId)];
    } else {
        Entry*& slot = m_large[formatId];
        if (!slot)
            slot = new Entry;
        e = slot;
    }
    // The text is compared as well as the id, so an id that comes back with another format text is
    // parsed again.
    if (!e->mask || e->text != formatText) {
        e->text = formatText;
        e->error.clear();
        // Minus one means that the padding is not worked out yet; a new format text makes the old
        // padding worthless.
        e->padBefore = -1;
        if (!e->mask)
            e->mask = std::make_unique<TExcelMask>();
        try {
            e->mask->SetMask(formatText);
        } catch (const Exception& ex) {
            // Kept with the text, so a broken format is not parsed again for the next cell that
            // uses it.
            e->error = ex.message();
        }
    }
    return *e;
}

const TExcelMask& TCellFmtText::maskFor(int formatId, const QString& formatText)
{
    const Entry& e = entryFor(formatId, formatText);
    if (!e.error.isEmpty())
        throw EConvertError(e.error);
    return *e.mask;
}

bool TCellFmtText::ShowsTextAsIs(int formatId, const QString& formatText)
{
    return formatId == 0 || formatText.isEmpty() || formatId == ShortDateId || formatId == TimeId ||
           formatId == DateTimeId;
}

QString TCellFmtText::FormatNumber(double value, int formatId, const QString& formatText, qint32* colour)
{
    QString out;
    FormatNumberTo(value, formatId, formatText, out, colour);
    return out;
}

void TCellFmtText::FormatNumberTo(double value, int formatId, const QString& formatText, QString& out, qint32* colour)
{
    // Set before the branches, because several of them return without touching the colour.
    if (colour)
        *colour = NoMaskColor;
    switch (formatId) {
    case ShortDateId:
        m_shortDate.FormatNumberTo(value, m_locale, m_date1904, out);
        return;
    case TimeId:
        m_time.FormatNumberTo(value, m_locale, m_date1904, out);
        return;
    case DateTimeId: {
        // The user's short date and "h:mm", as the spreadsheet application shows id 22
        // (3/15/2023 13:30, midnight as 0:00): one instant rounded as a number format that
        // shows the same fields rounds it, so the date and the time never disagree.
        if (!(value >= 0) || value > 2958466) {  // outside the calendar: the date's number
            m_shortDate.FormatNumberTo(value, m_locale, m_date1904, out);
            return;
        }
        const TMaskSection& time = m_time.Section(0);
        const qint64 perSecond = TDateTimeValue::ShownUnitsPerSecond(time.showsSeconds, time.subSecondDigits);
        qint64 day = 0, units = 0;
        TDateTimeValue::SplitSerial(value, perSecond, day, units);
        // With perSecond 1, day 45000 and 43200 units give 45000.5. Both masks below get this same
        // rounded instant, so a time rounded up to midnight also moves the date on.
        const double instant = double(day) + double(units) / double(86400 * perSecond);
        m_shortDate.FormatNumberTo(instant, m_locale, m_date1904, out);
        // Goes through a buffer of its own, since out already holds the date. The buffer is a
        // member, so one object must not format on two threads at once.
        m_time.FormatNumberTo(instant, m_locale, m_date1904, m_timeBuf);
        out += u' ';
        out += m_timeBuf;
        return;
    }
    default:
        break;
    }
    if (formatText.isEmpty()) {
        GeneralNumberTextTo(value, m_locale, out);
        return;
    }
    const TExcelMask& mask = maskFor(formatId, formatText);
    const std::uint8_t system = mask.Section(0).systemFormat;
    // A mark on the first section hands the value to the user's long date (1) or long time (any
    // other nonzero value). Negative numbers go on to the parsed mask.
    if (system && value >= 0) {
        (system == 1 ? m_longDate : m_longTime).FormatNumberTo(value, m_locale, m_date1904, out);
        return;
    }
    mask.FormatNumberTo(value, m_locale, m_date1904, out, colour);
}

void TCellFmtText::FormatTextTo(const QString& text, int formatId, const QString& formatText, QString& out,
                                qint32* colour)
{
    if (colour)
        *colour = NoMaskColor;
    if (ShowsTextAsIs(formatId, formatText)) {
        out = text;
        return;
    }
    const TExcelMask* mask = nullptr;
    try {
        mask = &maskFor(formatId, formatText);
    } catch (const EConvertError&) {
        out = text;  // a format that cannot be parsed leaves the text as it is
        return;
    }
    mask->FormatTextTo(text, out, colour);
}

void TCellFmtText::TextPadding(int formatId, const QString& formatText, int& before, int& after)
{
    before = after = 0;
    if (ShowsTextAsIs(formatId, formatText))
        return;
    // Asked for every text cell: worked out once per format.
    Entry& e = entryFor(formatId, formatText);
    // Both values become 0 before the mask is asked, so a format that cannot be parsed is also
    // settled after the first call.
    if (e.padBefore < 0) {
        e.padBefore = e.padAfter = 0;  // a format that cannot be parsed leaves the text as it is
        if (e.error.isEmpty())
            e.mask->TextPadding(e.padBefore, e.padAfter);
    }
    before = e.padBefore;
    after = e.padAfter;
}

// Follows the same order as FormatNumberTo: the fixed ids, then an empty format, then the mask.
// The test is written as a negated comparison so that NaN, which fails every comparison, also ends
// as a plain number.
TCellKind TCellFmtText::NumberKind(double value, int formatId, const QString& formatText)
{
    // The calendar of the date sections: serials from 0 up to 9999-12-31.
    if (!(value >= 0) || value >= 2958466)
        return TCellKind::Number;
    if (formatId == ShortDateId || formatId == TimeId || formatId == DateTimeId)
        return TCellKind::DateTime;
    if (formatText.isEmpty())
        return TCellKind::Number;
    const TExcelMask* parsed = nullptr;
    try {
        parsed = &maskFor(formatId, formatText);
    } catch (const EConvertError&) {
        return TCellKind::Number;  // a format that cannot be parsed shows no date either
    }
    const TExcelMask& mask = *parsed;
    if (mask.Section(0).systemFormat)
        return TCellKind::DateTime;
    // A format can have several sections, and the value decides which one applies, so the same
    // format may show one number as a date and another as a plain number.
    const int index = mask.SectionIndexFor(value);
    if (index < 0)
        return TCellKind::Number;
    const TMaskSection& section = mask.Section(index);
    if (section.kind != TSectionKind::DateTime)
        return TCellKind::Number;
    // In an elapsed-hours format 1.5 stands for 36 hours and is a plain number, while 0.5 is 12
    // hours and still counts as a time.
    if (value >= 1)
        for (const TMaskData& token : section.tokens)
            if (token.kind == TMaskKind::ElapsedHour || token.kind == TMaskKind::ElapsedMinute ||
                token.kind == TMaskKind::ElapsedSecond)
                return TCellKind::Number;  // a duration of a day or more is no time of day
    return TCellKind::DateTime;
}

QString TCellFmtText::BooleanText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// Covers the codes 1 to 9; any other code, 0 included, gets the text of the default branch.
QString TCellFmtText::ErrorText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("#NULL!");
    case 2: return QStringLiteral("#DIV/0!");
    case 3: return QStringLiteral("#VALUE!");
    case 4: return QStringLiteral("#REF!");
    case 5: return QStringLiteral("#NAME?");
    case 6: return QStringLiteral("#NUM!");
    case 7: return QStringLiteral("#N/A");
    case 8: return QStringLiteral("#GETTING_DATA");
    case 9: return QStringLiteral("Undefined");
    default: return QStringLiteral("_ERROR_ERROR_");
    }
}
