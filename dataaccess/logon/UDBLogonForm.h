#pragma once
// What the logon object needs of a logon form: the form is a component created by qualified
// name (role "LogonForm"), given the connection, the tunnel and the option, and shown modally.
// The window classes derive from this; the tunnel-aware connect lives here so that it is the
// same for every form.
#include "dataaccess/logon/UFormUseMode.h"
#include "platform/Component.h"

#include <atomic>

class TUniConnection;
class TSSHConnection;
class TDBLogonOption;

class TDBLogonForm : public TComponent {
    MORVANE_OBJECT(TDBLogonForm)
public:
    explicit TDBLogonForm(TComponent* owner = nullptr) : TComponent(owner) {}

    TUniConnection* Connection = nullptr;  // not owned
    TSSHConnection* Tunnel = nullptr;      // not owned
    TDBLogonOption* LogonOption = nullptr; // not owned
    TFormUseMode FormUseMode = fumSingleLogon;

    // Stores the connection and fills the form (InitForm).
    virtual void SetConnection(TUniConnection* connection)
    {
        Connection = connection;
        InitForm();
    }
    virtual void SetFormUseMode(TFormUseMode mode) { FormUseMode = mode; }
    // Shows the form and returns when it is closed.
    virtual void ShowModal() = 0;

    // When the option asks for SSH: the tunnel's DestPort := the connection's port, the
    // tunnel connects, the connection goes to "127.0.0.1" and the tunnel's LocalPort; then
    // the connection connects. Raises what either raises; once `stop` is set (a Cancel, from
    // the window thread while this runs on another) EAbort. Touches only the connection and
    // the tunnel, so it may run off the window thread.
    virtual void DoConnect(const std::atomic<bool>* stop = nullptr);

protected:
    virtual void InitForm() {}
};
