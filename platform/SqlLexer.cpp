#include "platform/SqlLexer.h"

#include <algorithm>
#include <iterator>

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// From just after an opening quote: the position after the closing one (a doubled quote is
// part of the text; with backslash escapes a backslash takes the next character along).
qsizetype skipQuoted(const QString& s, qsizetype i, QChar quote, bool backslashEscapes)
{
    const qsizetype n = s.size();
    while (i < n) {
        if (backslashEscapes && s[i] == u'\\') {
            i += 2;
        } else if (s[i] == quote) {
            if (i + 1 < n && s[i + 1] == quote)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return i;
}

// At a '$' that may open a dollar quote: the quote's tag ("$tag$" or "$$"), or '' when the
// '$' opens none (inside an identifier, before a digit, no closing '$').
QString dollarTag(const QString& s, qsizetype i)
{
    const qsizetype n = s.size();
    if (s[i] != u'$' || (i > 0 && isIdentChar(s[i - 1])))
        return QString();
    qsizetype j = i + 1;
    if (j >= n || (s[j] != u'$' && !isIdentStart(s[j])))
        return QString();
    while (j < n && s[j] != u'$' && (s[j].isLetterOrNumber() || s[j] == u'_'))
        ++j;
    return j < n && s[j] == u'$' ? s.mid(i, j - i + 1) : QString();
}

// Walks the text and calls `onCode(i)` for every character that lies outside strings,
// identifiers in double quotes, dollar quotes and comments; `onCode` returns how many
// characters it consumed (0 or 1 means "go on with the next one").
template <typename F>
void scan(const QString& s, F onCode)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        // -- comment to the end of the line
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            i += 2;
            while (i < n && s[i] != u'\n')
                ++i;
            continue;
        }
        // /* nested block comment */
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
            continue;
        }
        // E'...' with backslash escapes
        if ((c == u'e' || c == u'E') && i + 1 < n && s[i + 1] == u'\''
            && (i == 0 || !isIdentChar(s[i - 1]))) {
            i = skipQuoted(s, i + 2, u'\'', true);
            continue;
        }
        // '...' with doubled quotes
        if (c == u'\'') {
            i = skipQuoted(s, i + 1, u'\'', false);
            continue;
        }
        // "identifier" with doubled quotes
        if (c == u'"') {
            i = skipQuoted(s, i + 1, u'"', false);
            continue;
        }
        // $tag$ ... $tag$ (a '$' inside an identifier or before a digit is no quote)
        if (const QString tag = c == u'$' ? dollarTag(s, i) : QString(); !tag.isEmpty()) {
            const qsizetype end = s.indexOf(tag, i + tag.size());
            i = end < 0 ? n : end + tag.size();
            continue;
        }
        // identifiers and keywords are passed whole, so "a:b" never starts inside one
        if (isIdentStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(s[j]))
                ++j;
            const qsizetype used = onCode(i);
            i = used > 1 ? i + used : j;
            continue;
        }
        const qsizetype used = onCode(i);
        i += used > 1 ? used : 1;
    }
}

std::vector<TSqlToken> findMarked(const QString& s, QChar marker)
{
    std::vector<TSqlToken> out;
    const qsizetype n = s.size();
    scan(s, [&](qsizetype i) -> qsizetype {
        const QChar c = s[i];
        if (c == u':' && i + 1 < n && s[i + 1] == u':')
            return 2;  // cast
        if (c == u'&' && i + 1 < n && s[i + 1] == u'&')
            return 2;  // "&&" operator or an unresolved definition reference
        if (c != marker)
            return 1;
        if (marker == u':' && i > 0 && s[i - 1] == u':')
            return 1;
        if (i + 1 >= n || !isIdentStart(s[i + 1]))
            return 1;
        qsizetype j = i + 2;
        while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_'))
            ++j;
        out.push_back(TSqlToken{i, j - i, s.mid(i + 1, j - i - 1)});
        return j - i;
    });
    return out;
}

}  // namespace

std::vector<TSqlToken> TSqlLexer::FindParams(const QString& sql)
{
    return findMarked(sql, u':');
}

std::vector<TSqlToken> TSqlLexer::FindMacros(const QString& sql)
{
    return findMarked(sql, u'&');
}

QString TSqlLexer::ToPositional(const QString& sql, QStringList& names)
{
    names.clear();
    const auto tokens = FindParams(sql);
    if (tokens.empty())
        return sql;
    QString out;
    out.reserve(sql.size() + 8);
    qsizetype last = 0;
    for (const TSqlToken& t : tokens) {
        out += QStringView(sql).mid(last, t.pos - last);
        qsizetype idx = -1;
        for (qsizetype k = 0; k < names.size(); ++k) {
            if (names[k].compare(t.name, Qt::CaseInsensitive) == 0) {
                idx = k;
                break;
            }
        }
        if (idx < 0) {
            names << t.name;
            idx = names.size() - 1;
        }
        out += u'$' + QString::number(idx + 1);
        last = t.pos + t.len;
    }
    out += QStringView(sql).mid(last);
    return out;
}

