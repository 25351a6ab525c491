/*
 * Shows the PostgreSQL logon dialog, moves its values between the controls, a logon option and the
 * recent entries, and connects without blocking the window. Values flow from a stored entry into
 * the option and then the fields; before an attempt they go back from the fields into the option
 * and from there to the connection and tunnel. Connect and the database drop-down share
 * ConnectInBackground, whose busy and stop flags also decide what Cancel and the close box do. The
 * logon option must be set before the recent list is filled or a connection is tried.
 */
#include "ui/main/UPostgresLogonForm.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/UDBLogonOption.h"
#include "dataaccess/logon/USSHConnection.h"
#include "dataaccess/postgres/UPostgresDBDictionary.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "engine/app/UDBConvertApp.h"
#include "foundation/UBooleanText.h"
#include "foundation/URttiUtil.h"
#include "foundation/UStringUtil.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "ui/UBackgroundCall.h"
#include "ui/UServerWaitDlg.h"
#include "ui/UGuarded.h"
#include "ui/UHelp.h"
#include "ui/UPrompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The Boolean of a logon's flag, true when it is not given; a text that is no Boolean raises
// the conversion error.
bool strToBool(const QString& text)
{
    // Text of blanks alone counts as not given, so an entry with an empty flag ticks "Use
    // Unicode".
    if (text.trimmed().isEmpty())
        return true;
    return BooleanTextOf(text, TBooleanTextRule::SettingsText);
}

}  // namespace

// The callback runs before the base class opens the list, so items it adds are already there when
// the popup appears. Without a callback this is a plain combo box.
void TDropDownComboBox::showPopup()
{
    if (OnDropDown)
        guarded(OnDropDown)();
    QComboBox::showPopup();
}

// The dialog gets no Qt parent; the owner goes only to the TDBLogonForm side. BuildControls has to
// run here because the other methods use the control pointers and m_connectWidth without checking
// them.
TPostgresLogonForm::TPostgresLogonForm(TComponent* owner) : QDialog(nullptr), TDBLogonForm(owner)
{
    setObjectName(QStringLiteral("PostgresLogonForm"));
    Name = objectName();
    setWindowTitle(QStringLiteral("PostgreSQL Logon"));
    setModal(true);
    BuildControls();
    setFixedSize(ClientWidth, ClientHeight);
}

TPostgresLogonForm::~TPostgresLogonForm() = default;

