/*
 * Words the notice from the new tick alone, since an unchanged tick has already returned an empty
 * text.
 */
#include "engine/wizard/UHeaderChoice.h"

QString THeaderChoice::NoticeFor(bool before, bool now) const
{
    if (before == now)
        return {};
    return (now ? QStringLiteral("Ticked") : QStringLiteral("Cleared")) +
           QStringLiteral(" for the new workbook: the column map was made anew.");
}
