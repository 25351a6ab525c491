/*
 * Passes logon requests to the factory's logon object and answers from its connection state.
 */
#include "dataaccess/db/UDBFacade.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/UDBLogon.h"

bool TDBFacade::Logon()
{
    if (!m_factory)
        return false;
    TDBLogon* logon = m_factory->GetDBLogon();
    logon->Logoff();
    logon->ShowLogonForm();
    return logon->IsConnected();
}

bool TDBFacade::Logoff()
{
    if (!m_factory)
        return true;
    m_factory->GetDBLogon()->Logoff();
    // The answer is read back after the logoff, not taken from the call itself.
    return !m_factory->GetDBLogon()->IsConnected();
}

bool TDBFacade::IsConnected() const
{
    return m_factory && m_factory->GetDBLogon()->IsConnected();
}
