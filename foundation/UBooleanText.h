#pragma once
// The one reader of booleans written as text. Each use names the rule it reads by, so that
// a text means the same wherever the same rule applies, and a reader never guesses: a text
// the rule does not take is no boolean (false is returned), never "false".
//
//   bool b = false;
//   if (!ReadBooleanText(text, TBooleanTextRule::PostgresInput, b)) ... refuse the text
//   const bool on = BooleanTextOf(text, TBooleanTextRule::SettingsText);  // or EConvertError
//
// No allocation; a handful of character comparisons (a number parsed for the rules that
// take one).
#include <QStringView>
#include <QtGlobal>

#include <string_view>

enum class TBooleanTextRule : quint8 {
    // What PostgreSQL's own boolean input takes, so that a value bound as text and one the
    // server would read itself agree: "true"/"false", "yes"/"no", "on"/"off", "1"/"0" in any
    // case, and the prefixes it takes of them ("t", "tr", "tru", "f" ... "fals", "y", "ye",
    // "n", "of"; "o" alone is none), with blanks (space, tab, line ends, vertical tab, form
    // feed) around them. Anything else, "2" and "-1" among it, is no boolean.
    PostgresInput,
    // A flag in a settings store, ini or session file, or a logon's UseUnicode: "true"/"false"
    // in any case, or a number, every number but 0 true (the "-1" older files hold, "1.0");
    // white space around.
    SettingsText,
    // A catalogue's answer about a column (is it an auto-increment): "true"/"false" in any
    // case, or a whole number, every one but 0 true; white space around.
    CatalogueFlag,
    // The words a sheet shows for a boolean in a number column: "true"/"false" in any case,
    // and "是"/"否"; white space around.
    NumberFormatWord,
    // A boolean of an XML document (xsd:boolean: an .xlsx cell of type "b", an attribute the
    // workbook's parsers read): "true"/"false" (in any case, as workbook writers vary) or
    // "1"/"0", with the XML white space (space, tab, CR, LF) around that the schema collapses.
    // "t", "yes", "2" and "-1" are no boolean.
    XmlSchema,
};

bool ReadBooleanText(QStringView text, TBooleanTextRule rule, bool& out);
// The XmlSchema rule over the bytes of an XML document as they stand (UTF-8), for a reader
// that makes no text of them.
bool ReadXmlBoolean(std::string_view bytes, bool& out);

// The boolean of a text by the rule; a text the rule does not take raises EConvertError
// "'<text>' is not a valid boolean value".
bool BooleanTextOf(QStringView text, TBooleanTextRule rule);
// That error, for a caller that reads a cleaned copy of the text it names.
[[noreturn]] void RaiseNotBooleanText(QStringView text);

// The flag a key of a settings, ini or session file holds, by the SettingsText rule: an empty
// (or blank) text gives the default, and any other text the rule does not take raises
// EConvertError "<key> "<text>" in <place> is not a flag (0 or false: off; 1, -1, any other
// number or true: on; empty or missing: off)", so that a mistyped flag is never taken as off.
// Without a place the message names the key alone.
bool FlagOfKeyText(QStringView text, bool defaultValue, const QString& key, const QString& place);
