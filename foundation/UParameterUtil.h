#pragma once
// Splits a text into blank-separated parameters the way a program's command line is split:
// double quotes group blanks into one parameter and are dropped.
#include <QString>

// Reads the parameter that starts at or after `pos` and moves `pos` past it; at the end of
// the text the parameter is empty.
QString GetNextParam(const QString& text, qsizetype& pos);
// The number of parameters after the first one (DEFINE a=1 b=2 counts 2).
int GetParamCount(const QString& text);
// Parameter n, counting from 0 for the first; empty when there are fewer.
QString GetParam(const QString& text, int n);

// One word quoted for the POSIX shell, the one quoting of a batch script's and a crontab's
// words: in single quotes, a quote inside written as '"'"' (no backslash, which cron's own
// escapes may take).
QString ShellQuote(const QString& word);
