#pragma once
// A SQL script: split into statements at top-level ";" (quotes, dollar quotes and comments
// respected) and run one by one, each committing by itself unless the caller opened a
// transaction. A failing statement leaves the earlier ones done. "&name" macros are
// replaced by their values before splitting.
#include "platform/Exceptions.h"
#include "platform/Object.h"
#include "platform/UniConnection.h"

#include <QString>
#include <QStringList>

#include <functional>

class TUniQuery;

enum TErrorAction {
    eaAbort,      // stop quietly: Execute returns, nothing is raised
    eaFail,       // stop and raise the error
    eaException,  // stop and raise the error (the default)
    eaContinue    // go on with the next statement
};

class TUniScript : public TObject {
    MORVANE_OBJECT(TUniScript)
public:
    explicit TUniScript(TUniConnection* connection = nullptr);
    ~TUniScript() override;

    TUniConnection* Connection = nullptr;
    // The query that receives the rows of the last statement that returns rows; not owned.
    TUniQuery* DataSet = nullptr;

    void SetSQL(const QString& text) { m_sql = text; }
    const QString& SQL() const { return m_sql; }

    // Macro names in order of first appearance ("&name" outside quotes and comments).
    QStringList MacroNames() const;
    void SetMacro(const QString& name, const QString& value);
    void ClearMacros() { m_macros.clear(); }
    // The script text with the macro values put in (macros without a value stay).
    QString ExpandedSQL() const;
    // The statements Execute would run, in order.
    QStringList Statements() const;

    // Called for a failing statement: the statement, the error, and the action to take
    // (preset to eaException). The handler may raise an error of its own.
    std::function<void(const QString& statement, const EUniError& error, TErrorAction& action)> OnError;
    // Called after each statement that succeeded: the statement, the rows it affected and
    // whether it returned rows.
    std::function<void(const QString& statement, qint64 rowsAffected, bool hasResult)> AfterExecute;

    // Runs every statement in order; returns true when all of them succeeded.
    bool Execute();

private:
    QString m_sql;
    QList<QPair<QString, QString>> m_macros;
};
