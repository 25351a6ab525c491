#pragma once
// The facts an error report carries, fixed: a 64-bit Linux in English with no Access or Excel
// program configured (their platform then reads "x86"), so that tests do not depend on the
// machine. Header only: its users link the engine.
#include "engine/app/UErrorReport.h"

namespace testenv {

inline TReportFacts fixedReportFacts()
{
    TReportFacts f;
    f.OSVersion = QStringLiteral("Linux 6.1.0 x86_64");
    f.AppVersion = QStringLiteral("0.1.0.0 (x64)");
    f.AppPlatform = QStringLiteral("x64");
    f.AccessPlatform = QStringLiteral("x86");
    f.ExcelPlatform = QStringLiteral("x86");
    f.SystemInfo = QStringLiteral("Linux 6.1.0 x86_64\r\nSystem Language: English\r\nSystem Decimal Separator: .");
    return f;
}

}  // namespace testenv
