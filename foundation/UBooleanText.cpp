/*
 * Reads booleans from text under a rule the caller names. ReadBooleanText sends the text to one
 * reader per rule; each trims its own kind of blanks, then matches words or parses a number, and
 * returns whether the text was taken, with the value in out. BooleanTextOf and FlagOfKeyText build
 * on it and turn a refusal into an EConvertError. ReadXmlBoolean shares the XML reader's template,
 * so bytes and UTF-16 text follow the same steps.
 */
#include "foundation/UBooleanText.h"

#include "platform/Exceptions.h"

namespace {

// The blanks the server's input trims (the C locale's white space).
bool isCBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f';
}

// The text is a prefix of the word, at least `least` characters long, in any case (ASCII).
bool isPrefixOf(QStringView text, const char* word, qsizetype least)
{
    qsizetype n = 0;
    while (word[n])
        ++n;
    // A text longer than the word is refused here, which also keeps word[i] inside the word below.
    if (text.size() < least || text.size() > n)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        // Only the text is folded to lower case, so the words passed in must be lower case
        // already.
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        if (c != char16_t(word[i]))
            return false;
    }
    return true;
}

// Leaves out untouched when the text is refused.
bool readPostgresInput(QStringView text, bool& out)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isCBlank(text[from]))
        ++from;
    while (to > from && isCBlank(text[to - 1]))
        --to;
    const QStringView t = text.mid(from, to - from);
    // Blanks alone are no boolean.
    if (t.isEmpty())
        return false;
    // The first letter decides which words may follow; "o" needs a second one.
    struct Word {
        const char* word;
        qsizetype least;
        bool value;
    };
    // The least lengths keep the words apart: no accepted text is a prefix of two of them, so the
    // order of the table does not matter. "of" fails on "on" at its second letter and gives false
    // through "off"; "o" is too short for both.
    static constexpr Word kWords[] = {{"true", 1, true}, {"false", 1, false}, {"yes", 1, true}, {"no", 1, false},
                                      {"on", 2, true},   {"off", 2, false},   {"1", 1, true},   {"0", 1, false}};
    for (const Word& w : kWords) {
        if (isPrefixOf(t, w.word, w.least)) {
            out = w.value;
            return true;
        }
    }
    return false;
}

// Compares the full length, so unlike isPrefixOf it takes no shortened word.
bool isWord(QStringView t, QLatin1StringView word)
{
    return t.compare(word, Qt::CaseInsensitive) == 0;
}

// "true"/"false", else a number (`whole`: an integer) whose value is not 0; white space
// (QChar::isSpace) trimmed.
bool readWordOrNumber(QStringView text, bool whole, bool& out)
{
    const QStringView t = text.trimmed();
    if (isWord(t, QLatin1StringView("true"))) {
        out = true;
        return true;
    }
    if (isWord(t, QLatin1StringView("false"))) {
        out = false;
        return true;
    }
    bool ok = false;
    // The parse writes out even when it fails, as a failed conversion yields 0; out counts only
    // when true is returned. "1.0" passes as a double but fails as a whole number.
    if (whole)
        out = t.toLongLong(&ok) != 0;
    else
        out = t.toDouble(&ok) != 0;
    return ok;
}

// Takes no digits, so "1" is refused here although the other rules accept it.
bool readNumberFormatWord(QStringView text, bool& out)
{
    const QStringView t = text.trimmed();
    if (isWord(t, QLatin1StringView("true")) || t == QStringView(u"是")) {
        out = true;
        return true;
    }
    if (isWord(t, QLatin1StringView("false")) || t == QStringView(u"否")) {
        out = false;
        return true;
    }
    return false;
}

// xsd:boolean over UTF-16 or UTF-8 code units.
template <class Char>
bool readXmlSchema(const Char* p, qsizetype n, bool& out)
{
    // Narrower than QChar::isSpace and than isCBlank: a vertical tab or form feed is not trimmed
    // and makes the text no boolean.
    auto blank = [](Char c) { return c == Char(' ') || c == Char('\t') || c == Char('\r') || c == Char('\n'); };
    qsizetype from = 0;
    while (from < n && blank(p[from]))
        ++from;
    // From here on n is the end of the trimmed text, not its length; the length is n - from.
    while (n > from && blank(p[n - 1]))
        --n;
    // The length must match exactly before any character is compared, which rules out prefixes and
    // keeps p[from + i] in range. With " TRUE " from is 1 and n is 5, so four characters are
    // compared with "true".
    auto word = [&](const char* w, qsizetype len) {
        if (n - from != len)
            return false;
        for (qsizetype i = 0; i < len; ++i) {
            Char c = p[from + i];
            if (c >= Char('A') && c <= Char('Z'))
                c = Char(c + ('a' - 'A'));
            if (c != Char(w[i]))
                return false;
        }
        return true;
    };
    if (word("1", 1) || word("true", 4)) {
        out = true;
        return true;
    }
    if (word("0", 1) || word("false", 5)) {
        out = false;
        return true;
    }
    return false;
}

}  // namespace

// The bytes need no decoding: every accepted character is ASCII, and a byte of a longer UTF-8
// sequence matches none of them.
bool ReadXmlBoolean(std::string_view bytes, bool& out)
{
    return readXmlSchema(bytes.data(), qsizetype(bytes.size()), out);
}

bool ReadBooleanText(QStringView text, TBooleanTextRule rule, bool& out)
{
    // Without a default label a compiler can warn when a new rule has no case here; a value
    // outside the enumeration is refused after the switch.
    switch (rule) {
    case TBooleanTextRule::PostgresInput:
        return readPostgresInput(text, out);
    case TBooleanTextRule::SettingsText:
        return readWordOrNumber(text, false, out);
    case TBooleanTextRule::CatalogueFlag:
        return readWordOrNumber(text, true, out);
    case TBooleanTextRule::NumberFormatWord:
        return readNumberFormatWord(text, out);
    case TBooleanTextRule::XmlSchema:
        return readXmlSchema(text.utf16(), text.size(), out);
    }
    return false;
}

bool BooleanTextOf(QStringView text, TBooleanTextRule rule)
{
    bool b = false;
    // b is read only after success, since a refused text may leave it either untouched or
    // overwritten.
    if (!ReadBooleanText(text, rule, b))
        RaiseNotBooleanText(text);
    return b;
}

void RaiseNotBooleanText(QStringView text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

bool FlagOfKeyText(QStringView text, bool defaultValue, const QString& key, const QString& place)
{
    const QStringView t = text.trimmed();
    // Must come before the reader, which refuses an empty text and would turn a missing flag into
    // an error.
    if (t.isEmpty())
        return defaultValue;
    bool b = false;
    // "-1" gives true and "0.0" false, while "yes" raises, because this rule takes no such word.
    if (!ReadBooleanText(t, TBooleanTextRule::SettingsText, b))
        throw EConvertError(QStringLiteral("%1 \"%2\"%3 is not a flag (0 or false: off; 1, -1, any other number or true: "
                                           "on; empty or missing: %4)")
                                .arg(key, t, place.isEmpty() ? QString() : QStringLiteral(" in ") + place,
                                     defaultValue ? QStringLiteral("on") : QStringLiteral("off")));
    return b;
}
