/*
 * Colours editor text one block, that is one line, at a time. The constructors register regular
 * expressions with TRuleHighlighter, whose highlightBlock applies them in the order added, so the
 * order of the AddRule calls decides which colour wins. A block comment left open is handed to the
 * next block as a block state. SQL adds its own scan after the rules, with its own set of states,
 * because quotes and comments can hide each other. HighlighterForExtension picks the class for a
 * file's extension.
 */
#include "ui/sql/USyntaxHighlighters.h"

namespace {
const QColor Keyword(0x00, 0x00, 0xa0);
const QColor Comment(0x00, 0x80, 0x00);
const QColor Str(0xa0, 0x10, 0x10);
const QColor Number(0x80, 0x00, 0x80);
const QColor Name(0x80, 0x40, 0x00);
}  // namespace

TRuleHighlighter::TRuleHighlighter(QTextDocument* document, const QString& language)
    : QSyntaxHighlighter(document), m_language(language)
{
}

QTextCharFormat TRuleHighlighter::Format(const QColor& colour, bool bold, bool italic)
{
    QTextCharFormat f;
    f.setForeground(colour);
    if (bold)
        f.setFontWeight(QFont::Bold);
    f.setFontItalic(italic);
    return f;
}

void TRuleHighlighter::AddRule(const QString& pattern, const QTextCharFormat& format,
                               QRegularExpression::PatternOptions options)
{
    m_rules.append({QRegularExpression(pattern, options), format});
}

// Joins the words into one alternation between word boundaries, so "in" is not found inside
// "index", nor "order" inside "order_id". The words go into the pattern unescaped and must hold no
// regular expression characters.
void TRuleHighlighter::AddKeywords(const QStringList& words, const QTextCharFormat& format, bool caseInsensitive)
{
    AddRule(QStringLiteral("\\b(?:") + words.join(u'|') + QStringLiteral(")\\b"), format,
            caseInsensitive ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
}

// Optional: while it has not been called the start pattern is empty and highlightBlock stops after
// the rules. The delimiters are escaped, so they are matched literally.
void TRuleHighlighter::SetBlockComment(const QString& start, const QString& end, const QTextCharFormat& format)
{
    m_commentStart = QRegularExpression(QRegularExpression::escape(start));
    m_commentEnd = QRegularExpression(QRegularExpression::escape(end));
    m_commentFormat = format;
    m_commentStartLength = int(start.size());
}

void TRuleHighlighter::highlightBlock(const QString& text)
{
    // Later rules win where rules overlap: strings and comments come last.
    for (const Rule& rule : m_rules) {
        auto it = rule.Pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // setFormat replaces the earlier format instead of merging with it: a plain string
            // over a bold keyword loses the bold too.
            setFormat(int(m.capturedStart()), int(m.capturedLength()), rule.CharFormat);
        }
    }
    // State 0 means no comment is open at the end of the block; 1, set below, means one is.
    setCurrentBlockState(0);
    if (m_commentStart.pattern().isEmpty())
        return;
    // A comment left open by the block above continues at the start of this one.
    bool continued = previousBlockState() == 1;
    int start = continued ? 0 : int(text.indexOf(m_commentStart));
    while (start >= 0) {
        // The end is looked for after the opening delimiter, so the two cannot share characters:
        // in "<!-->" the search starts at 4 and finds no end. A continued comment has no opening
        // delimiter here and is searched from 0.
        const int from = continued ? 0 : start + m_commentStartLength;
        const QRegularExpressionMatch end = m_commentEnd.match(text, from);
        int length;
        // The comment takes the rest of the line. An empty line inside a comment also comes here
        // with length 0 and keeps the state at 1.
        if (!end.hasMatch()) {
            setCurrentBlockState(1);
            length = int(text.size()) - start;
        } else {
            length = int(end.capturedEnd()) - start;
        }
        setFormat(start, length, m_commentFormat);
        continued = false;
        // Goes on behind the comment just coloured. In "<!--a--> b <!--c" the first covers 0 to 7,
        // the search resumes at 8 and finds the next at 11, which stays open.
        start = int(text.indexOf(m_commentStart, start + length));
    }
}

