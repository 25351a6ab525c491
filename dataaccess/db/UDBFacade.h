#pragma once
// The main window's narrow entry to logging on and off the destination database: the logon
// object of a TDBObjectFactory (not owned).
//
//   Logon:  logs off first (connection, then the tunnel), then the logon form in single-logon
//           mode (modal); true when the connection is open afterwards. A cancelled form leaves
//           the connection closed.
//   Logoff: true when the connection is closed afterwards.
// Without a factory nothing connects: Logon and IsConnected answer false, Logoff true.
// The logon form reports its own errors; nothing here raises beyond what the form raises.
#include "platform/Object.h"

class TDBObjectFactory;

class TDBFacade : public TObject {
    MORVANE_OBJECT(TDBFacade)
public:
    TDBFacade() = default;
    void SetFactory(TDBObjectFactory* factory) { m_factory = factory; }
    TDBObjectFactory* Factory() const { return m_factory; }

    bool Logon();
    bool Logoff();
    bool IsConnected() const;

private:
    TDBObjectFactory* m_factory = nullptr;
};
