#pragma once
#include <QString>

// The system's English text for an errno value, independent of the process locale.
QString systemErrorText(int errnum);
