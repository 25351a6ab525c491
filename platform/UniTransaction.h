#pragma once
// A transaction of its own around a step on a session, written once for every caller:
//
//   TUniTransaction transaction(conn);   // BEGIN, unless the session is in a transaction already
//   ...the step...
//   transaction.Commit();                // COMMIT: the step stays
//
// A guard that goes without Commit or RollBack (the step raised) rolls back, raising nothing:
// the session is as it was before the step. On a session that is in a transaction already
// (one the user began) the guard does nothing: the step is part of that transaction and ends
// with it. COMMIT and ROLLBACK are never cancelled by a stop (TUniStop); EUniError as
// TUniConnection::ExecSQL raises it.
class TUniConnection;

class TUniTransaction {
public:
    explicit TUniTransaction(TUniConnection& conn);
    ~TUniTransaction();
    TUniTransaction(const TUniTransaction&) = delete;
    TUniTransaction& operator=(const TUniTransaction&) = delete;

    void Commit();
    // Rolls back and raises what the server says.
    void RollBack();

private:
    TUniConnection& m_conn;
    bool m_open;  // begun here, not ended yet
};
