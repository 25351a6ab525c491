/*
 * Leads the user through the pages that describe a new task and builds the scheduler's item along
 * the way. Leaving the name page creates the item, or takes over an existing one of that name, and
 * writes the program and a first trigger into it; leaving the trigger page replaces its triggers
 * with the one shown. Which page follows depends on the kind of trigger, so both directions ask
 * for it. The item is saved only on Finish, and going back from the trigger page or cancelling
 * drops it. Questions the user has answered with "keep it" are remembered, so the same value is
 * not asked about twice in a row.
 */
#include "tasks/windows/TaskWizard.h"

#include "tasks/core/USessionTriggers.h"
#include "tasks/core/saTask.h"
#include "tasks/windows/Props.h"
#include "tasks/windows/UProgramFields.h"
#include "tasks/windows/USessionUserFields.h"
#include "tasks/windows/UTriggerPanels.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/UStepList.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// This order fills the list of steps. It has to agree with the numeric values of TNewTaskPage and
// with the order in which the constructor adds the pages, because showPage uses int(page) as the
// index into both.
const TNewTaskPage kPages[] = {TNewTaskPage::CustomData, TNewTaskPage::TaskName, TNewTaskPage::TriggerDetails,
                               TNewTaskPage::AccountInfo, TNewTaskPage::Finish};

QLabel* newText(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

QWidget* newPage(QWidget* parent, const QString& name)
{
    auto* page = new QWidget(parent);
    // Works on a copy, as remove changes the string in place: "Account Info" gives
    // "tsAccountInfo".
    page->setObjectName(QStringLiteral("ts") + QString(name).remove(u' '));
    return page;
}

}  // namespace