// Registers only words and numbers. Strings and comments are left to highlightBlock below, and
// SetBlockComment is not called, so the base class does not use the block state for comments of
// its own.
TSqlHighlighter::TSqlHighlighter(QTextDocument* document) : TRuleHighlighter(document, QStringLiteral("SQL"))
{
    AddKeywords({QStringLiteral("select"), QStringLiteral("from"), QStringLiteral("where"), QStringLiteral("and"),
                 QStringLiteral("or"), QStringLiteral("not"), QStringLiteral("insert"), QStringLiteral("into"),
                 QStringLiteral("values"), QStringLiteral("update"), QStringLiteral("set"), QStringLiteral("delete"),
                 QStringLiteral("create"), QStringLiteral("table"), QStringLiteral("drop"), QStringLiteral("alter"),
                 QStringLiteral("index"), QStringLiteral("view"), QStringLiteral("primary"), QStringLiteral("key"),
                 QStringLiteral("foreign"), QStringLiteral("references"), QStringLiteral("null"), QStringLiteral("is"),
                 QStringLiteral("in"), QStringLiteral("like"), QStringLiteral("between"), QStringLiteral("join"),
                 QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("inner"), QStringLiteral("outer"),
                 QStringLiteral("on"), QStringLiteral("as"), QStringLiteral("order"), QStringLiteral("group"),
                 QStringLiteral("by"), QStringLiteral("having"), QStringLiteral("limit"), QStringLiteral("offset"),
                 QStringLiteral("distinct"), QStringLiteral("union"), QStringLiteral("all"), QStringLiteral("case"),
                 QStringLiteral("when"), QStringLiteral("then"), QStringLiteral("else"), QStringLiteral("end"),
                 QStringLiteral("begin"), QStringLiteral("commit"), QStringLiteral("rollback"), QStringLiteral("grant"),
                 QStringLiteral("schema"), QStringLiteral("default"), QStringLiteral("constraint"),
                 QStringLiteral("unique"), QStringLiteral("check"), QStringLiteral("exists"), QStringLiteral("with"),
                 QStringLiteral("returning"), QStringLiteral("truncate"), QStringLiteral("true"), QStringLiteral("false")},
                Format(Keyword, true), true);
    AddKeywords({QStringLiteral("integer"), QStringLiteral("int"), QStringLiteral("bigint"), QStringLiteral("smallint"),
                 QStringLiteral("numeric"), QStringLiteral("decimal"), QStringLiteral("real"), QStringLiteral("double"),
                 QStringLiteral("precision"), QStringLiteral("varchar"), QStringLiteral("char"), QStringLiteral("character"),
                 QStringLiteral("varying"), QStringLiteral("text"), QStringLiteral("date"), QStringLiteral("time"),
                 QStringLiteral("timestamp"), QStringLiteral("boolean"), QStringLiteral("bytea"), QStringLiteral("serial")},
                Format(Name), true);
    // The word boundaries leave digits within a name alone: "12.50" is coloured as one number, the
    // 1 in "t1" is not.
    AddRule(QStringLiteral("\\b\\d+(\\.\\d+)?\\b"), Format(Number));
}

void TSqlHighlighter::highlightBlock(const QString& text)
{
    // Keywords, types and numbers by the rules; then strings, quoted names and comments from
    // left to right, each holding everything up to its end: a quote in a comment, "--" in a
    // string and a keyword in "Order Lines" are text. Strings, names and block comments go
    // on into the next line.
    TRuleHighlighter::highlightBlock(text);
    const QTextCharFormat comment = Format(Comment, false, true), string = Format(Str), name = Format(Name);
    // These values are stored as block states, so Code has to stay 0, the value the base class
    // sets and the floor used below.
    enum State { Code = 0, BlockComment = 1, String = 2, QuotedName = 3 };
    // Qt gives -1 when there is no previous block or it has no state yet; that counts as Code.
    int state = qMax(0, previousBlockState());
    // The default for the next line. A "--" comment returns with it in place, so it ends with its
    // line.
    setCurrentBlockState(Code);
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        if (state == BlockComment) {
            const int end = int(text.indexOf(QLatin1String("*/"), i));
            const int stop = end < 0 ? n : end + 2;
            setFormat(i, stop - i, comment);
            i = stop;
            // No end on this line: the next block starts inside the comment.
            if (end < 0)
                setCurrentBlockState(BlockComment);
            else
                state = Code;
            continue;
        }
        if (state == String || state == QuotedName) {
            const QChar quote = state == String ? u'\'' : u'"';
            int j = i;
            // Stops at a quote that is not followed by another. In 'it''s' the scan starts at 1,
            // jumps from the pair at 3 to 5 and stops at the closing quote at 6. A jump cannot
            // pass n, because a pair needs both its characters on the line.
            while (j < n && !(text[j] == quote && !(j + 1 < n && text[j + 1] == quote)))
                j += text[j] == quote ? 2 : 1;  // a doubled quote stands for itself
            const int stop = j < n ? j + 1 : n;
            // Overwrites whatever the rules coloured inside, such as a keyword in a quoted name.
            setFormat(i, stop - i, state == String ? string : name);
            if (j >= n)
                setCurrentBlockState(state);
            else
                state = Code;
            i = stop;
            continue;
        }
        const QChar c = text[i];
        // A null character at the end of the line, so a last "-" or "/" matches neither comment
        // opening.
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == u'-' && next == u'-') {
            setFormat(i, n - i, comment);
            return;
        }
        if (c == u'/' && next == u'*') {
            setFormat(i, 2, comment);
            state = BlockComment;
            i += 2;
        } else if (c == u'\'' || c == u'"') {
            setFormat(i, 1, c == u'"' ? name : string);
            state = c == u'"' ? QuotedName : String;
            ++i;
        } else {
            ++i;
        }
    }
}

