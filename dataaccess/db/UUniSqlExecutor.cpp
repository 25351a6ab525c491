/*
 * Hands SQL text to one script object on the connection set last; the handler installed at
 * construction records a failure and throws its message and SQL state through Execute.
 */
#include "dataaccess/db/UUniSqlExecutor.h"

#include "foundation/ULog.h"

TUniSqlExecutor::TUniSqlExecutor()
{
    m_script.OnError = [this](const QString&, const EUniError& error, TErrorAction& action) {
        action = eaAbort;
        m_succeeded = false;
        throw EUniError(error.message(), error.sqlState());
    };
}

bool TUniSqlExecutor::Execute(const QString& statements)
{
    TLog::Global()->Debug(statements);
    m_succeeded = true;
    m_script.Connection = m_connection;
    m_script.SetSQL(statements);
    m_script.Execute();
    return m_succeeded;
}
