#pragma once
// The statement runner of the database object factory: runs SQL text as a script on its
// connection, statement by statement. The first failing statement stops the run and raises
// its server message; the statements before it stay done (no transaction of its own).
#include "dataaccess/db/USqlExecutor.h"
#include "platform/UniScript.h"

class TUniConnection;

class TUniSqlExecutor : public TSqlExecutor {
    MORVANE_OBJECT(TUniSqlExecutor)
public:
    TUniSqlExecutor();

    void SetConnection(TUniConnection* connection) { m_connection = connection; }
    TUniConnection* Connection() const { return m_connection; }
    bool Succeeded() const { return m_succeeded; }
    TUniScript& Script() { return m_script; }

    bool Execute(const QString& statements) override;

private:
    TUniScript m_script;
    TUniConnection* m_connection = nullptr;
    bool m_succeeded = false;
};
