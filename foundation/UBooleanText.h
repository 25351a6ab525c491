#pragma once
// The one reader of booleans written as text. Each use names the rule it reads by, so that
// a text means the same wherever the same rule applies, and a reader never guesses: a text
// the rule does not take is no boolean (false is returned), never "false".
//
//   bool b = false;
//   if (!ReadBooleanText(text, TBooleanTextRule::PostgresInput, b)) ... refuse the text
//
// No allocation; a handful of character comparisons.
#include <QStringView>
#include <QtGlobal>

enum class TBooleanTextRule : quint8 {
    // What PostgreSQL's own boolean input takes, so that a value bound as text and one the
    // server would read itself agree: "true"/"false", "yes"/"no", "on"/"off", "1"/"0" in any
    // case, and the prefixes it takes of them ("t", "tr", "tru", "f" ... "fals", "y", "ye",
    // "n", "of"; "o" alone is none), with blanks (space, tab, line ends, vertical tab, form
    // feed) around them. Anything else, "2" and "-1" among it, is no boolean.
    PostgresInput,
};

bool ReadBooleanText(QStringView text, TBooleanTextRule rule, bool& out);
