#pragma once
// The highlighters of the text viewers: SQL (also used by the SQL window), XML, JSON
// (as JavaScript), INI and batch/shell scripts. Each is a table of rules (a regular
// expression and a format) over one line, plus block comments where the language has them.
//
//   new TSqlHighlighter(editor->document());   // the document owns it
//
// HighlighterForExtension(".sql", doc) picks by lower-cased extension: ".xml", ".json",
// ".sql", ".ini", ".bat" and ".sh"; any other extension gets none (null).
#include <QList>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class TRuleHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // The language's name ("SQL"), for tests and the viewer.
    QString Language() const { return m_language; }

protected:
    TRuleHighlighter(QTextDocument* document, const QString& language);
    void AddRule(const QString& pattern, const QTextCharFormat& format,
                 QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);
    void AddKeywords(const QStringList& words, const QTextCharFormat& format, bool caseInsensitive);
    void SetBlockComment(const QString& start, const QString& end, const QTextCharFormat& format);
    void highlightBlock(const QString& text) override;

    static QTextCharFormat Format(const QColor& colour, bool bold = false, bool italic = false);

private:
    struct Rule {
        QRegularExpression Pattern;
        QTextCharFormat CharFormat;
    };
    QString m_language;
    QList<Rule> m_rules;
    QRegularExpression m_commentStart, m_commentEnd;
    QTextCharFormat m_commentFormat;
    int m_commentStartLength = 0;
};

// SQL: keywords, types, numbers, 'strings', "quoted names" (one token, whatever they hold)
// and comments; strings, quoted names and block comments may span lines.
class TSqlHighlighter : public TRuleHighlighter {
    Q_OBJECT
public:
    explicit TSqlHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};

class TXmlHighlighter : public TRuleHighlighter {
    Q_OBJECT
public:
    explicit TXmlHighlighter(QTextDocument* document);
};

class TJsonHighlighter : public TRuleHighlighter {
    Q_OBJECT
public:
    explicit TJsonHighlighter(QTextDocument* document);
};

class TIniHighlighter : public TRuleHighlighter {
    Q_OBJECT
public:
    explicit TIniHighlighter(QTextDocument* document);
};

// Batch files and the shell scripts the program writes for its sessions.
class TBatchHighlighter : public TRuleHighlighter {
    Q_OBJECT
public:
    explicit TBatchHighlighter(QTextDocument* document);
};

// A new highlighter on the document for the extension (with its point), or null.
TRuleHighlighter* HighlighterForExtension(const QString& extension, QTextDocument* document);
