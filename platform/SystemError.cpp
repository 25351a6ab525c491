/*
 * Turns errno values into untranslated text, with a numbered fallback for unknown ones.
 */
#include "platform/SystemError.h"

#include <cstring>

QString systemErrorText(int errnum)
{
    const char* text = strerrordesc_np(errnum);
    if (!text)
        return QStringLiteral("Unknown error %1").arg(errnum);
    return QString::fromUtf8(text);
}
