#include "tasks/windows/Props.h"

#include "tasks/core/UNewTaskRules.h"
#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskStartWarning.h"
#include "tasks/core/UTaskTimeChoices.h"
#include "tasks/core/saTask.h"
#include "tasks/core/saUtils.h"
#include "tasks/windows/UProgramFields.h"
#include "tasks/windows/UProgramIcon.h"
#include "tasks/windows/USessionUserFields.h"
#include "tasks/windows/UTriggerPanels.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The rows of the flag list seen at once: the form is tall enough for all thirteen.
constexpr int kVisibleFlagRows = kVistaFlagCount;

QLineEdit* newEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QComboBox* newChoices(QWidget* parent, const char* name, const QStringList& items)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->addItems(items);
    return list;
}

QCheckBox* newBox(QWidget* parent, const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel* newLabel(QWidget* parent, const QString& text, QWidget* buddy = nullptr, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (buddy)
        label->setBuddy(buddy);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// "7:30:00 AM, Monday, March 4, 2024"; "Never" for none.
QString runTimeText(const QDateTime& value)
{
    if (!value.isValid())
        return QStringLiteral("Never");
    const LocaleSettings& locale = LocaleSettings::current();
    return FormatLocaleDateTime(locale.longTimeFormat, value, locale) + QStringLiteral(", ") +
           FormatLocaleDateTime(locale.longDateFormat, value, locale);
}

}  // namespace

TPropsDlg::TPropsDlg(TTaskItem* task, int pages, QWidget* parent) : QDialog(parent), m_task(task), m_pages(pages)
{
    setObjectName(QStringLiteral("PropsDlg"));
    setWindowTitle(QStringLiteral("%1 Properties").arg(task->Name()));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    QWidget* taskPage = newTaskPage();
    QWidget* schedulePage = newSchedulePage();
    QWidget* settingsPage = newSettingsPage();
    QWidget* customPage = newCustomPage();
    const struct {
        int page;
        QWidget* widget;
        const char* caption;
    } tabs[] = {{pgTask, taskPage, "Task"}, {pgSchedule, schedulePage, "Schedule"},
                {pgSettings, settingsPage, "Settings"}, {pgCustom, customPage, "Custom"}};
    for (const auto& t : tabs) {
        if (pages & t.page) {
            PageControl->addTab(t.widget, QLatin1String(t.caption));
        } else {  // neither shown nor saved
            t.widget->setParent(this);
            t.widget->hide();
        }
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, guarded([this] { btnOKClick(); }));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);
    setFixedSize(ClientWidth, ClientHeight);

    LoadSettings();
    m_loadedTriggers = m_task->Triggers().Records();
}

void TPropsDlg::reject()
{
    // The schedule is edited in place: Cancel puts the triggers back as they came.
    if (m_task->Triggers().Records() != m_loadedTriggers) {
        m_task->SetTriggerRecords(m_loadedTriggers);
        m_task->Triggers().InitTriggers();
    }
    QDialog::reject();
}