// Creates the controls as children of the panel, which belongs to the dialog, so Qt deletes them
// with it. Signals are connected here, and the layout is filled row by row.
void TPostgresLogonForm::BuildControls()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    auto label = [panel](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), panel);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto* label1 = label("Label1", "Recent Databases");
    cbbRecentDatabases = new QComboBox(panel);
    cbbRecentDatabases->setObjectName(QStringLiteral("cbbRecentDatabases"));
    cbbRecentDatabases->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbbRecentDatabases->setMinimumContentsLength(20);
    btnRemoveRecent = new QPushButton(QStringLiteral("Remove"), panel);
    btnRemoveRecent->setObjectName(QStringLiteral("btnRemoveRecent"));
    btnRemoveRecent->setToolTip(QStringLiteral("Remove the chosen entry from the recent databases"));
    // Push buttons in a dialog are auto-default unless told otherwise. Switching it off here and
    // on Cancel and Help keeps Connect as the button that Enter presses.
    btnRemoveRecent->setAutoDefault(false);

    auto* lbServer = label("lbServer", "Server");
    edServer = new QLineEdit(QStringLiteral("127.0.0.1"), panel);
    edServer->setObjectName(QStringLiteral("edServer"));
    auto* lblPort = label("lblPort", "Port");
    edtPort = new QLineEdit(QStringLiteral("5432"), panel);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    // The validator limits typing only; text set by LoadFromOption does not pass through it.
    edtPort->setValidator(new QIntValidator(1, 65535, edtPort));
    edtPort->setFixedWidth(64);
    auto* lbUsername = label("lbUsername", "Username");
    edUsername = new QLineEdit(panel);
    edUsername->setObjectName(QStringLiteral("edUsername"));
    auto* lbPassword = label("lbPassword", "Password");
    edPassword = new QLineEdit(panel);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    chkSavePassword = new QCheckBox(QStringLiteral("Save Password"), panel);
    chkSavePassword->setObjectName(QStringLiteral("chkSavePassword"));
    auto* lbDatabase = label("lbDatabase", "Database");
    cbbDatabase = new TDropDownComboBox(panel);
    cbbDatabase->setObjectName(QStringLiteral("cbbDatabase"));
    cbbDatabase->setEditable(true);
    // Typed names are not added to the list, so its items are just the ones FillDatabases put
    // there.
    cbbDatabase->setInsertPolicy(QComboBox::NoInsert);
    cbbDatabase->setEditText(QStringLiteral("postgres"));
    cbbDatabase->OnDropDown = [this] { DatabaseDropDown(); };
    chkUseUnicode = new QCheckBox(QStringLiteral("Use Unicode"), panel);
    chkUseUnicode->setObjectName(QStringLiteral("chkUseUnicode"));
    chkUseUnicode->setChecked(true);

    btnConnect = new QPushButton(QStringLiteral("Connect"), panel);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), panel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnHelp = new QPushButton(QStringLiteral("&Help"), panel);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setAutoDefault(false);
    // The activated signal comes only from a choice by the user, not from clear, addItems or
    // setCurrentIndex. Refilling the list therefore loads nothing by itself, and FillRecentEntries
    // calls LoadEntry explicitly.
    connect(cbbRecentDatabases, &QComboBox::activated, this,
            guarded([this](int index) { LoadEntry(cbbRecentDatabases->itemText(index)); }));
    connect(btnRemoveRecent, &QPushButton::clicked, this, guarded([this] { RemoveRecentEntry(); }));
    connect(btnConnect, &QPushButton::clicked, this, guarded([this] { ConnectCommand(); }));
    connect(btnCancel, &QPushButton::clicked, this, guarded([this] { reject(); }));
    connect(btnHelp, &QPushButton::clicked, this,
            guarded([] { THelp::ShowTopic(QStringLiteral("logon/postgresql_logon.html")); }));
    lblConnect = new QLabel(QStringLiteral("Not Connected"), panel);
    lblConnect->setObjectName(QStringLiteral("lblConnect"));

    auto* line = new QFrame(panel);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* line2 = new QFrame(panel);
    line2->setFrameShape(QFrame::HLine);
    line2->setFrameShadow(QFrame::Sunken);

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(7);
    grid->setColumnStretch(1, 1);
    // The row counter advances in the last cell of each row: Server, its field and Port use r, and
    // edtPort uses r++. Server thus lands in row 3 and Username in row 4. A new row must keep this
    // pattern or later widgets overlap.
    int r = 0;
    grid->addWidget(label1, r++, 0, 1, 4);
    auto* recentRow = new QHBoxLayout;
    recentRow->addWidget(cbbRecentDatabases, 1);
    recentRow->addWidget(btnRemoveRecent);
    grid->addLayout(recentRow, r++, 0, 1, 4);
    grid->addWidget(line, r++, 0, 1, 4);
    grid->addWidget(lbServer, r, 0);
    grid->addWidget(edServer, r, 1);
    grid->addWidget(lblPort, r, 2, Qt::AlignRight);
    grid->addWidget(edtPort, r++, 3);
    grid->addWidget(lbUsername, r, 0);
    grid->addWidget(edUsername, r++, 1, 1, 3);
    grid->addWidget(lbPassword, r, 0);
    grid->addWidget(edPassword, r++, 1, 1, 3);
    grid->addWidget(chkSavePassword, r++, 1, 1, 3);
    grid->addWidget(lbDatabase, r, 0);
    grid->addWidget(cbbDatabase, r++, 1, 1, 3);
    grid->addWidget(chkUseUnicode, r++, 1, 1, 3);
    // This empty row takes the spare height of the fixed-size form, which keeps the status line
    // and buttons at the bottom.
    grid->setRowStretch(r++, 1);
    grid->addWidget(line2, r++, 0, 1, 4);
    grid->addWidget(lblConnect, r++, 0, 1, 4);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnHelp);
    bottom->addStretch(1);
    bottom->addWidget(btnConnect);
    bottom->addWidget(btnCancel);
    grid->addLayout(bottom, r++, 0, 1, 4);
    // Measured while the caption is "Connect", with a floor of 88 pixels: a hint of 75 gives 88, a
    // hint of 96 stays 96. SetFormUseMode adds 16 to this base for the longer "Test Connection".
    m_connectWidth = qMax(btnConnect->sizeHint().width(), 88);
    btnConnect->setMinimumWidth(m_connectWidth);
    btnCancel->setMinimumWidth(m_connectWidth);

    // The form's tab order: the logon values top down, the buttons, then the recent list.
    const QList<QWidget*> order = {edServer,      edtPort,    edUsername, edPassword, chkSavePassword,
                                   cbbDatabase,   chkUseUnicode, btnConnect, btnCancel, btnHelp,
                                   cbbRecentDatabases, btnRemoveRecent};
    // Links neighbours pairwise, so the 12 widgets need 11 calls; the bound i + 1 keeps the last
    // pair inside the list.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

