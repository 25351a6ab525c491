#include "platform/UniTransaction.h"

#include "platform/UniConnection.h"

TUniTransaction::TUniTransaction(TUniConnection& conn) : m_conn(conn), m_open(!conn.InTransaction())
{
    if (m_open)
        m_conn.StartTransaction();
}

TUniTransaction::~TUniTransaction()
{
    if (!m_open || !m_conn.InTransaction())
        return;
    try {
        m_conn.Rollback();
    } catch (...) {
        // The step's own error is what the caller reports; a session lost meanwhile ends the
        // transaction anyway.
    }
}

void TUniTransaction::Commit()
{
    if (!m_open)
        return;
    m_open = false;
    m_conn.Commit();
}

void TUniTransaction::RollBack()
{
    if (!m_open)
        return;
    m_open = false;
    m_conn.Rollback();
}