QWidget* TPropsDlg::newTaskPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsTask"));
    Image1 = newLabel(page, QString(), nullptr, "Image1");
    Image1->setFixedSize(36, 36);
    edtTaskName = newEdit(page, "edtTaskName");
    edtTaskName->setReadOnly(true);
    edtTaskName->setFrame(false);

    StringGrid1 = new QTableWidget(0, 2, page);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Action"), QStringLiteral("Details")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setWordWrap(false);
    StringGrid1->setTextElideMode(Qt::ElideRight);
    // The kind column as wide as its longest text; a row one line high; three rows in view.
    const QFontMetrics metrics = StringGrid1->fontMetrics();
    int kindWidth = 100;
    for (const TTaskActionKind kind : {akExec, akEmail, akMessage})
        kindWidth = qMax(kindWidth, metrics.horizontalAdvance(ActionKindText(kind)) + 12);
    StringGrid1->setColumnWidth(0, kindWidth);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setFixedHeight(StringGrid1->horizontalHeader()->sizeHint().height() +
                                3 * StringGrid1->verticalHeader()->defaultSectionSize() + 2 * StringGrid1->frameWidth());
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            guarded([this](int row, int, int, int) { StringGrid1SelectCell(row); }));
    btnAddAction = new QPushButton(QStringLiteral("&Add"), page);
    btnAddAction->setObjectName(QStringLiteral("btnAddAction"));
    btDeleteAction = new QPushButton(QStringLiteral("&Delete"), page);
    btDeleteAction->setObjectName(QStringLiteral("btDeleteAction"));
    connect(btnAddAction, &QPushButton::clicked, this, guarded([this] { btnAddActionClick(); }));
    connect(btDeleteAction, &QPushButton::clicked, this, guarded([this] { btDeleteActionClick(); }));

    m_program = new TProgramFields(page);
    connect(m_program, &TProgramFields::ApplicationChanged, this, [this] { showApplicationIcon(); });

    PanelEMail = new QWidget(page);
    PanelEMail->setObjectName(QStringLiteral("PanelEMail"));
    EditFrom = newEdit(PanelEMail, "EditFrom");
    EditTo = newEdit(PanelEMail, "EditTo");
    EditSubject = newEdit(PanelEMail, "EditSubject");
    EditMailMessage = new QPlainTextEdit(PanelEMail);
    EditMailMessage->setObjectName(QStringLiteral("EditMailMessage"));
    EditMailMessage->setTabChangesFocus(true);
    EditSMTPServer = newEdit(PanelEMail, "EditSMTPServer");
    EditSMTPServer->setPlaceholderText(QStringLiteral("host, host:port or smtp://user:password@host:587"));
    auto* mail = new QFormLayout(PanelEMail);
    mail->setContentsMargins(0, 0, 0, 0);
    mail->addRow(newLabel(PanelEMail, QStringLiteral("&From:"), EditFrom), EditFrom);
    mail->addRow(newLabel(PanelEMail, QStringLiteral("&To:"), EditTo), EditTo);
    mail->addRow(newLabel(PanelEMail, QStringLiteral("&Subject:"), EditSubject), EditSubject);
    mail->addRow(newLabel(PanelEMail, QStringLiteral("&Message:"), EditMailMessage), EditMailMessage);
    mail->addRow(newLabel(PanelEMail, QStringLiteral("SMT&P Server:"), EditSMTPServer), EditSMTPServer);

    PanelMessageBox = new QWidget(page);
    PanelMessageBox->setObjectName(QStringLiteral("PanelMessageBox"));
    EditMessageTitle = newEdit(PanelMessageBox, "EditMessageTitle");
    EditMessage = new QPlainTextEdit(PanelMessageBox);
    EditMessage->setObjectName(QStringLiteral("EditMessage"));
    EditMessage->setTabChangesFocus(true);
    auto* message = new QFormLayout(PanelMessageBox);
    message->setContentsMargins(0, 0, 0, 0);
    message->addRow(newLabel(PanelMessageBox, QStringLiteral("&Title:"), EditMessageTitle), EditMessageTitle);
    message->addRow(newLabel(PanelMessageBox, QStringLiteral("&Message:"), EditMessage), EditMessage);

    auto* head = new QHBoxLayout;
    head->addWidget(Image1);
    head->addWidget(edtTaskName, 1);
    auto* gridButtons = new QVBoxLayout;
    gridButtons->addWidget(btnAddAction);
    gridButtons->addWidget(btDeleteAction);
    auto* actions = new QHBoxLayout;
    actions->addWidget(StringGrid1, 1);
    actions->addLayout(gridButtons);
    actions->setAlignment(gridButtons, Qt::AlignTop);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(head);
    layout->addLayout(actions);
    layout->addSpacing(4);
    layout->addWidget(m_program);
    layout->addWidget(PanelEMail, 1);
    layout->addWidget(PanelMessageBox, 1);
    // The creator is the task's, not an action's: its row stays below the panel of any action.
    const QFormLayout::TakeRowResult creatorRow = m_program->Form()->takeRow(m_program->Creator());
    auto* creator = new QFormLayout;
    creator->addRow(creatorRow.labelItem->widget(), creatorRow.fieldItem->widget());
    delete creatorRow.labelItem;
    delete creatorRow.fieldItem;
    layout->addLayout(creator);
    layout->addStretch();
    // One label column for the program, the e-mail, the message and the creator.
    QList<QLabel*> labels;
    for (QFormLayout* form : {m_program->Form(), mail, message, creator}) {
        for (int row = 0; row < form->rowCount(); ++row) {
            if (auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget()))
                labels << label;
        }
    }
    int labelWidth = 0;
    for (const QLabel* label : labels)
        labelWidth = qMax(labelWidth, label->sizeHint().width());
    for (QLabel* label : labels)
        label->setMinimumWidth(labelWidth);
    return page;
}