// Raises an exception when no option is set instead of dereferencing null. The reference is to the
// form's shared option, so changes made through it are seen by later calls.
TPostgresDBLogonOption& TPostgresLogonForm::Option() const
{
    if (!LogonOption)
        throw Exception(QStringLiteral("The logon form has no logon option"));
    return *TRttiUtil::CastTo<TPostgresDBLogonOption>(LogonOption);
}

// Tells which side this logon serves, so that each side can remember its own last entry. The
// result is empty when a factory is missing or both sides use the same one. Otherwise the form's
// connection is compared with the source's, and any other connection counts as "Dest".
QString TPostgresLogonForm::RoleName() const
{
    TDBObjectFactory* source = TDBConvertApp::GlobalSourceDBFactory();
    TDBObjectFactory* dest = TDBConvertApp::GlobalDestDBFactory();
    if (!source || !dest || source == dest)
        return QString();
    return source->GetConnection() == Connection ? QStringLiteral("Source") : QStringLiteral("Dest");
}

// The list is filled first because the focus depends on the loaded texts: an entry that brings
// server and user but no password puts the cursor in the password field.
void TPostgresLogonForm::InitForm()
{
    FillRecentEntries();
    FocusFirstEmpty();
}

void TPostgresLogonForm::FillRecentEntries()
{
    const QStringList names = Option().GetEntryNames();
    cbbRecentDatabases->clear();
    cbbRecentDatabases->addItems(names);
    btnRemoveRecent->setEnabled(!names.isEmpty());
    // With no entries only the server is set; the other fields keep what they hold.
    if (names.isEmpty()) {
        edServer->setText(QStringLiteral("localhost"));
        return;
    }
    const QString last = Option().GetLastEntry(RoleName());
    // A last entry that is no longer listed falls back to the first one: with names a and b and
    // last entry c, index 0 is chosen. The list is not empty here, so index 0 exists.
    const int index = names.contains(last) ? int(names.indexOf(last)) : 0;
    cbbRecentDatabases->setCurrentIndex(index);
    LoadEntry(names[index]);
}

// Port and database are not looked at. When server, user and password are all filled, Connect gets
// the focus and Enter logs on.
void TPostgresLogonForm::FocusFirstEmpty()
{
    for (QLineEdit* edit : {edServer, edUsername, edPassword}) {
        if (edit->text().isEmpty()) {
            edit->setFocus();
            return;
        }
    }
    btnConnect->setFocus();
}

