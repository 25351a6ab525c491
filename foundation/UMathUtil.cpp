/*
 * Scans once, stopping at the first foreign character: "1F" passes, "12" and "1f" fail.
 */
#include "foundation/UMathUtil.h"

bool IsHexString(const QString& text)
{
    bool letter = false;
    for (QChar c : text) {
        if (c >= u'A' && c <= u'F')
            letter = true;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return letter;
}