void TPropsDlg::fillActionRow(int row)
{
    const TTaskAction& a = m_actions[size_t(row)];
    const auto cell = [&](int column, const QString& text) {
        auto* item = StringGrid1->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            StringGrid1->setItem(row, column, item);
        }
        item->setText(text);
        item->setToolTip(text);
    };
    cell(0, ActionKindText(a.kind));
    cell(1, ActionDetailsText(a));
}

void TPropsDlg::ShowActionPanel(int row)
{
    const bool any = row >= 0 && size_t(row) < m_actions.size();
    const TTaskActionKind kind = any ? m_actions[size_t(row)].kind : akExec;
    m_program->setVisible(!any || kind == akExec);
    PanelEMail->setVisible(any && kind == akEmail);
    PanelMessageBox->setVisible(any && kind == akMessage);
    btDeleteAction->setEnabled(m_actions.size() > 1);
}

void TPropsDlg::LoadAction(int row)
{
    m_shownAction = row;
    if (row < 0 || size_t(row) >= m_actions.size())
        return;
    const TTaskAction& a = m_actions[size_t(row)];
    m_program->Application()->setText(a.path);
    m_program->Parameters()->setText(a.arguments);
    m_program->WorkDir()->setText(a.workingDirectory);
    EditFrom->setText(a.from);
    EditTo->setText(a.to);
    EditSubject->setText(a.subject);
    EditMailMessage->setPlainText(a.kind == akEmail ? a.body : QString());
    EditSMTPServer->setText(a.server);
    EditMessageTitle->setText(a.title);
    EditMessage->setPlainText(a.kind == akMessage ? a.body : QString());
    showApplicationIcon();
}

void TPropsDlg::SaveAction(int row)
{
    if (row < 0 || size_t(row) >= m_actions.size())
        return;
    TTaskAction& a = m_actions[size_t(row)];
    switch (a.kind) {
    case akExec:
        a.path = m_program->Application()->text().trimmed();
        a.arguments = m_program->Parameters()->text();
        a.workingDirectory = m_program->WorkDir()->text().trimmed();
        break;
    case akEmail:
        a.from = EditFrom->text().trimmed();
        a.to = EditTo->text().trimmed();
        a.subject = EditSubject->text();
        a.body = EditMailMessage->toPlainText();
        a.server = EditSMTPServer->text().trimmed();
        break;
    case akMessage:
        a.title = EditMessageTitle->text();
        a.body = EditMessage->toPlainText();
        break;
    }
    fillActionRow(row);
}

void TPropsDlg::StringGrid1SelectCell(int row)
{
    if (row == m_shownAction || row < 0)
        return;
    SaveAction(m_shownAction);
    LoadAction(row);
    ShowActionPanel(row);
}

void TPropsDlg::btnAddActionClick()
{
    const int kind = AskActionKind(this);
    if (kind < 0)
        return;
    SaveAction(m_shownAction);
    TTaskAction a;
    a.kind = TTaskActionKind(kind);
    m_actions.push_back(a);
    const int row = int(m_actions.size()) - 1;
    StringGrid1->setRowCount(row + 1);
    fillActionRow(row);
    m_shownAction = -1;
    StringGrid1->setCurrentCell(row, 0);
}

void TPropsDlg::btDeleteActionClick()
{
    const int row = StringGrid1->currentRow();
    if (m_actions.size() < 2 || row < 0)
        return;
    m_actions.erase(m_actions.begin() + row);
    m_shownAction = -1;  // the panel's values go with the row
    StringGrid1->removeRow(row);
    const int next = qMin(row, int(m_actions.size()) - 1);
    StringGrid1->setCurrentCell(next, 0);
    LoadAction(next);
    ShowActionPanel(next);
}