void TPostgresLogonForm::RemoveRecentEntry()
{
    const QString entry = cbbRecentDatabases->currentText();
    if (entry.isEmpty())
        return;
    if (!Prompter().Confirm(QStringLiteral("Confirm"),
                            QStringLiteral("Remove \"%1\" from the recent databases?").arg(entry)))
        return;
    // Refilling afterwards selects another entry, if one is left, and overwrites the fields with
    // its values.
    Option().DeleteEntry(entry);
    FillRecentEntries();
}

void TPostgresLogonForm::LoadEntry(const QString& entryName)
{
    // A long entry name is cut in the closed list: the tip shows it whole.
    cbbRecentDatabases->setToolTip(entryName);
    // The entry is read into the shared option first and the controls are then set from it, so
    // both hold the same values.
    Option().LoadFromRegistry(entryName);
    LoadFromOption(Option());
}

void TPostgresLogonForm::LoadFromOption(TPostgresDBLogonOption& option)
{
    edUsername->setText(option.Username);
    edPassword->setText(option.Password);
    chkSavePassword->setChecked(option.SavePassword);
    edServer->setText(option.Server);
    edtPort->setText(QString::number(option.PortNumber()));
    cbbDatabase->setEditText(option.Database);
    // Comes last because a text that is no Boolean raises here; the other fields have been set by
    // then.
    chkUseUnicode->setChecked(strToBool(option.UseUnicode));
}

// The password is copied whether or not "Save Password" is ticked, because the connection is
// written from the option. The Unicode flag is stored as "True" or "False", the text strToBool
// reads back in LoadFromOption.
void TPostgresLogonForm::SaveToOption(TPostgresDBLogonOption& option)
{
    option.Username = edUsername->text();
    option.Password = edPassword->text();
    option.SavePassword = chkSavePassword->isChecked();
    option.Server = edServer->text();
    option.Port = edtPort->text();
    option.Database = cbbDatabase->currentText();
    option.UseUnicode = chkUseUnicode->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
}

bool TPostgresLogonForm::ValidateInput()
{
    if (edServer->text().isEmpty()) {
        Prompter().ShowMessage(QStringLiteral("Please input Server."));
        edServer->setFocus();
        return false;
    }
    return true;
}

// Adapts the form to its use: a configuration form tests the connection, and a switch logon hides
// Connect, Help and the status line. The status is reset last, since its text depends on the mode.
void TPostgresLogonForm::SetFormUseMode(TFormUseMode mode)
{
    TDBLogonForm::SetFormUseMode(mode);
    btnConnect->setMinimumWidth(mode == fumConfig ? m_connectWidth + 16 : m_connectWidth);
    if (mode == fumSingleLogon)
        setWindowTitle(QStringLiteral("Logon - Morvane"));
    const bool hide = mode == fumSwitchLogon;
    btnConnect->setVisible(!hide);
    btnHelp->setVisible(!hide);
    lblConnect->setVisible(!hide);
    btnConnect->setText(mode == fumConfig ? QStringLiteral("Test Connection") : QStringLiteral("Connect"));
    ShowStatus(Status::NotConnected);
}

void TPostgresLogonForm::ShowStatus(Status status)
{
    QString text;
    // Starts from the form's normal text colour, so the green or red of an earlier result does not
    // stay on the next status.
    QColor colour = palette().color(QPalette::WindowText);
    switch (status) {
    case Status::NotConnected:
        text = FormUseMode == fumConfig ? QString() : QStringLiteral("Not Connected.");
        break;
    case Status::Cancelled:
        text = QStringLiteral("Cancelled.");
        break;
    case Status::Connecting:
        text = QStringLiteral("Connecting ...");
        break;
    case Status::Connected:
        text = FormUseMode == fumConfig ? QStringLiteral("Successful!") : QStringLiteral("Connected.");
        colour = QColor(0x00, 0x80, 0x00);
        break;
    case Status::Failed:
        text = QStringLiteral("Cannot Connect.");
        colour = QColor(0xd0, 0x00, 0x00);
        break;
    }
    QPalette p = lblConnect->palette();
    p.setColor(QPalette::WindowText, colour);
    lblConnect->setPalette(p);
    lblConnect->setText(text);
    // Paints at once, so "Connecting ..." is visible before the caller goes on to the attempt.
    lblConnect->repaint();
}

