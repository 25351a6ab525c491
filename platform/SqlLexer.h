#pragma once
// Lexical reading of PostgreSQL statement text: where the named parameters (":name") and
// the macros ("&name") stand, and where one statement of a script ends. Quoted strings,
// E'' strings, quoted identifiers, dollar-quoted bodies, comments and "::" casts are skipped,
// so nothing inside them counts.
#include <QString>
#include <QStringList>

#include <vector>

// A stretch of a text: its first character's index and its length.
struct TSqlSpan {
    qsizetype pos = 0;
    qsizetype len = 0;
};

struct TSqlToken {
    qsizetype pos = 0;  // index of the ':' or '&'
    qsizetype len = 0;  // marker included
    QString name;       // without the marker
};

class TSqlLexer {
public:
    // Every ":name" parameter reference, in text order (a name may occur more than once).
    // A name is a letter or "_" followed by letters, digits and "_".
    static std::vector<TSqlToken> FindParams(const QString& sql);
    // Every "&name" macro reference ("&&" is not one), in text order.
    static std::vector<TSqlToken> FindMacros(const QString& sql);

    // The statement with each ":name" replaced by "$n"; a repeated name reuses its number.
    // `names` receives the distinct names in order of their numbers.
    static QString ToPositional(const QString& sql, QStringList& names);

    // The statements of a script, split at top-level ";" (the ";" is dropped); statements
    // that hold nothing but blanks and comments are left out.
    static QStringList SplitStatements(const QString& script);
    // Where those statements stand in the script (blanks around each left out).
    static std::vector<TSqlSpan> StatementSpans(const QString& script);

    // True when the text holds no more than blanks and comments.
    static bool IsBlank(const QString& sql);

    // True when the text can stand as one piece inside a statement (a column's type or
    // default, an index's columns): every quote and parenthesis it opens it closes, and it
    // holds no ";" and no comment outside quotes, so it can neither end the statement nor hide
    // the rest of its line.
    static bool IsClauseText(const QString& text);

    // The first keyword of the statement (comments and blanks skipped), lower-cased.
    static QString FirstKeyword(const QString& sql);
};
