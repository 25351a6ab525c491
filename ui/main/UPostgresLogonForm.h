#pragma once
// The PostgreSQL logon dialog (394 x 328, "Logon - Morvane" in single-logon mode). The logon
// object (TDBLogon) creates it by the qualified name "UPostgresLogonForm.TPostgresLogonForm"
// when the windows registered it (registerUiClasses), gives it the tunnel and the logon
// option, and shows it with ShowLogonForm: SetConnection (fills the recent entries),
// SetFormUseMode(fumSingleLogon), ShowModal.
//
// Object names: cbbRecentDatabases, edServer, edtPort, edUsername, edPassword,
// chkSavePassword, cbbDatabase, chkUseUnicode, btnConnect, btnHelp, lblConnect (the status).
// There are no SSH controls: UseSSH and the SSH settings stay as the chosen recent entry set
// them, and DoConnect opens the tunnel first when they ask for it.
//
// Settings: the recent entries of the logon option (Software\Kestavel\PostgresList\<entry>),
// read when the form is filled or an entry is chosen, written after a successful connect
// together with the last-entry value. The entry is named by what was typed
// ("user@server:port:database"), also when the connection then goes through the tunnel's
// local port.
//
// What the user sees on failure: "Please input Server." for an empty server (no connect);
// "Cannot Connect." in red and the error report with the server's message after a failed
// connect, the cursor back to normal; an error box when listing the databases fails.
#include "dataaccess/logon/UDBLogonForm.h"

#include <QComboBox>
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPostgresDBLogonOption;

// A combo box that tells before its list drops down (the database list is filled then).
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

class TPostgresLogonForm : public QDialog, public TDBLogonForm {
    Q_OBJECT
    MORVANE_OBJECT(TPostgresLogonForm)
public:
    static constexpr int ClientWidth = 394;
    static constexpr int ClientHeight = 328;

    explicit TPostgresLogonForm(TComponent* owner = nullptr);
    ~TPostgresLogonForm() override;

    void SetFormUseMode(TFormUseMode mode) override;
    void ShowModal() override;

    // The click of btnConnect: validate, connect (with the tunnel when asked), save the
    // entry; raises the connect error after showing "Cannot Connect.".
    void ConnectCommand();
    // Connects without a database (for the list of databases); false after an error box.
    bool ConnectToServer();
    // Refills the database list when it was never filled or its text changed since.
    void DatabaseDropDown();

    // "Source" / "Dest" when the program has both database factories, else empty.
    QString RoleName() const;
    QString StatusText() const;
    bool DatabasesFilled() const { return m_databasesFilled; }

protected:
    void InitForm() override;
    virtual bool ValidateInput();
    virtual void DoBeforeConnect() {}
    virtual QString GetErrorHint() const { return QString(); }
    virtual void LoadFromOption(TPostgresDBLogonOption& option);
    virtual void SaveToOption(TPostgresDBLogonOption& option);

private:
    enum class Status { NotConnected, Connecting, Connected, Failed };
    void BuildControls();
    void ShowStatus(Status status);
    void ApplyAndConnect();
    void LoadEntry(const QString& entryName);
    void FillDatabases();
    TPostgresDBLogonOption& Option() const;

    QComboBox* cbbRecentDatabases;
    QLineEdit* edServer;
    QLineEdit* edtPort;
    QLineEdit* edUsername;
    QLineEdit* edPassword;
    QCheckBox* chkSavePassword;
    TDropDownComboBox* cbbDatabase;
    QCheckBox* chkUseUnicode;
    QPushButton* btnConnect;
    QPushButton* btnHelp;
    QLabel* lblConnect;

    QString m_lastDatabaseText;
    bool m_databasesFilled = false;
    bool m_buttonsHooked = false;
    bool m_recentHooked = false;
    int m_connectWidth = 0;
};

// Makes the form findable by its qualified name; window mode only (it builds a widget).
void RegisterLogonFormClasses();