QString TPostgresLogonForm::StatusText() const
{
    return lblConnect->text();
}

// The dialog's result code is dropped, so callers cannot tell accept from reject through this
// method.
void TPostgresLogonForm::ShowModal()
{
    exec();
}

// Cancel is left out of the disabled controls because it is the way to stop a running attempt, and
// it receives the focus. A close request left from an earlier attempt is cleared only at the
// start; ConnectInBackground still reads it when the attempt ends.
void TPostgresLogonForm::SetBusy(bool busy)
{
    m_connecting = busy;
    if (busy)
        m_closeWhenStopped = false;
    for (QWidget* w : std::initializer_list<QWidget*>{cbbRecentDatabases, btnRemoveRecent, edServer, edtPort,
                                                      edUsername, edPassword, chkSavePassword, cbbDatabase,
                                                      chkUseUnicode, btnConnect, btnHelp})
        w->setEnabled(!busy);
    // The loop has just enabled Remove with the rest; with an empty list it must be disabled
    // again.
    if (!busy)
        btnRemoveRecent->setEnabled(cbbRecentDatabases->count() > 0);
    if (busy) {
        setCursor(Qt::BusyCursor);
        btnCancel->setFocus();
    } else {
        unsetCursor();
    }
}

// Runs DoConnect in the background and returns true once connected, false when the attempt was
// stopped, which arrives as EAbort. Other errors pass to the caller.
bool TPostgresLogonForm::ConnectInBackground()
{
    // Cleared before each attempt; a stop request left from the last one would otherwise apply to
    // this one.
    m_stop = false;
    SetBusy(true);
    // The destructor ends the busy state on every way out, including an error that passes through.
    struct BusyEnd {
        TPostgresLogonForm* form;
        ~BusyEnd() { form->SetBusy(false); }
    } end{this};
    try {
        RunInBackground([this] { DoConnect(&m_stop); });
    } catch (const EAbort&) {
        if (m_closeWhenStopped) {
            // The close box was used meanwhile: the form goes once the caller is done.
            m_closeWhenStopped = false;
            // Queued, so the caller can still set its status before the dialog closes. It runs
            // from the event loop, after the busy state has ended.
            QMetaObject::invokeMethod(this, [this] { QDialog::reject(); }, Qt::QueuedConnection);
        }
        return false;
    }
    return true;
}

void TPostgresLogonForm::ConnectCommand()
{
    // The window still handles events during an attempt, so a second start has to be turned away
    // here.
    if (m_connecting || !ValidateInput())
        return;
    ShowStatus(Status::Connecting);
    DoBeforeConnect();
    SaveToOption(Option());
    Option().WriteTo(*Connection, *Tunnel);
    // Named by what was typed: through a tunnel the connection itself ends on 127.0.0.1 and
    // the tunnel's local port, which many servers share.
    const QString entryName = Option().GetEntryName(*Connection);
    bool connected = false;
    try {
        connected = ConnectInBackground();
    } catch (Exception& e) {
        ShowStatus(Status::Failed);
        // The error goes on as what it is, with the form's hint added.
        e.setMessage(e.message() + GetErrorHint());
        throw;
    }
    if (!connected) {
        ShowStatus(Status::Cancelled);
        return;
    }
    ShowStatus(Status::Connected);
    SaveEntry(entryName);
    // Only a single logon closes itself on success. In the other modes the form stays open and
    // shows the result.
    if (FormUseMode == fumSingleLogon && Connection->Connected())
        accept();
}

