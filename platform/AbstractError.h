#pragma once
// The error of an operation this program leaves unimplemented: a part of a session kind it
// registers no type for (the N-to-N item map's parts), always with the text "Abstract Error".
//
//   throw EAbstractError(AbstractErrorText());
#include "platform/Exceptions.h"

MORVANE_EXCEPTION(EAbstractError, Exception)
inline QString AbstractErrorText() { return QStringLiteral("Abstract Error"); }