// The scheduler is used but not owned; it must not be null and must outlive the wizard.
TNewTaskWizard::TNewTaskWizard(TTaskScheduler* scheduler, QWidget* parent) : QDialog(parent), m_scheduler(scheduler)
{
    setObjectName(QStringLiteral("NewTaskWizard"));
    setWindowTitle(QStringLiteral("Scheduled task wizard"));

    m_steps = new TStepList(this);
    for (TNewTaskPage p : kPages)
        m_steps->AddItem(NewTaskPageName(p));
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    // A braced list is evaluated from left to right, so the pages are built and added in the order
    // of kPages.
    for (QWidget* page : {newCustomData(), newTaskName(), newTriggerDetails(), newAccountInfo(), newFinish()})
        m_pages->addWidget(page);

    btnBack = new QPushButton(QStringLiteral("< &Back"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(QStringLiteral("&Next >"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    // Enter in a line edit presses Next.
    btnNext->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnBack, &QPushButton::clicked, this, guarded([this] { btnBackClick(); }));
    connect(btnNext, &QPushButton::clicked, this, guarded([this] { btnNextClick(); }));
    // Only ends the dialog; ShowNewTaskWizard sees the rejection and drops the item.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addSpacing(8);
    buttons->addWidget(btnCancel);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(14, 12, 12, 10);
    right->addWidget(m_pages, 1);
    right->addWidget(line);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_steps);
    layout->addLayout(right, 1);
    setFixedSize(ClientWidth, ClientHeight);

    // The fields are filled only now because their change signals lead to UpdateActions, which
    // needs the Next and Back buttons. One moment serves as the starting point of the trigger
    // panels.
    const QDateTime now = m_scheduler->Now();
    m_panels->SetMoment(now);
    // The program offered first is this application itself; applyCustomData compares with the same
    // path later.
    m_program->Application()->setText(QCoreApplication::applicationFilePath());
    m_program->Creator()->setText(m_scheduler->UserName());
    edtAccount->setText(m_scheduler->UserName());
    ComboBox1->setCurrentIndex(0);
    showPage(TNewTaskPage::CustomData);
}

TNewTaskWizard::~TNewTaskWizard() = default;

QWidget* TNewTaskWizard::newCustomData()
{
    QWidget* page = newPage(this, NewTaskPageName(TNewTaskPage::CustomData));
    m_program = new TProgramFields(page);
    connect(m_program, &TProgramFields::ApplicationChanged, this, [this] { UpdateActions(); });
    memComments = new QPlainTextEdit(page);
    memComments->setObjectName(QStringLiteral("memComments"));
    memComments->setPlaceholderText(QStringLiteral("Type your comments here..."));
    // Otherwise Tab would type a tab character into the comment instead of moving to the next
    // field.
    memComments->setTabChangesFocus(true);
    auto* comments = new QLabel(QStringLiteral("C&omments:"), page);
    comments->setBuddy(memComments);
    // Added to the form of the program fields, so the comment lines up with their labels.
    m_program->Form()->addRow(comments, memComments);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(newText(page, QStringLiteral("The program the task runs, with its parameters and the folder it "
                                                   "starts in (your home folder when empty).")));
    layout->addSpacing(6);
    layout->addWidget(m_program, 1);
    return page;
}

QWidget* TNewTaskWizard::newTaskName()
{
    QWidget* page = newPage(this, NewTaskPageName(TNewTaskPage::TaskName));
    edtTaskName = new QLineEdit(page);
    edtTaskName->setObjectName(QStringLiteral("edtTaskName"));
    connect(edtTaskName, &QLineEdit::textChanged, this, [this] { UpdateActions(); });
    ComboBox1 = new QComboBox(page);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(NewTaskKindTexts());
    // Connected after addItems, which already selects the first entry: a signal at that point
    // would reach UpdateActions before m_users and the buttons exist.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { UpdateActions(); });
    m_users = new TSessionUserFields(page);
    connect(m_users, &TSessionUserFields::Changed, this, [this] { UpdateActions(); });
    auto* nameLabel = newText(page, QStringLiteral("&Type a name for this task.  The task name can be the same name as "
                                                   "the program name."));
    nameLabel->setBuddy(edtTaskName);
    auto* kindLabel = newText(page, QStringLiteral("Perform this task:"));
    kindLabel->setBuddy(ComboBox1);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(nameLabel);
    layout->addWidget(edtTaskName);
    layout->addSpacing(14);
    layout->addWidget(kindLabel);
    layout->addWidget(ComboBox1);
    layout->addSpacing(8);
    layout->addWidget(m_users);
    layout->addStretch();
    return page;
}

QWidget* TNewTaskWizard::newTriggerDetails()
{
    QWidget* page = newPage(this, NewTaskPageName(TNewTaskPage::TriggerDetails));
    m_panels = new TTriggerPanels(TTriggerPanels::TDays::One, page);
    connect(m_panels, &TTriggerPanels::Changed, this, [this] { UpdateActions(); });
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(newText(page, QStringLiteral("Select the time and day you want this task to start.")));
    layout->addSpacing(6);
    layout->addWidget(m_panels, 1);
    return page;
}

QWidget* TNewTaskWizard::newAccountInfo()
{
    QWidget* page = newPage(this, NewTaskPageName(TNewTaskPage::AccountInfo));
    edtAccount = new QLineEdit(page);
    edtAccount->setObjectName(QStringLiteral("edtAccount"));
    edtAccount->setReadOnly(true);
    // Empty until showPage opens this page; the text is worked out anew at each visit, since the
    // trigger may have changed in between.
    lblRunsWhen = newText(page, QString(), "lblRunsWhen");
    lblRunsWhen->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* userLabel = newText(page, QStringLiteral("The task runs as if it was started by this user (tasks run as the "
                                                   "user who schedules them, with no password of their own):"));
    userLabel->setBuddy(edtAccount);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(userLabel);
    layout->addWidget(edtAccount);
    layout->addSpacing(12);
    layout->addWidget(lblRunsWhen);
    layout->addStretch();
    return page;
}

QWidget* TNewTaskWizard::newFinish()
{
    QWidget* page = newPage(this, NewTaskPageName(TNewTaskPage::Finish));
    // This label and the one for the next time are filled by showResults, which also runs after
    // "Advanced...".
    lblTaskResult = newText(page, QString(), "lblTaskResult");
    QFont bold = lblTaskResult->font();
    bold.setBold(true);
    lblTaskResult->setFont(bold);
    lblTaskNextTime = newText(page, QString(), "lblTaskNextTime");
    lblTaskNextTime->setFont(bold);
    btnAdvanced = new QPushButton(QStringLiteral("&Advanced..."), page);
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    connect(btnAdvanced, &QPushButton::clicked, this, guarded([this] { btnAdvancedClick(); }));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(newText(page, QStringLiteral("You have successfully scheduled the following task:")));
    layout->addWidget(lblTaskResult);
    layout->addSpacing(10);
    layout->addWidget(newText(page, QStringLiteral("The system will perform this task:")));
    layout->addWidget(lblTaskNextTime);
    layout->addSpacing(18);
    layout->addWidget(newText(page, QStringLiteral("Click Finish to add this task to your schedule.")));
    layout->addSpacing(10);
    auto* advanced = new QHBoxLayout;
    advanced->addWidget(newText(page, QStringLiteral("Click Advanced to set up additional properties for this task.")), 1);
    advanced->addWidget(btnAdvanced);
    layout->addLayout(advanced);
    layout->addStretch();
    return page;
}

void TNewTaskWizard::SetApplicationName(const QString& name)
{
    m_program->Application()->setText(name);
}

// m_page is set first, because triggerKind and UpdateActions go by it. UpdateActions comes before
// the focus is set: a disabled button does not accept the focus, and Next may still be disabled
// from the page before.
void TNewTaskWizard::showPage(TNewTaskPage page)
{
    m_page = page;
    m_pages->setCurrentIndex(int(page));
    m_steps->SetItemIndex(int(page));
    if (page == TNewTaskPage::AccountInfo)
        showAccountInfo();
    showResults();
    UpdateActions();
    QWidget* focus = page == TNewTaskPage::CustomData ? static_cast<QWidget*>(m_program->Application())
                     : page == TNewTaskPage::TaskName ? static_cast<QWidget*>(edtTaskName)
                                                      : static_cast<QWidget*>(btnNext);
    focus->setFocus();
}

void TNewTaskWizard::showAccountInfo()
{
    TWhenItRuns facts;
    facts.userName = m_scheduler->UserName();
    // Without an item, or with one that has no trigger, the text is made from the bare kind chosen
    // in the list. Otherwise the record of the first trigger is used, with its user and times.
    TTriggerRecord trigger;
    trigger.type = triggerKind();
    const bool made = m_item && m_item->Triggers().Count() > 0;
    if (made)
        trigger = m_item->Triggers().Items(0)->Record();
    const bool watched = made && IsWatchedTrigger(trigger);
    if (watched) {  // asked of the runner, as the warning after Finish asks it
        facts.loginManagerProblem = m_scheduler->LoginManagerProblem();
    } else {
        // For a trigger that is not watched, the answer depends on the backend and on lingering;
        // loginManagerProblem then keeps its default. A scheduler without a backend gives an empty
        // name.
        facts.backendName = m_scheduler->Backend() ? m_scheduler->Backend()->name() : QString();
        facts.linger = m_scheduler->LingerState(&facts.lingerWhy);
    }
    lblRunsWhen->setText(NewTaskWhenItRunsText(trigger, watched, facts));
}

// The list has one monthly choice, while the trigger page lets the user pick between a date and a
// weekday. So on that page the panel decides: with ttMonthlyDate listed and the weekday form
// shown, the result is ttMonthlyDow. On the other pages the listed kind counts.
TTriggerType TNewTaskWizard::triggerKind() const
{
    const TTriggerType listed = NewTaskKindType(ComboBox1->currentIndex());
    if (m_page == TNewTaskPage::TriggerDetails && (listed == ttMonthlyDate || listed == ttMonthlyDow))
        return m_panels->ShownKind();
    return listed;
}

void TNewTaskWizard::UpdateActions()
{
    bool next = true;
    switch (m_page) {
    case TNewTaskPage::CustomData:  // a task without a program would only fail at its time
        next = !m_program->Application()->text().trimmed().isEmpty();
        break;
    case TNewTaskPage::TaskName: {
        const TTriggerType kind = NewTaskKindType(ComboBox1->currentIndex());
        m_users->ShowKind(kind);
        // Needs a chosen kind and a name that is not blank. Where the kind offers a choice of user
        // and a specific one is selected, a user name is needed too: "Backup" with that choice and
        // an empty user keeps Next disabled.
        next = ComboBox1->currentIndex() >= 0 && !edtTaskName->text().trimmed().isEmpty() &&
               (!HasUserChoice(kind) || !m_users->SpecificUser() || !m_users->UserName().isEmpty());
        break;
    }
    case TNewTaskPage::TriggerDetails:
        // The panels are read at each change, and Next stays disabled until what they hold makes a
        // complete trigger.
        next = m_panels->Read().Complete();
        break;
    default:
        break;
    }
    btnNext->setEnabled(next);
    btnNext->setText(m_page == TNewTaskPage::Finish ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
    btnBack->setEnabled(m_page != TNewTaskPage::CustomData);
}

void TNewTaskWizard::btnNextClick()
{
    // Checked again at the click, so the step does not rest on a button state set earlier. A
    // return inside the switch keeps the current page.
    UpdateActions();
    if (!btnNext->isEnabled())
        return;
    switch (m_page) {
    case TNewTaskPage::TaskName:
        if (!leaveTaskName())
            return;
        break;
    case TNewTaskPage::TriggerDetails:
        // Written first, because changesPassedStart looks at the item's trigger and not at the
        // page.
        leaveTriggerDetails();
        if (changesPassedStart())
            return;
        break;
    case TNewTaskPage::Finish:
        // Asked again, since "Advanced..." may have changed the start, or the time may have gone
        // by while this page was open. If the user wants to change it, the trigger page comes up
        // with the current values.
        if (changesPassedStart()) {
            showTriggerDetails();
            return;
        }
        SaveItem();  // a save that fails keeps the wizard open, with everything typed
        WarnOfLoginManager(m_item, windowTitle());
        accept();
        return;
    default:
        break;
    }
    // triggerKind is asked while m_page is still the page being left, so the monthly form chosen
    // on the trigger page counts.
    showPage(NextNewTaskPage(m_page, triggerKind()));
}

void TNewTaskWizard::btnBackClick()
{
    // The item goes, so Next on the name page looks for an existing task again and asks again
    // before replacing it. Going back from a later page keeps the item.
    if (m_page == TNewTaskPage::TriggerDetails)
        CancelItem();
    const TNewTaskPage previous = PreviousNewTaskPage(m_page, triggerKind());
    if (previous == TNewTaskPage::TriggerDetails)
        showTriggerDetails();
    else
        showPage(previous);
}

void TNewTaskWizard::showTriggerDetails()
{
    // The page shows the trigger as "Advanced..." left it: Next writes the page into it.
    if (m_item && m_item->Triggers().Count() > 0)
        m_panels->Load(m_item->Triggers().Items(0)->Record(), false);
    showPage(TNewTaskPage::TriggerDetails);
}

// True means the user wants to go back and change the start. False covers an item without a
// trigger, a start that needs no question and a start already accepted.
bool TNewTaskWizard::changesPassedStart()
{
    if (!m_item || m_item->Triggers().Count() == 0)
        return false;
    const TTriggerRecord& trigger = m_item->Triggers().Items(0)->Record();
    const QString question = PassedStartQuestion(trigger, m_scheduler->Now());
    // Built from date, hour and minute to recognise the start again: after 08:00 is kept, another
    // Next with 08:00 asks nothing, but a change to 09:00 that has also passed asks once more.
    const QDateTime start(trigger.beginDate, QTime(trigger.startHour, trigger.startMinute));
    if (question.isEmpty() || start == m_keptPassedStart)
        return false;
    if (Prompter().Message(windowTitle(), question, TPrompter::Icon::Question, TPrompter::Buttons::YesNo)
        == TPrompter::Answer::Yes)
        return true;
    m_keptPassedStart = start;  // asked once for this start
    return false;
}

// False keeps the page open, when the user is to be corrected or an existing task is not to be
// replaced. The user is checked first, before an item is touched.
bool TNewTaskWizard::leaveTaskName()
{
    const QString name = edtTaskName->text().trimmed();
    const TTriggerType kind = triggerKind();
    if (!keepsUser(kind))
        return false;
    // An item kept from an earlier visit (Back from "Account Info") goes when the name changed.
    if (m_item && m_item->Name() != name)
        CancelItem();
    if (!m_item && !createTaskItem(name))
        return false;
    // Runs for a kept item as well, so changes made on the first page after going back still reach
    // it.
    applyCustomData();
    TTrigger* trigger = m_item->Triggers().Items(0);
    trigger->SetTriggerType(kind);
    trigger->SetBeginDate(m_scheduler->Now().date());
    // An event kind gets its time, user and connection here. For the others only the panel is
    // prepared; leaveTriggerDetails later replaces this trigger with what the page holds.
    if (IsEventKind(kind)) {
        trigger->SetStartTime(m_scheduler->Now().time());
        trigger->SetUserName(HasUserChoice(kind) ? m_users->UserName() : QString());
        trigger->SetConnectionType(m_users->ConnectionType());
    } else {
        m_panels->ShowKind(kind);
    }
    return true;
}

bool TNewTaskWizard::keepsUser(TTriggerType kind)
{
    TTriggerRecord trigger;
    trigger.type = kind;
    // A name left in the field does not count when the kind has no choice of user.
    trigger.userName = HasUserChoice(kind) ? m_users->UserName() : QString();
    trigger.connectionType = m_users->ConnectionType();
    // Only the last accepted name is remembered: after "guest" is kept it passes without a
    // question, while a different unknown name is asked about.
    if (trigger.userName.isEmpty() || trigger.userName == m_keptUnknownUser)
        return true;
    const QString question = UnknownUserQuestion(trigger);
    if (question.isEmpty())
        return true;
    if (Prompter().Message(windowTitle(), question, TPrompter::Icon::Question, TPrompter::Buttons::YesNo)
        == TPrompter::Answer::Yes) {
        m_keptUnknownUser = trigger.userName;  // asked once for this name
        return true;
    }
    // The name is selected, so typing replaces it at once.
    m_users->User()->setFocus();
    m_users->User()->selectAll();
    return false;
}

void TNewTaskWizard::leaveTriggerDetails()
{
    const TNewTaskTrigger details = m_panels->Read();
    TTriggers& triggers = m_item->Triggers();
    // Everything is cleared first, so exactly one trigger remains after Next, whatever the item
    // had before. The type comes from the panels, as the monthly form may differ from the one
    // listed. The item must exist here; leaveTaskName provides it.
    triggers.Clear();
    details.WriteTo(*triggers.Add(details.type));
    triggers.UpdateTriggers();
}

// On a refusal m_item stays null and the name page stays open. On success the item has one trigger
// of the chosen kind, which leaveTaskName then fills.
bool TNewTaskWizard::createTaskItem(const QString& name)
{
    const TTriggerType kind = triggerKind();
    if (TTaskItem* existing = m_scheduler->ActivateTask(name)) {
        if (Prompter().Message(windowTitle(),
                               QStringLiteral("A task with the name %1 already exists.  Do you want to replace it?").arg(name),
                               TPrompter::Icon::Question, TPrompter::Buttons::YesNo)
            != TPrompter::Answer::Yes)
            return false;
        // The existing item is reused, not deleted: its triggers go here and its actions in
        // applyCustomData, while settings that neither touches stay. Nothing is saved before
        // Finish.
        existing->Activate();
        existing->Triggers().Clear();
        existing->Triggers().Add(kind);
        m_item = existing;
        return true;
    }
    m_item = m_scheduler->CreateNewItem(name);
    m_item->Triggers().Add(kind);
    return true;
}

void TNewTaskWizard::applyCustomData()
{
    const QString application = m_program->Application()->text().trimmed();
    // One program action: the wizard's (a task it replaces keeps none of its old ones).
    while (m_item->ActionsCount() > 0)
        m_item->RemoveAction(1);
    // Actions count from 1, unlike triggers, which count from 0. The loop above removes number 1
    // until none is left, so the new action is number 1, and it is made current before the setters
    // below, which name no action.
    m_item->InsertAction(kExecAction);
    m_item->SetCurrentAction(1);
    m_item->SetApplicationName(application);
    // The last argument tells whether the task runs this application itself, judged by an exact
    // match with its path.
    m_item->SetParameters(NewTaskParameters(m_program->Parameters()->text(), m_item->Name(),
                                            application == QCoreApplication::applicationFilePath()));
    m_item->SetWorkingDirectory(m_program->WorkDir()->text().trimmed());
    m_item->SetComment(memComments->toPlainText());
    m_item->SetCreator(m_program->Creator()->text());
}

// Does nothing on the pages before an item exists. One trigger gets the wizard's own wording; none
// or several, as "Advanced..." may leave them, get the item's trigger string.
void TNewTaskWizard::showResults()
{
    if (!m_item)
        return;
    lblTaskResult->setText(m_item->Name());
    lblTaskNextTime->setText(m_item->Triggers().Count() == 1 ? NewTaskFinishText(m_item->Triggers().Items(0)->Record())
                                                              : m_item->TriggerString());
}

void TNewTaskWizard::btnAdvancedClick()
{
    if (!m_item)
        return;
    // The dialog works on the wizard's item directly. Its result is not looked at; the labels are
    // read again either way.
    TPropsDlg props(m_item, TPropsDlg::pgSchedule | TPropsDlg::pgSettings, this);
    props.exec();
    showResults();
}

void TNewTaskWizard::SaveItem()
{
    if (m_item)
        m_item->Deactivate(true);
}

// Can be called without an item. The pointer is cleared before the Refresh, so the wizard holds
// none while the scheduler reads its tasks again.
void TNewTaskWizard::CancelItem()
{
    if (!m_item)
        return;
    m_item = nullptr;
    m_scheduler->Refresh();
}

bool ShowNewTaskWizard(TTaskScheduler* scheduler, TTaskItem*& item, const QString& applicationName, QWidget* parent)
{
    TNewTaskWizard wizard(scheduler, parent);
    // An empty name leaves the default from the constructor in the field.
    if (!applicationName.isEmpty())
        wizard.SetApplicationName(applicationName);
    // Set before the dialog runs, so after a cancel the caller finds null and not an old pointer.
    // The item handed out belongs to the scheduler and remains usable after the wizard is gone.
    item = nullptr;
    if (wizard.exec() != QDialog::Accepted) {
        wizard.CancelItem();
        return false;
    }
    wizard.SaveItem();
    item = wizard.Item();
    return item != nullptr;
}