void TPostgresLogonForm::SaveEntry(const QString& entryName)
{
    // The logon stands whatever happens to the list.
    try {
        // The entry is saved before it is marked as last, so a failed save does not leave the mark
        // on an entry that was not stored.
        Option().SaveToRegistry(entryName);
        Option().SetLastEntry(entryName, RoleName());
    } catch (const Exception& e) {
        Prompter().Message(QStringLiteral("Logon"),
                           QStringLiteral("Connected, but the logon could not be saved in the recent databases: ")
                               + e.message(),
                           TPrompter::Icon::Warning, TPrompter::Buttons::Ok);
    }
}

// During an attempt this only asks it to stop and leaves the form open, so the user can correct
// the values and try again. The close box differs: closeEvent also notes that the form should go
// afterwards.
void TPostgresLogonForm::reject()
{
    if (m_connecting) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}

void TPostgresLogonForm::closeEvent(QCloseEvent* event)
{
    if (m_connecting) {
        // Closed once the attempt has stopped.
        m_stop = true;
        m_closeWhenStopped = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Connects for reading the database list only: no status is shown and no recent entry is saved. A
// stopped attempt returns false silently, a connection error is shown and returns false, and other
// exceptions pass on.
bool TPostgresLogonForm::ConnectToServer()
{
    if (m_connecting || !ValidateInput())
        return false;
    SaveToOption(Option());
    Option().WriteTo(*Connection, *Tunnel);
    // Must follow WriteTo, so that the listing does not depend on the database name typed in the
    // box.
    Connection->Database.clear();
    try {
        return ConnectInBackground();
    } catch (const EUniError& e) {
        Prompter().ShowError(e.message());
        return false;
    }
}

// The null character keeps neighbouring fields apart: without it, server "db1" with port "5432"
// and server "db" with port "15432" would both begin "db15432".
QString TPostgresLogonForm::DatabaseListKey() const
{
    return QStringList{edServer->text(), edtPort->text(), edUsername->text(), edPassword->text(),
                       cbbDatabase->currentText()}
        .join(QChar(0));
}

// Opening the list again with unchanged logon values shows the items already fetched and does not
// contact the server.
void TPostgresLogonForm::DatabaseDropDown()
{
    if (m_listedKey != DatabaseListKey())
        FillDatabases();
}

void TPostgresLogonForm::FillDatabases()
{
    // Noted before connecting, because the attempt may open the tunnel. After a successful read
    // only a tunnel that was closed before is closed again.
    const bool tunnelWasOpen = Tunnel && Tunnel->IsConnected();
    if (!ConnectToServer())
        return;
    QStringList names;
    try {
        std::unique_ptr<TDBDictionary> dictionary = TDBObjectFactory::NewDBDictionary(Connection);
        auto* postgres = TRttiUtil::CastTo<TPostgresDBDictionary>(dictionary.get());
        TServerWaitDlg::Run(*Connection, QStringLiteral("Reading the databases of the server"),
                            [&] { names = postgres->GetDatabases(); });
    } catch (...) {
        Connection->Disconnect();
        throw;
    }
    // This connection served the listing only; a real logon makes its own through ConnectCommand.
    Connection->Disconnect();
    if (Tunnel && !tunnelWasOpen)
        Tunnel->Disconnect();
    if (!names.isEmpty()) {
        // Kept before clear, which also empties the edit text. With "sales" typed and the names
        // postgres and sales, index 1 is chosen; an unknown name gives -1 and falls back to index
        // 0. As that can change the text, the key below is taken after the choice, or the next
        // opening would fetch again.
        const QString text = cbbDatabase->currentText();
        cbbDatabase->clear();
        cbbDatabase->addItems(names);
        const int index = int(names.indexOf(text));
        cbbDatabase->setCurrentIndex(index >= 0 ? index : 0);
    }
    // Only a fetch that worked is not repeated.
    m_listedKey = DatabaseListKey();
}

// The registered text differs from both the class name and the object name "PostgresLogonForm", so
// renaming one of those does not change it.
void RegisterLogonFormClasses()
{
    TRttiUtil::RegisterType<TPostgresLogonForm>(QStringLiteral("UPostgresLogonForm"));
}
