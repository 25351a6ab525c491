/*
 * Offers the fixed lists of times for the task settings and translates between their wording and
 * the stored duration texts. ItemTextToDuration turns a list entry into a duration, and
 * GetTimeIndex goes the other way by converting each entry and comparing. Entries therefore have
 * to keep the form "number, blank, unit".
 */
#include "tasks/core/UTaskTimeChoices.h"

#include "tasks/core/saUtils.h"

#include <optional>

namespace {

// The length of time a stored setting stands for, in minutes; none for a text that is no
// duration. "Immediately" is no time at all, like "PT0S".
std::optional<unsigned> minutesOf(const QString& duration)
{
    if (duration == QLatin1String("Immediately"))
        return 0u;
    // The shortest duration has three characters, such as "P1D"; "PT" alone is refused here.
    if (duration.size() < 3 || !duration.startsWith(u'P'))
        return std::nullopt;
    return DurationToMinutes(duration);
}

}  // namespace

// "30 days" gives "P30D", "1 hour" gives "PT1H" and "5 minutes" gives "PT5M". Text without a blank
// comes back unchanged, which lets "Immediately" and a typed duration through.
QString ItemTextToDuration(const QString& text)
{
    const qsizetype blank = text.indexOf(u' ');
    if (text.isEmpty() || blank < 0)
        return text;
    const QString number = text.left(blank);
    // The first letter decides, in either case. Any other unit, or none after the blank, counts as
    // minutes.
    const QChar unit = blank + 1 < text.size() ? text[blank + 1].toLower() : QChar();
    if (unit == u'd')
        return u'P' + number + u'D';
    if (unit == u'h')
        return QStringLiteral("PT") + number + u'H';
    return QStringLiteral("PT") + number + u'M';
}

int GetTimeIndex(const QStringList& items, const QString& duration)
{
    if (duration.isEmpty())
        return -1;
    // The exact text is tried first; lengths are compared only when no entry has it. "PT60M"
    // matches no text in RestartIntervalChoices, but equals the 60 minutes of "1 hour" and gives
    // 5.
    for (int i = 0; i < items.size(); ++i) {
        if (ItemTextToDuration(items[i]) == duration)
            return i;
    }
    const std::optional<unsigned> wanted = minutesOf(duration);
    // Without the test of wanted, a setting that is no duration would equal the first entry that
    // is none either, as two empty optionals are equal.
    for (int i = 0; wanted && i < items.size(); ++i) {
        if (minutesOf(ItemTextToDuration(items[i])) == wanted)
            return i;
    }
    return -1;
}

const QStringList& RestartIntervalChoices()
{
    static const QStringList items{QStringLiteral("1 minute"),   QStringLiteral("5 minutes"),
                                   QStringLiteral("10 minutes"), QStringLiteral("15 minutes"),
                                   QStringLiteral("30 minutes"), QStringLiteral("1 hour")};
    return items;
}

const QStringList& StopRunningChoices()
{
    static const QStringList items{QStringLiteral("1 hour"),   QStringLiteral("2 hours"), QStringLiteral("4 hours"),
                                   QStringLiteral("8 hours"),  QStringLiteral("12 hours"), QStringLiteral("1 day"),
                                   QStringLiteral("3 days")};
    return items;
}

const QStringList& DeleteAfterChoices()
{
    // "Immediately" is stored as that word, not as a duration.
    static const QStringList items{QStringLiteral("Immediately"), QStringLiteral("30 days"), QStringLiteral("90 days"),
                                   QStringLiteral("180 days"), QStringLiteral("365 days")};
    return items;
}

const QStringList& IdleDurationChoices()
{
    return RestartIntervalChoices();  // the same six lengths
}

const QStringList& IdleWaitChoices()
{
    static const QStringList items{QStringLiteral("0 minutes"),  QStringLiteral("1 minute"),
                                   QStringLiteral("5 minutes"),  QStringLiteral("10 minutes"),
                                   QStringLiteral("15 minutes"), QStringLiteral("30 minutes"),
                                   QStringLiteral("1 hour"),     QStringLiteral("2 hours")};
    return items;
}
