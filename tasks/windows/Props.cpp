#include "tasks/windows/Props.h"

#include "tasks/core/UTaskCalendar.h"
#include "tasks/core/UTaskTimeChoices.h"
#include "tasks/core/saTask.h"
#include "tasks/core/saUtils.h"
#include "tasks/windows/UProgramFields.h"
#include "tasks/windows/UProgramIcon.h"
#include "tasks/windows/UTriggerPanels.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The rows of the flag list seen at once; the others scroll into view.
constexpr int kVisibleFlagRows = 8;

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
    m_program = new TProgramFields(page);
    connect(m_program, &TProgramFields::ApplicationChanged, this, [this] { showApplicationIcon(); });

    auto* head = new QHBoxLayout;
    head->addWidget(Image1);
    head->addWidget(edtTaskName, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(head);
    layout->addSpacing(8);
    layout->addWidget(m_program);
    layout->addStretch();
    return page;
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

    auto* times = new QFormLayout;
    times->addRow(newLabel(page, QStringLiteral("Next Run Time:")), lblNextRunTime);
    times->addRow(newLabel(page, QStringLiteral("Last Run Time:")), lblLastRunTime);
    times->addRow(newLabel(page, QStringLiteral("&Schedule:"), cbSchedule), cbSchedule);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(times);
    layout->addSpacing(6);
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
    m_program->Application()->setText(m_task->ActionsCount() ? m_task->ApplicationName() : QString());
    m_program->Parameters()->setText(m_task->Parameters());
    m_program->WorkDir()->setText(m_task->WorkingDirectory());
    m_program->Creator()->setText(m_task->Creator());
    showApplicationIcon();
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

void TPropsDlg::ShowRunTimes()
{
    const TTaskScheduler* scheduler = m_task->TaskScheduler();
    if (m_task->IsSaved()) {
        lblNextRunTime->setText(runTimeText(m_task->NextRunTime()));
        lblLastRunTime->setText(runTimeText(m_task->MostRecentRunTime()));
    } else {
        const TTaskDefinition& d = m_task->Definition();
        lblNextRunTime->setText(runTimeText(d.enabled ? NextRunTimeOf(d, scheduler->Now()) : QDateTime()));
        lblLastRunTime->setText(runTimeText(QDateTime()));
    }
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
    if (index < 0 || index >= m_task->Triggers().Count()) {
        m_shownTrigger = -1;
        m_panels->ShowKind(ttUnknown);
        return;
    }
    m_shownTrigger = index;
    m_panels->Load(m_task->Triggers().Items(index)->Record(), true);
}

void TPropsDlg::SaveSchedule()
{
    if (m_shownTrigger < 0 || m_shownTrigger >= m_task->Triggers().Count())
        return;
    TTrigger* trigger = m_task->Triggers().Items(m_shownTrigger);
    if (!IsTimeTriggerType(trigger->TriggerType()))
        return;
    m_panels->Read().WriteTo(*trigger);
    // The line of the trigger says what it now holds.
    QStringList texts;
    m_task->Triggers().GetTriggerStrings(texts);
    m_updating = true;
    for (int i = 0; i < cbSchedule->count() && i < texts.size(); ++i)
        cbSchedule->setItemText(i, texts[i]);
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
        m_task->SetApplicationName(m_program->Application()->text().trimmed());
        m_task->SetParameters(m_program->Parameters()->text());
        m_task->SetWorkingDirectory(m_program->WorkDir()->text().trimmed());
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
    if ((m_pages & pgTask) && m_program->Application()->text().trimmed().isEmpty()) {
        Prompter().Message(windowTitle(), QStringLiteral("Please enter the program the task runs."),
                           TPrompter::Icon::Warning, TPrompter::Buttons::Ok);
        PageControl->setCurrentWidget(m_program->parentWidget());
        m_program->Application()->setFocus();
        return;
    }
    SaveSettings();
    accept();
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
    return saved;
}