QStringList TSqlLexer::SplitStatements(const QString& script)
{
    QStringList out;
    for (const TSqlSpan& span : StatementSpans(script))
        out << script.mid(span.pos, span.len);
    return out;
}

std::vector<TSqlSpan> TSqlLexer::StatementSpans(const QString& script)
{
    std::vector<TSqlSpan> out;
    qsizetype start = 0;
    auto flush = [&](qsizetype end) {
        if (IsBlank(script.mid(start, end - start)))
            return;
        qsizetype from = start, to = end;
        while (from < to && script[from].isSpace())
            ++from;
        while (to > from && script[to - 1].isSpace())
            --to;
        out.push_back({from, to - from});
    };
    // A routine written as "CREATE [OR REPLACE] FUNCTION|PROCEDURE ... BEGIN ATOMIC ... END"
    // holds ";" of its own body: inside such a statement BEGIN (and CASE within it) open a
    // block that END closes, and ";" ends the statement only outside every block.
    int words = 0;
    char firstWords[4] = {0, 0, 0, 0};
    int parens = 0;
    int blocks = 0;
    auto isRoutine = [&] {
        return firstWords[0] == 'c'
            && (firstWords[1] == 'f' || firstWords[1] == 'p'
                || (firstWords[1] == 'o' && firstWords[2] == 'r' && (firstWords[3] == 'f' || firstWords[3] == 'p')));
    };
    scan(script, [&](qsizetype i) -> qsizetype {
        const QChar c = script[i];
        if (isIdentStart(c)) {
            qsizetype j = i + 1;
            while (j < script.size() && isIdentChar(script[j]))
                ++j;
            const QStringView word = QStringView(script).mid(i, j - i);
            auto is = [&](const char* w) { return word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; };
            if (words < 4 && (is("create") || is("or") || is("replace") || is("function") || is("procedure")))
                firstWords[words] = char(word[0].toLower().unicode());
            ++words;
            if (isRoutine() && parens == 0) {
                if (is("begin"))
                    ++blocks;
                else if (is("case") && blocks > 0)
                    ++blocks;
                else if (is("end") && blocks > 0)
                    --blocks;
            }
            return j - i;
        }
        if (c == u'(')
            ++parens;
        else if (c == u')' && parens > 0)
            --parens;
        else if (c == u';' && blocks == 0) {
            flush(i);
            start = i + 1;
            words = 0;
            std::fill(std::begin(firstWords), std::end(firstWords), 0);
            parens = 0;
        }
        return 1;
    });
    flush(script.size());
    return out;
}

bool TSqlLexer::IsBlank(const QString& sql)
{
    bool any = false;
    scan(sql, [&](qsizetype i) -> qsizetype {
        if (!sql[i].isSpace())
            any = true;
        return 1;
    });
    return !any;
}

QString TSqlLexer::FirstKeyword(const QString& sql)
{
    QString word;
    bool done = false;
    scan(sql, [&](qsizetype i) -> qsizetype {
        if (done)
            return 1;
        if (sql[i].isSpace())
            return 1;
        done = true;
        if (!isIdentStart(sql[i]))
            return 1;
        qsizetype j = i + 1;
        while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
            ++j;
        word = sql.mid(i, j - i).toLower();
        return j - i;
    });
    return word;
}

bool TSqlLexer::IsClauseText(const QString& s)
{
    const qsizetype n = s.size();
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if ((c == u'-' && i + 1 < n && s[i + 1] == u'-') || (c == u'/' && i + 1 < n && s[i + 1] == u'*')
            || c == u';')
            return false;
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth < 0)
                return false;
        } else if (c == u'\'' || c == u'"'
                   || ((c == u'e' || c == u'E') && i + 1 < n && s[i + 1] == u'\'' && (i == 0 || !isIdentChar(s[i - 1])))) {
            const bool escapes = c != u'\'' && c != u'"';
            const QChar quote = c == u'"' ? u'"' : u'\'';
            qsizetype j = escapes ? i + 2 : i + 1;
            bool closed = false;
            while (j < n && !closed) {
                if (escapes && s[j] == u'\\')
                    j += 2;
                else if (s[j] == quote && j + 1 < n && s[j + 1] == quote)
                    j += 2;
                else
                    closed = s[j++] == quote;
            }
            if (!closed)
                return false;
            i = j;
            continue;
        } else if (const QString tag = c == u'$' ? dollarTag(s, i) : QString(); !tag.isEmpty()) {
            const qsizetype end = s.indexOf(tag, i + tag.size());
            if (end < 0)
                return false;
            i = end + tag.size();
            continue;
        } else if (isIdentStart(c)) {
            while (i < n && isIdentChar(s[i]))
                ++i;
            continue;
        }
        ++i;
    }
    return depth == 0;
}