void TPropsDlg::saveAllActions()
{
    SaveAction(m_shownAction);
    while (m_task->ActionsCount() > 0)
        m_task->RemoveAction(1);
    for (size_t i = 0; i < m_actions.size(); ++i) {
        const TTaskAction& a = m_actions[i];
        m_task->InsertAction(a.kind);
        m_task->SetCurrentAction(int(i) + 1);
        switch (a.kind) {
        case akExec:
            m_task->SetApplicationName(a.path);
            m_task->SetParameters(a.arguments);
            m_task->SetWorkingDirectory(a.workingDirectory);
            break;
        case akEmail:
            m_task->SetMailSendFrom(a.from);
            m_task->SetMailSendTo(a.to);
            m_task->SetMailSubject(a.subject);
            m_task->SetMailContent(a.body);
            m_task->SetMailServer(a.server);
            break;
        case akMessage:
            m_task->SetMessTitle(a.title);
            m_task->SetMessText(a.body);
            break;
        }
    }
}

int TPropsDlg::invalidAction(QString* message)
{
    SaveAction(m_shownAction);
    for (size_t i = 0; i < m_actions.size(); ++i) {
        const TTaskAction& a = m_actions[i];
        if (a.kind == akExec && a.path.isEmpty())
            *message = QStringLiteral("Please enter the program the task runs.");
        else if (a.kind == akEmail && (a.to.isEmpty() || a.from.isEmpty() || a.server.isEmpty()))
            *message = QStringLiteral("Please enter the recipient, the sender and the SMTP server of the e-mail.");
        else
            continue;
        StringGrid1->setCurrentCell(int(i), 0);
        return int(i);
    }
    return -1;
}

TSelectActionDlg::TSelectActionDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectActionDlg"));
    setWindowTitle(QStringLiteral("Select Action"));
    rbRunApplication = new QRadioButton(QStringLiteral("Run application"), this);
    rbRunApplication->setObjectName(QStringLiteral("rbRunApplication"));
    rbRunApplication->setChecked(true);
    rbSendEMail = new QRadioButton(QStringLiteral("Send E-Mail"), this);
    rbSendEMail->setObjectName(QStringLiteral("rbSendEMail"));
    rbShowMessage = new QRadioButton(QStringLiteral("Show Message"), this);
    rbShowMessage->setObjectName(QStringLiteral("rbShowMessage"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rbRunApplication);
    layout->addWidget(rbSendEMail);
    layout->addWidget(rbShowMessage);
    layout->addSpacing(8);
    layout->addWidget(buttons);
}

int TSelectActionDlg::Kind() const
{
    return rbSendEMail->isChecked() ? kEmailAction : rbShowMessage->isChecked() ? kMessageAction : kExecAction;
}

int AskActionKind(QWidget* parent)
{
    TSelectActionDlg dialog(parent);
    return dialog.exec() == QDialog::Accepted ? dialog.Kind() : -1;
}

QWidget* TPropsDlg::newSchedulePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsSchedule"));
    lblNextRunTime = newLabel(page, QString(), nullptr, "lblNextRunTime");
    lblLastRunTime = newLabel(page, QString(), nullptr, "lblLastRunTime");
    cbSchedule = new QComboBox(page);
    cbSchedule->setObjectName(QStringLiteral("cbSchedule"));
    cbSchedule->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbSchedule->setMinimumContentsLength(20);
    connect(cbSchedule, &QComboBox::currentIndexChanged, this, guarded([this] { cbScheduleChange(); }));
    m_panels = new TTriggerPanels(TTriggerPanels::TDays::Several, page);
    connect(m_panels, &TTriggerPanels::Changed, this, guarded([this] { scheduleChanged(); }));
    m_users = new TSessionUserFields(page);
    m_users->hide();
    connect(m_users, &TSessionUserFields::Changed, this, guarded([this] { scheduleChanged(); }));

    auto* times = new QFormLayout;
    times->addRow(newLabel(page, QStringLiteral("Next Run Time:")), lblNextRunTime);
    times->addRow(newLabel(page, QStringLiteral("Last Run Time:")), lblLastRunTime);
    times->addRow(newLabel(page, QStringLiteral("&Schedule:"), cbSchedule), cbSchedule);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(times);
    layout->addSpacing(6);
    layout->addWidget(m_users);
    layout->addWidget(m_panels, 1);
    return page;
}

