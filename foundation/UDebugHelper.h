#pragma once
// The in-memory debug log on "Global" (every level, the last 524,288 characters) and a
// process-wide list of marks, compared without regard to case.
#include <QString>

class TMemoryLogAppender;

class TDebugHelper {
public:
    TDebugHelper() = delete;
    static constexpr int DebugLogMaxSize = 524288;

    // Creates the debug appender on "Global"; runs once, at the first use of the log registry.
    static void Init();
    static TMemoryLogAppender* DebugAppender();
    static QString GetLog();
    static void Clear();
    static void AddMark(const QString& text);
    static bool HasMark(const QString& text);
};
