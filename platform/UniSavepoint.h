#pragma once
// A savepoint of the session's transaction around a step that may fail alone, written once
// for every caller:
//
//   TUniSavepoint point(conn, "morvane_post");   // SAVEPOINT morvane_post
//   ...the step...
//   point.Release();                              // RELEASE SAVEPOINT: the step stays
//
// A guard that goes without Release, RollBack or Forget (the step raised) rolls back to the
// savepoint and releases it, raising nothing: the transaction is as it was before the step.
// RollBack does the same and raises what the server says, for a caller that must know the
// session was lost; Forget leaves the savepoint to the transaction's end (a session known to
// be gone). Senders that put the statements into a batch or a pipeline take their texts.
// Each statement is one round trip; EUniError as TUniConnection::ExecSQL raises it. A stop
// (TUniStop) never cancels the release or the undo.
#include <QByteArray>

class TUniConnection;

class TUniSavepoint {
public:
    TUniSavepoint(TUniConnection& conn, const char* name);
    ~TUniSavepoint();
    TUniSavepoint(const TUniSavepoint&) = delete;
    TUniSavepoint& operator=(const TUniSavepoint&) = delete;

    void Release();
    void RollBack();
    void Forget() { m_open = false; }

    // "SAVEPOINT name", "RELEASE SAVEPOINT name", "ROLLBACK TO SAVEPOINT name".
    static QByteArray MakeSql(const char* name);
    static QByteArray ReleaseSql(const char* name);
    static QByteArray RollbackSql(const char* name);
    // Rolls back to the savepoint name and releases it.
    static void Undo(TUniConnection& conn, const char* name);

private:
    TUniConnection& m_conn;
    const char* m_name;
    bool m_open = true;
};
