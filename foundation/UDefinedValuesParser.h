#pragma once
// Substitution values of SQL scripts in the style of command-line SQL tools: a line holding
// "DEFINE name=value ..." sets values, and every "&&name" in the script is replaced by its
// value before the script runs. Values still open are asked from the user through a
// replaceable callback (the SQL window shows an input box; without windows the answer is '').
#include "foundation/UPcreRegex.h"
#include "platform/Object.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDefinedValuesParser : public TObject {
    MORVANE_OBJECT(TDefinedValuesParser)
public:
    // (caption, prompt, initial text) -> the entered text; '' when the user cancels.
    using AskValueFunc = std::function<QString(const QString& caption, const QString& prompt, const QString& value)>;

    // Works on the given lines (not owned; ReplaceVariables changes them).
    explicit TDefinedValuesParser(QStringList& lines);
    ~TDefinedValuesParser() override;

    // Collects every "DEFINE ..." of the lines (case-sensitive, anywhere in a line) as
    // name=value items; " =" and "= " are squeezed to "=" first.
    void ParseDefines();
    // Replaces each "&&name" whose name is defined (names compared without regard to case)
    // by its value; only whole names are replaced, undefined names stay.
    void ReplaceVariables();
    // Asks the user for the value of a name: caption "Set Value", prompt
    // Enter value for "<name>". '' on cancel.
    QString AskValue(const QString& name) const;

    // The name=value items in the order found.
    const QStringList& Defines() const { return m_defines; }
    // The value of a defined name (without regard to case); `found` tells whether it is one.
    QString Value(const QString& name, bool* found = nullptr) const;

    // The input box of this parser; new parsers take the process-wide default, which the
    // window layer sets to its dialog (without it the answer is '').
    AskValueFunc AskValueHandler;
    static void SetDefaultAskValue(AskValueFunc func);

private:
    QStringList& m_lines;
    QStringList m_defines;
    std::unique_ptr<TPcreRegex> m_defineExpr;
    std::unique_ptr<TPcreRegex> m_referenceExpr;
};
