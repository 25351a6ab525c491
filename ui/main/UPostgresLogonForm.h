#pragma once
// The PostgreSQL logon dialog (394 x 328, "Logon - Morvane" in single-logon mode). The logon
// object (TDBLogon) creates it by the qualified name "UPostgresLogonForm.TPostgresLogonForm"
// when the windows registered it (registerUiClasses), gives it the tunnel and the logon
// option, and shows it with ShowLogonForm: SetConnection (fills the recent entries),
// SetFormUseMode(fumSingleLogon), ShowModal.
//
// Object names: cbbRecentDatabases, btnRemoveRecent, edServer, edtPort, edUsername,
// edPassword, chkSavePassword, cbbDatabase, chkUseUnicode, btnConnect, btnCancel, btnHelp,
// lblConnect (the status). Tab order: Server, Port, Username, Password, Save Password,
// Database, Use Unicode, Connect, Cancel, Help, the recent list and its Remove. There are no
// SSH controls: UseSSH and the SSH settings stay as the chosen recent entry set them, and
// DoConnect opens the tunnel first when they ask for it.
//
// Connecting (Connect, and the database list's drop-down) runs on a thread of its own: the
// form stays live with every control but Cancel disabled, and Cancel (or Esc) stops the
// attempt within a tenth of a second ("Cancelled."; the form stays open, a second Cancel
// closes it); the close box stops it and closes. A server that takes the connection and never
// answers ends at the connection's time-out.
//
// Settings: the recent entries of the logon option (Software\Kestavel\PostgresList\<entry>),
// read when the form is filled or an entry is chosen, written after a successful connect
// together with the last-entry value. The entry is named by what was typed
// ("user@server:port:database"), also when the connection then goes through the tunnel's
// local port. "Remove" takes the chosen entry off the list (after a question).
//
// The list of databases is read off the window thread too (TServerWaitDlg), and after a logon
// the session's settings are checked so (TDBLogon::ShowLogonForm).
//
// The database list is fetched again when it was never fetched, when the last fetch failed,
// or when the server, port, user name, password or the database text changed since.
//
// Help opens help/logon/postgresql_logon.html beside the program (THelp).
//
// What the user sees on failure: "Please input Server." for an empty server (no connect);
// "Cannot Connect." in red and the error report with the server's message after a failed
// connect, the cursor back to normal; an error box when listing the databases fails. A
// logon that succeeded but could not be saved (the settings store cannot be written) stays
// logged on and says so in one message.
#include "dataaccess/logon/UDBLogonForm.h"

#include <QComboBox>
#include <QDialog>

#include <atomic>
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

    // The click of btnConnect: validate, connect off the window thread (with the tunnel when
    // asked), save the entry; raises the connect error after showing "Cannot Connect.".
    void ConnectCommand();
    // Connects without a database (for the list of databases); false after an error box or a
    // Cancel.
    bool ConnectToServer();
    // Refills the database list unless the last successful fetch was for the same server,
    // port, user, password and database text.
    void DatabaseDropDown();
    // Cancel / Esc: stops a connect that is going on, else closes the form.
    void reject() override;
    // "Remove": the chosen recent entry off the list, after a question.
    void RemoveRecentEntry();

    // "Source" / "Dest" when the program has both database factories, else empty.
    QString RoleName() const;
    QString StatusText() const;
    bool DatabasesFilled() const { return !m_listedKey.isEmpty(); }
    // True while a connect runs.
    bool Connecting() const { return m_connecting; }

protected:
    void InitForm() override;
    void closeEvent(QCloseEvent* event) override;
    virtual bool ValidateInput();
    virtual void DoBeforeConnect() {}
    virtual QString GetErrorHint() const { return QString(); }
    virtual void LoadFromOption(TPostgresDBLogonOption& option);
    virtual void SaveToOption(TPostgresDBLogonOption& option);

private:
    enum class Status { NotConnected, Connecting, Connected, Failed, Cancelled };
    void BuildControls();
    void ShowStatus(Status status);
    // Connects off the window thread with the controls disabled; false when cancelled.
    bool ConnectInBackground();
    void SetBusy(bool busy);
    void SaveEntry(const QString& entryName);
    void LoadEntry(const QString& entryName);
    void FillRecentEntries();
    void FocusFirstEmpty();
    void FillDatabases();
    // What a fetched database list depends on.
    QString DatabaseListKey() const;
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
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QPushButton* btnRemoveRecent;
    QLabel* lblConnect;

    QString m_listedKey;
    std::atomic<bool> m_stop{false};
    bool m_connecting = false;
    bool m_closeWhenStopped = false;
    int m_connectWidth = 0;
};

// Makes the form findable by its qualified name; window mode only (it builds a widget).
void RegisterLogonFormClasses();