// Order matters: values come after attribute names, so the "b=" in a="b=c" ends up as string, and
// entities come after values, so they stand out within them. The lookahead leaves the "=" itself
// uncoloured. Comments are painted over all the rules.
TXmlHighlighter::TXmlHighlighter(QTextDocument* document) : TRuleHighlighter(document, QStringLiteral("XML"))
{
    AddRule(QStringLiteral("</?[A-Za-z_][\\w:.-]*|/?>|<\\?[\\w-]+|\\?>"), Format(Keyword, true));
    AddRule(QStringLiteral("\\b[A-Za-z_][\\w:.-]*(?==)"), Format(Name));
    AddRule(QStringLiteral("\"[^\"]*\"|'[^']*'"), Format(Str));
    AddRule(QStringLiteral("&[#\\w]+;"), Format(Number));
    SetBlockComment(QStringLiteral("<!--"), QStringLiteral("-->"), Format(Comment, false, true));
}

TJsonHighlighter::TJsonHighlighter(QTextDocument* document) : TRuleHighlighter(document, QStringLiteral("JavaScript"))
{
    AddKeywords({QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("null")}, Format(Keyword, true), false);
    AddRule(QStringLiteral("-?\\b\\d+(\\.\\d+)?([eE][+-]?\\d+)?\\b"), Format(Number));
    // A backslash is consumed together with the character behind it, so an escaped quote does not
    // end the string.
    AddRule(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\""), Format(Str));
    // The string pattern again, now only where a colon follows: in "a": "b" both are first
    // coloured as strings, then "a" is repainted as a key.
    AddRule(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"(?=\\s*:)"), Format(Name, true));
}

TIniHighlighter::TIniHighlighter(QTextDocument* document) : TRuleHighlighter(document, QStringLiteral("INI"))
{
    // Takes the text from the start of the line to the first "=". A ";", "#" or "[" before it
    // prevents the match, which keeps comment and section lines out.
    AddRule(QStringLiteral("^[^=;#\\[]+(?==)"), Format(Name));
    AddRule(QStringLiteral("^\\s*\\[[^\\]]*\\]"), Format(Keyword, true));
    // Counts only as the first thing on a line; a ";" or "#" after a value is left as it is.
    AddRule(QStringLiteral("^\\s*[;#].*"), Format(Comment, false, true));
}

// One set of rules serves both batch files and shell scripts, hence "rem" beside "#" and "%name%"
// beside "${name}".
TBatchHighlighter::TBatchHighlighter(QTextDocument* document) : TRuleHighlighter(document, QStringLiteral("Batch"))
{
    AddKeywords({QStringLiteral("echo"), QStringLiteral("set"), QStringLiteral("if"), QStringLiteral("then"),
                 QStringLiteral("else"), QStringLiteral("fi"), QStringLiteral("for"), QStringLiteral("do"),
                 QStringLiteral("done"), QStringLiteral("goto"), QStringLiteral("call"), QStringLiteral("exit"),
                 QStringLiteral("exec"), QStringLiteral("cd"), QStringLiteral("export")},
                Format(Keyword, true), true);
    AddRule(QStringLiteral("%[\\w~]+%?|\\$\\{?\\w+\\}?"), Format(Name));
    // The closing quote is optional, so an unclosed string is coloured to the end of the line.
    // Coming after the variables, this rule also covers those inside quotes.
    AddRule(QStringLiteral("'[^']*'?|\"[^\"]*\"?"), Format(Str));
    // The boundary after "rem" keeps a line starting with "remove" from becoming a comment.
    AddRule(QStringLiteral("^\\s*(?:rem\\b|::|#).*"), Format(Comment, false, true), QRegularExpression::CaseInsensitiveOption);
}

// Expects the extension with its dot, in upper or lower case, and returns null for one it does not
// know, so the caller must allow for that. The document owns the new highlighter; each call
// attaches another one.
TRuleHighlighter* HighlighterForExtension(const QString& extension, QTextDocument* document)
{
    const QString ext = extension.toLower();
    if (ext == QLatin1String(".xml"))
        return new TXmlHighlighter(document);
    if (ext == QLatin1String(".json"))
        return new TJsonHighlighter(document);
    if (ext == QLatin1String(".sql"))
        return new TSqlHighlighter(document);
    if (ext == QLatin1String(".ini"))
        return new TIniHighlighter(document);
    if (ext == QLatin1String(".bat") || ext == QLatin1String(".sh"))
        return new TBatchHighlighter(document);
    return nullptr;
}