QWidget* TPropsDlg::newSettingsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsSettings"));
    ListVistaFlags = new QListWidget(page);
    ListVistaFlags->setObjectName(QStringLiteral("ListVistaFlags"));
    ListVistaFlags->setSelectionMode(QAbstractItemView::NoSelection);
    for (int f = 0; f < kVistaFlagCount; ++f) {
        auto* item = new QListWidgetItem(VistaFlagText(TTaskVistaFlag(f)), ListVistaFlags);
        item->setData(Qt::UserRole, f);
        item->setToolTip(UnappliedFlagReason(TTaskVistaFlag(f)));
    }
    ListVistaFlags->setFixedHeight(ListVistaFlags->sizeHintForRow(0) * kVisibleFlagRows + 2 * ListVistaFlags->frameWidth());
    connect(ListVistaFlags, &QListWidget::itemChanged, this, guarded([this](QListWidgetItem* item) { clbFlagsClickCheck(item); }));

    auto* idle = new QGroupBox(QStringLiteral(" Idle "), page);
    idle->setObjectName(QStringLiteral("GroupIdle"));
    EditIdle = newChoices(idle, "EditIdle", IdleDurationChoices());
    EditIdleWait = newChoices(idle, "EditIdleWait", IdleWaitChoices());
    auto* idleGrid = new QGridLayout(idle);
    idleGrid->addWidget(newLabel(idle, QStringLiteral("Start if the computer is idle for"), EditIdle), 0, 0);
    idleGrid->addWidget(EditIdle, 0, 1);
    idleGrid->addWidget(newLabel(idle, QStringLiteral("Wait idle for"), EditIdleWait), 1, 0);
    idleGrid->addWidget(EditIdleWait, 1, 1);
    idleGrid->setColumnStretch(2, 1);

    CheckTaskFails = newBox(page, "CheckTaskFails", QStringLiteral("If task fails, restart every"));
    EditRestartTime = newChoices(page, "EditRestartTime", RestartIntervalChoices());
    EditRestartCount = new QSpinBox(page);
    EditRestartCount->setObjectName(QStringLiteral("EditRestartCount"));
    EditRestartCount->setRange(0, 1000);
    CheckStopRuning = newBox(page, "CheckStopRuning", QStringLiteral("Stop the task, if it runs longer than"));
    EditStopRuning = newChoices(page, "EditStopRuning", StopRunningChoices());
    CheckDeleteAfter = newBox(page, "CheckDeleteAfter", QStringLiteral("If the task not scheduled to run again, delete after"));
    EditDeleteAfter = newChoices(page, "EditDeleteAfter", DeleteAfterChoices());
    connect(CheckTaskFails, &QCheckBox::clicked, this, guarded([this] { CheckTaskFailsClick(); }));
    connect(CheckStopRuning, &QCheckBox::clicked, this, guarded([this] { CheckStopRuningClick(); }));
    connect(CheckDeleteAfter, &QCheckBox::clicked, this, guarded([this] { CheckDeleteAfterClick(); }));

    // Each box with its choice on one line; the restart count under the restarts.
    auto* attempts = new QHBoxLayout;
    attempts->addWidget(newLabel(page, QStringLiteral("Attempt to restart up to"), EditRestartCount));
    attempts->addWidget(EditRestartCount);
    attempts->addWidget(newLabel(page, QStringLiteral("times")));
    attempts->addStretch();
    // Each box with its list beside it; the restart count and the delete list below.
    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 20);
    grid->addWidget(CheckTaskFails, 0, 0, 1, 2);
    grid->addWidget(EditRestartTime, 0, 2);
    grid->addLayout(attempts, 1, 1, 1, 3);
    grid->addWidget(CheckStopRuning, 2, 0, 1, 2);
    grid->addWidget(EditStopRuning, 2, 2);
    grid->addWidget(CheckDeleteAfter, 3, 0, 1, 4);
    grid->addWidget(EditDeleteAfter, 4, 1, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(3, 1);
    grid->setVerticalSpacing(4);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(4);
    layout->addWidget(newLabel(page, QStringLiteral("Flags"), ListVistaFlags));
    layout->addWidget(ListVistaFlags);
    layout->addWidget(idle);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

QWidget* TPropsDlg::newCustomPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCustom"));
    memComments = new QPlainTextEdit(page);
    memComments->setObjectName(QStringLiteral("memComments"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(newLabel(page, QStringLiteral("&Comments:"), memComments));
    layout->addWidget(memComments, 1);
    return page;
}

void TPropsDlg::LoadSettings()
{
    m_updating = true;
    edtTaskName->setText(m_task->Name());
    m_actions = m_task->Definition().actions;
    if (m_actions.empty())
        m_actions.emplace_back();  // a task without actions gets its program here
    StringGrid1->setRowCount(int(m_actions.size()));
    for (int row = 0; row < int(m_actions.size()); ++row)
        fillActionRow(row);
    m_shownAction = -1;
    StringGrid1->setCurrentCell(0, 0);
    LoadAction(0);
    ShowActionPanel(0);
    m_program->Creator()->setText(m_task->Creator());
    memComments->setPlainText(m_task->Comment());

    const TTaskVistaFlags flags = m_task->VistaFlags();
    for (int i = 0; i < ListVistaFlags->count(); ++i) {
        QListWidgetItem* item = ListVistaFlags->item(i);
        item->setCheckState(flags & VistaFlag(TTaskVistaFlag(item->data(Qt::UserRole).toInt())) ? Qt::Checked : Qt::Unchecked);
    }
    std::array<QString, 6> times;
    m_task->GetTimeProperties(times);
    EditStopRuning->setCurrentIndex(GetTimeIndex(StopRunningChoices(), times[tsExecutionTimeLimit]));
    EditRestartTime->setCurrentIndex(GetTimeIndex(RestartIntervalChoices(), times[tsRestartInterval]));
    EditRestartCount->setValue(times[tsRestartCount].trimmed().toInt());
    EditDeleteAfter->setCurrentIndex(GetTimeIndex(DeleteAfterChoices(), times[tsDeleteExpiredTaskAfter]));
    EditIdle->setCurrentIndex(GetTimeIndex(IdleDurationChoices(), times[tsIdleDuration]));
    EditIdleWait->setCurrentIndex(GetTimeIndex(IdleWaitChoices(), times[tsIdleWaitTimeout]));
    m_updating = false;

    ShowRunTimes();
    RefreshStates();
}

void TPropsDlg::showNextRunTime()
{
    // From the triggers as the form holds them, saved or not.
    const TTaskDefinition& d = m_task->Definition();
    lblNextRunTime->setText(runTimeText(d.enabled ? NextRunTimeOf(d, m_task->TaskScheduler()->Now()) : QDateTime()));
}

void TPropsDlg::ShowRunTimes()
{
    showNextRunTime();
    lblLastRunTime->setText(runTimeText(m_task->IsSaved() ? m_task->MostRecentRunTime() : QDateTime()));
    m_updating = true;
    cbSchedule->clear();
    if (m_task->Triggers().Count() > 0) {
        QStringList texts;
        m_task->Triggers().GetTriggerStrings(texts);
        cbSchedule->addItems(texts);
        cbSchedule->setCurrentIndex(0);
    }
    m_updating = false;
    ShowSchedule();
}

void TPropsDlg::ShowSchedule()
{
    const int index = cbSchedule->currentIndex();
    cbSchedule->setToolTip(cbSchedule->currentText());  // the whole line, wider than the box
    if (index < 0 || index >= m_task->Triggers().Count()) {
        m_shownTrigger = -1;
        m_panels->ShowKind(ttUnknown);
        m_users->hide();
        return;
    }
    m_shownTrigger = index;
    const QScopedValueRollback<bool> loading(m_updating, true);  // the panel's changes while it loads are no edits
    const TTriggerRecord& trigger = m_task->Triggers().Items(index)->Record();
    m_panels->Load(trigger, true);
    m_users->Load(trigger);
    m_users->setVisible(HasUserChoice(trigger.type));
}

void TPropsDlg::scheduleChanged()
{
    if (m_updating)
        return;
    SaveSchedule();
    m_task->Triggers().UpdateTriggers();
    showNextRunTime();
}

void TPropsDlg::SaveSchedule()
{
    if (m_shownTrigger < 0 || m_shownTrigger >= m_task->Triggers().Count())
        return;
    TTrigger* trigger = m_task->Triggers().Items(m_shownTrigger);
    if (IsTimeTriggerType(trigger->TriggerType())) {
        m_panels->Read().WriteTo(*trigger);
    } else if (HasUserChoice(trigger->TriggerType())) {
        trigger->SetUserName(m_users->UserName());
        if (HasConnectionChoice(trigger->TriggerType()))
            trigger->SetConnectionType(m_users->ConnectionType());
    } else {
        return;
    }
    // The line of the trigger says what it now holds.
    QStringList texts;
    m_task->Triggers().GetTriggerStrings(texts);
    m_updating = true;
    for (int i = 0; i < cbSchedule->count() && i < texts.size(); ++i)
        cbSchedule->setItemText(i, texts[i]);
    cbSchedule->setToolTip(cbSchedule->currentText());  // the whole line, wider than the box
    m_updating = false;
}

void TPropsDlg::cbScheduleChange()
{
    if (m_updating)
        return;
    SaveSchedule();  // the edits of the trigger shown stay with it
    ShowSchedule();
}

void TPropsDlg::RefreshStates()
{
    m_updating = true;
    const struct {
        QCheckBox* box;
        QComboBox* list;
    } pairs[] = {{CheckTaskFails, EditRestartTime}, {CheckStopRuning, EditStopRuning}, {CheckDeleteAfter, EditDeleteAfter}};
    for (const auto& p : pairs) {
        const bool on = p.list->currentIndex() >= 0;
        p.box->setChecked(on);
        p.list->setEnabled(on);
    }
    EditRestartCount->setEnabled(CheckTaskFails->isChecked());

    // A flag the runner does not act on is greyed out; the idle lists and the two flags that
    // follow idleness are on only while "Start if the computer is idle" is ticked.
    const TTaskScheduler* scheduler = m_task->TaskScheduler();
    const bool idle = ListVistaFlags->item(tfvRunOnlyIfIdle)->checkState() == Qt::Checked &&
                      scheduler->AppliesVistaFlag(tfvRunOnlyIfIdle);
    for (int f = 0; f < ListVistaFlags->count(); ++f) {
        const bool on = scheduler->AppliesVistaFlag(TTaskVistaFlag(f)) &&
                        (idle || (f != tfvStopOnIdleEnd && f != tfvRestartOnIdle));
        ListVistaFlags->item(f)->setFlags(on ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::ItemIsUserCheckable);
    }
    EditIdle->setEnabled(idle);
    EditIdleWait->setEnabled(idle);
    m_updating = false;
}

void TPropsDlg::clbFlagsClickCheck(QListWidgetItem* item)
{
    if (m_updating)
        return;
    // Ticking idleness offers the lengths a new form shows where a list has none.
    if (item && item->data(Qt::UserRole).toInt() == tfvRunOnlyIfIdle && item->checkState() == Qt::Checked) {
        if (EditIdle->currentIndex() < 0)
            EditIdle->setCurrentIndex(kIdleDurationIndex);
        if (EditIdleWait->currentIndex() < 0)
            EditIdleWait->setCurrentIndex(kIdleWaitIndex);
    }
    RefreshStates();
}

void TPropsDlg::boxClicked(QCheckBox* box, QComboBox* list)
{
    if (m_updating)
        return;
    list->setCurrentIndex(box->isChecked() ? kTickedTimeIndex : -1);
    RefreshStates();
}

void TPropsDlg::CheckTaskFailsClick()
{
    boxClicked(CheckTaskFails, EditRestartTime);
}

void TPropsDlg::CheckStopRuningClick()
{
    boxClicked(CheckStopRuning, EditStopRuning);
}

void TPropsDlg::CheckDeleteAfterClick()
{
    boxClicked(CheckDeleteAfter, EditDeleteAfter);
}

void TPropsDlg::SaveSettings()
{
    if (m_pages & pgCustom)
        m_task->SetComment(memComments->toPlainText());
    if (m_pages & pgSettings) {
        std::array<QString, 6> times;
        times[tsExecutionTimeLimit] = ItemTextToDuration(EditStopRuning->currentText());
        times[tsRestartInterval] = ItemTextToDuration(EditRestartTime->currentText());
        times[tsRestartCount] = CheckTaskFails->isChecked() ? QString::number(EditRestartCount->value()) : QString();
        times[tsDeleteExpiredTaskAfter] = ItemTextToDuration(EditDeleteAfter->currentText());
        times[tsIdleDuration] = ItemTextToDuration(EditIdle->currentText());
        times[tsIdleWaitTimeout] = ItemTextToDuration(EditIdleWait->currentText());
        m_task->SetTimeProperties(times);
    }
    if (m_pages & pgTask) {
        saveAllActions();
        m_task->SetCreator(m_program->Creator()->text());
    }
    if (m_pages & pgSettings) {
        TTaskVistaFlags flags = m_task->VistaFlags();
        for (int i = 0; i < ListVistaFlags->count(); ++i) {
            const QListWidgetItem* item = ListVistaFlags->item(i);
            const TTaskVistaFlags bit = VistaFlag(TTaskVistaFlag(item->data(Qt::UserRole).toInt()));
            flags = item->checkState() == Qt::Checked ? flags | bit : flags & ~bit;
        }
        m_task->SetVistaFlags(flags);
    }
    m_task->SetCurrentAction(1);
    if (m_pages & pgSchedule)
        SaveSchedule();
}

void TPropsDlg::btnOKClick()
{
    QString message;
    if ((m_pages & pgTask) && invalidAction(&message) >= 0) {
        Prompter().Message(windowTitle(), message, TPrompter::Icon::Warning, TPrompter::Buttons::Ok);
        PageControl->setCurrentWidget(m_program->parentWidget());
        (m_program->isVisible() ? static_cast<QWidget*>(m_program->Application()) : StringGrid1)->setFocus();
        return;
    }
    if ((m_pages & pgSchedule) && !keepsUsers())
        return;
    SaveSettings();
    accept();
}

bool TPropsDlg::keepsUsers()
{
    SaveSchedule();  // the trigger shown, as its fields say
    const std::vector<TTriggerRecord> triggers = m_task->Triggers().Records();
    for (int i = 0; i < int(triggers.size()); ++i) {
        const TTriggerRecord& t = triggers[size_t(i)];
        if (!HasUserChoice(t.type))
            continue;
        // "Specific User" with no name would be taken for "Any User".
        const bool nameless = i == m_shownTrigger && m_users->SpecificUser() && t.userName.isEmpty();
        // A user kept as the form was opened (asked about when it was chosen) is not asked again.
        const bool asLoaded = i < int(m_loadedTriggers.size()) && m_loadedTriggers[size_t(i)].userName == t.userName;
        const QString question = nameless || asLoaded ? QString() : UnknownUserQuestion(t);
        if (!nameless && question.isEmpty())
            continue;
        if (nameless)
            Prompter().Message(windowTitle(), QStringLiteral("Please enter the user whose sessions start the task."),
                               TPrompter::Icon::Warning, TPrompter::Buttons::Ok);
        else if (Prompter().Message(windowTitle(), question, TPrompter::Icon::Question, TPrompter::Buttons::YesNo)
                 == TPrompter::Answer::Yes)
            continue;
        PageControl->setCurrentWidget(cbSchedule->parentWidget());
        cbSchedule->setCurrentIndex(i);  // shows that trigger (its fields) when another was shown
        m_users->User()->setFocus();
        m_users->User()->selectAll();
        return false;
    }
    return true;
}

void TPropsDlg::showApplicationIcon()
{
    Image1->setPixmap(ProgramIcon(m_program->Application()->text().trimmed(), style()).pixmap(32, 32));
}

bool EditTaskProperties(TTaskItem* task, QWidget* parent)
{
    task->Activate();
    bool saved = false;
    try {
        TPropsDlg form(task, TPropsDlg::pgAll, parent);
        saved = form.exec() == QDialog::Accepted;
    } catch (...) {
        task->Deactivate(false);
        throw;
    }
    task->Deactivate(saved);
    if (saved)
        WarnOfLoginManager(task, QStringLiteral("%1 Properties").arg(task->Name()));
    return saved;
}

void WarnOfLoginManager(TTaskItem* task, const QString& title)
{
    const TTaskDefinition& d = task->Definition();
    if (!NeedsLoginManager(d))
        return;
    const TTaskScheduler* scheduler = task->TaskScheduler();
    const QString warning = TaskStartWarning(task->Name(), d, scheduler->LoginManagerProblem(), scheduler->UserName());
    if (!warning.isEmpty())
        Prompter().Message(title, warning, TPrompter::Icon::Warning, TPrompter::Buttons::Ok);
}
