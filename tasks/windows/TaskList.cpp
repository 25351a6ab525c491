/*
 * Shows the scheduler's tasks in a tree, one row per task, and runs, deletes or edits the selected
 * ones. A row keeps the task's stored name instead of a pointer, and the scheduler's item is
 * looked up by that name when it is needed. A full read empties the tree and fills it again, while
 * a timer compares the facts noted for each row with fresh ones and reads again just the rows that
 * differ. The windows that edit an item run with that timer stopped. An error in one task is
 * caught for that task alone, so the remaining tasks are still handled.
 */
#include "tasks/windows/TaskList.h"

#include "tasks/core/UTaskSettings.h"
#include "tasks/core/saUtils.h"
#include "tasks/windows/Props.h"
#include "tasks/windows/TaskWizard.h"
#include "tasks/windows/UProgramIcon.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The order is that of the header labels and of the widths in the constructor. fillRow loops from
// colSchedule to colCreator, so a new column belongs between these two and in both lists.
enum Column { colName, colSchedule, colNextRun, colLastRun, colStatus, colLastResult, colCreator };

// Keeps the watch of the runs' states off while a window works on the scheduler's items.
class TWatchPause {
public:
    // The timer must exist already, as it is asked at once whether it runs. A pause made inside
    // another one finds the timer stopped and leaves it stopped at its end; the outer one starts
    // it.
    explicit TWatchPause(QTimer* timer) : m_timer(timer), m_was(timer->isActive()) { m_timer->stop(); }
    // Runs on an early return and on an exception too, so the watch cannot stay off by accident.
    // The start begins a full new interval.
    ~TWatchPause()
    {
        if (m_was)
            m_timer->start();
    }
    // A copy would start the timer at its own end while the first pause is still in force.
    TWatchPause(const TWatchPause&) = delete;
    TWatchPause& operator=(const TWatchPause&) = delete;

private:
    QTimer* m_timer;
    bool m_was;
};

}  // namespace

TTaskListForm::TTaskListForm(const TTaskScheduler::Setup& setup, QWidget* parent)
    : QDialog(parent), m_scheduler(std::make_unique<TTaskScheduler>(setup))
{
    setObjectName(QStringLiteral("TaskListForm"));
    setWindowTitle(QStringLiteral("Task Scheduler"));
    m_scheduler->SetAutoRefresh(false);
    m_scheduler->SetDuplicate(tdError);
    m_scheduler->SetActive(true);

    // Every action made here reports its errors through guarded. acClose is made separately below:
    // QDialog::close returns a bool and does not fit the slot type.
    const auto action = [this](const char* name, const QString& text, const QString& hint, QStyle::StandardPixmap icon,
                               void (TTaskListForm::*slot)()) {
        auto* a = new QAction(style()->standardIcon(icon), text, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(text);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, guarded([this, slot] { (this->*slot)(); }));
        return a;
    };
    acNew = action("acNew", QStringLiteral("New Task"), QStringLiteral("Creates a new task"), QStyle::SP_FileIcon,
                   &TTaskListForm::acNewExecute);
    acRun = action("acRun", QStringLiteral("Run"), QStringLiteral("Runs the task immediately"), QStyle::SP_MediaPlay,
                   &TTaskListForm::acRunExecute);
    acDelete = action("acDelete", QStringLiteral("Delete"), QStringLiteral("Deletes the seleceted task(s)"),
                      QStyle::SP_TrashIcon, &TTaskListForm::acDeleteExecute);
    acDelete->setShortcut(QKeySequence::Delete);
    acProperties = action("acProperties", QStringLiteral("Properties"), QStringLiteral("Displays Properties Dialog"),
                          QStyle::SP_FileDialogDetailedView, &TTaskListForm::acPropertiesExecute);
    acRefresh = action("acRefresh", QStringLiteral("Refresh"), QStringLiteral("Refreshes the task list"),
                       QStyle::SP_BrowserReload, &TTaskListForm::acRefreshExecute);
    acRefresh->setShortcut(QKeySequence::Refresh);
    acClose = new QAction(QStringLiteral("Close"), this);
    acClose->setObjectName(QStringLiteral("acClose"));
    acClose->setStatusTip(QStringLiteral("Closes the application"));
    connect(acClose, &QAction::triggered, this, &QDialog::close);
    // The two actions with a shortcut also belong to the dialog itself, so their keys do not
    // depend on the toolbar being visible.
    addActions({acDelete, acRefresh});

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->addAction(acNew);
    bar->addSeparator();
    bar->addAction(acRun);
    bar->addSeparator();
    bar->addAction(acDelete);
    bar->addAction(acProperties);
    bar->addSeparator();
    bar->addAction(acRefresh);

    pnlTarget = new QLabel(this);
    pnlTarget->setObjectName(QStringLiteral("pnlTarget"));
    // A label paints the Window colour of its palette only when it fills its background.
    pnlTarget->setAutoFillBackground(true);
    QPalette caption = pnlTarget->palette();
    caption.setColor(QPalette::Window, QColor(0xbf, 0xcd, 0xdb));
    caption.setColor(QPalette::WindowText, QColor(0x20, 0x2a, 0x38));
    pnlTarget->setPalette(caption);
    pnlTarget->setContentsMargins(4, 3, 4, 3);

    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setRootIsDecorated(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy a right click emits customContextMenuRequested, which is connected below,
    // instead of opening a menu by itself.
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Schedule"), QStringLiteral("Next Run Time"),
                               QStringLiteral("Last Run Time"), QStringLiteral("Status"), QStringLiteral("Last Result"),
                               QStringLiteral("Creator")});
    // A run time, and the longest usual result, take what their texts need in this font; a
    // longer result (the login manager's reason) shows whole as the cell's tool tip.
    const QFontMetrics metrics = ListView->fontMetrics();
    // 123 is the least width; a larger font widens the column to the sample text plus 16 pixels.
    // The widths below follow the same pattern.
    const int runTime = qMax(123, metrics.horizontalAdvance(QStringLiteral("12/31/2024 12:00:00 AM")) + 16);
    const int partly = qMax(140, metrics.horizontalAdvance(QStringLiteral("Partly done: exit code 1")) + 16);
    const int result = qMax(partly, metrics.horizontalAdvance(QStringLiteral("Did not start: the user is not logged on")) + 16);
    // The status of a run with starts queued behind it, likewise.
    const int status = qMax(90, metrics.horizontalAdvance(QStringLiteral("Running; 2 starts queued")) + 16);
    // Schedule gives up what the short result text needs beyond 140: with partly at 165 it gets
    // 220 - 25 = 195, and the two still add up to 360. What the longer result text adds on top is
    // not taken off any column.
    const int widths[] = {140, 220 - (partly - 140), runTime, runTime, status, result, 70};
    for (int c = 0; c < int(std::size(widths)); ++c)
        ListView->setColumnWidth(c, widths[c]);
    ListView->header()->setStretchLastSection(true);
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // A double click, and Enter on a row (the style's activation), open the properties.
    connect(ListView, &QTreeWidget::itemActivated, this, guarded([this] { ListViewDblClick(); }));
    // The point is in the viewport's coordinates, so the viewport, not the tree with its header,
    // maps it to the screen.
    connect(ListView, &QWidget::customContextMenuRequested, this, guarded([this](const QPoint& at) {
                if (QMenu* popup = PopupAt(at))
                    popup->popup(ListView->viewport()->mapToGlobal(at));
            }));

    popSelected = new QMenu(this);
    popSelected->setObjectName(QStringLiteral("popSelected"));
    popSelected->addAction(acRun);
    popSelected->addSeparator();
    popSelected->addActions({acDelete, acProperties});
    popView = new QMenu(this);
    popView->setObjectName(QStringLiteral("popView"));
    popView->addAction(acNew);
    popView->addSeparator();
    popView->addAction(acRefresh);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(pnlTarget);
    layout->addWidget(ListView, 1);
    layout->addWidget(m_statusBar);
    resize(ClientWidth, ClientHeight);

    // The first fill needs the tree, the caption label and the actions, so it comes after them. It
    // is called directly, not through guarded, so an exception here leaves the constructor. The
    // timer starts after it and finds m_seen filled.
    acRefreshExecute();
    m_stateWatch = new QTimer(this);
    m_stateWatch->setObjectName(QStringLiteral("StateWatch"));
    m_stateWatch->setInterval(kStatePollMs);
    connect(m_stateWatch, &QTimer::timeout, this, guarded([this] { PollStates(); }));
    m_stateWatch->start();
}

TTaskListForm::~TTaskListForm() = default;

// Returning true ends the event here, so it does not travel on to a parent window. An empty tip
// clears the message.
bool TTaskListForm::event(QEvent* event)
{
    // The hints of the actions, as a main window shows them.
    if (event->type() == QEvent::StatusTip) {
        m_statusBar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TTaskListForm::acRefreshExecute()
{
    // config.ini may have changed since the list opened.
    m_scheduler->SetShowHidden(TTaskSettings::ShowHidden());
    // The names are taken before fillList, which deletes the rows and the selection with them.
    QStringList selected;
    for (const QTreeWidgetItem* row : ListView->selectedItems())
        selected << row->data(colName, Qt::UserRole).toString();
    fillList(selected);
}

// m_seen is emptied together with the rows, so no facts stay behind for tasks that are gone. A
// selected name the scheduler no longer lists is simply not found again.
void TTaskListForm::fillList(const QStringList& selectedTasks)
{
    ListView->clear();
    m_seen.clear();
    m_scheduler->Refresh();
    for (int i = 0; i < m_scheduler->Count(); ++i) {
        TTaskItem* task = m_scheduler->Items(i);
        auto* row = new QTreeWidgetItem(ListView, {task->Name()});
        // Must come before fillRow, which reads the stored name back from the row to find the task
        // and its file.
        row->setData(colName, Qt::UserRole, task->StoredName());
        fillRow(row);
        if (selectedTasks.contains(task->StoredName())) {
            row->setSelected(true);
            // NoUpdate moves the current row without touching the selection; a plain
            // setCurrentItem would drop the rows selected so far. With several names the last one
            // in list order ends up current, and the list scrolls to it.
            ListView->setCurrentItem(row, colName, QItemSelectionModel::NoUpdate);
        }
    }
    if (QTreeWidgetItem* current = ListView->currentItem(); current && current->isSelected())
        ListView->scrollToItem(current);
    pnlTarget->setText(QStringLiteral(" Scheduled tasks on ") + m_scheduler->TargetComputer());
    UpdateActions();
}

// Gives null for a null row and when the scheduler finds no task of that name, so callers test the
// result before they use it.
TTaskItem* TTaskListForm::itemOf(const QTreeWidgetItem* row) const
{
    return row ? m_scheduler->ActivateTask(row->data(colName, Qt::UserRole).toString()) : nullptr;
}

void TTaskListForm::fillRow(QTreeWidgetItem* row)
{
    // Cleared first, so a task that is gone or fails halfway does not keep texts of an earlier
    // read.
    for (int c = colSchedule; c <= colCreator; ++c)
        row->setText(c, QString());
    const QString stored = row->data(colName, Qt::UserRole).toString();
    // Noted before the task is read: a run that changes during the read then differs from the
    // noted facts, and the next poll reads the row again. It also stands before the return for a
    // missing task, so such a row is not filled anew at every poll.
    m_seen[stored] = runFactsOf(stored);
    TTaskItem* task = itemOf(row);
    if (!task)
        return;
    // The error stays in this row, and fillList goes on with the next task.
    try {
        task->Activate();
        // The program is asked for only when the task has an action; otherwise the icon is chosen
        // for an empty name.
        const QString application = task->ActionsCount() ? task->ApplicationName() : QString();
        row->setIcon(colName, ProgramIcon(application, style()));
        row->setText(colSchedule, task->TriggerString());
        row->setText(colNextRun, RunTimeText(task->NextRunTime()));
        row->setText(colLastRun, RunTimeText(task->MostRecentRunTime()));
        row->setText(colStatus, task->StatusText());
        row->setText(colLastResult, task->LastResult());
        row->setText(colCreator, task->Creator());
        for (int c = colName; c <= colCreator; ++c)
            row->setToolTip(c, c == colName ? application : row->text(c));
        if (const QString hint = task->LastResultHint(); !hint.isEmpty())
            row->setToolTip(colLastResult, hint);
    } catch (const Exception& e) {
        row->setText(colSchedule, e.message());
        row->setToolTip(colSchedule, e.message());
    }
    // Reached after success and after an error, so an activated item does not stay open. False
    // closes it without saving; the wizard saves with true.
    task->Deactivate(false);
}

// Reads from the task's file and does not activate the item, which keeps a poll over every row
// cheap. holderOf returns the holder and fills the state through the pointer.
TTaskListForm::TRunFacts TTaskListForm::runFactsOf(const QString& storedName) const
{
    const QString file = m_scheduler->Store().fileOf(storedName);
    TRunFacts facts;
    facts.holder = TTaskStore::holderOf(file, &facts.state);
    facts.queued = TTaskStore::queuedStarts(file);
    return facts;
}

// Goes by the rows present, so a task added elsewhere appears only with the next fillList. The
// iterator seen is not used after fillRow, which writes to m_seen. fillRow reads the facts once
// more and keeps those newer ones.
void TTaskListForm::PollStates()
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = ListView->topLevelItem(i);
        const QString stored = row->data(colName, Qt::UserRole).toString();
        const auto seen = m_seen.constFind(stored);
        if (seen == m_seen.cend() || !(*seen == runFactsOf(stored)))
            fillRow(row);
    }
}

QList<QTreeWidgetItem*> TTaskListForm::selectedRows() const
{
    QList<QTreeWidgetItem*> rows = ListView->selectedItems();
    // selectedItems does not promise the order of the list, so the rows are sorted by position:
    // Run starts them from top to bottom, and Delete reverses the result.
    std::sort(rows.begin(), rows.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return ListView->indexOfTopLevelItem(a) < ListView->indexOfTopLevelItem(b);
    });
    return rows;
}

void TTaskListForm::UpdateActions()
{
    const qsizetype selected = ListView->selectedItems().size();
    acProperties->setEnabled(selected == 1);
    acRun->setEnabled(selected >= 1);
    acDelete->setEnabled(selected >= 1);
}

bool TTaskListForm::NewTask(const QString& applicationName)
{
    TTaskItem* item = nullptr;
    // The wizard runs its own event loop, in which the timer would go on firing; fillRow would
    // then activate and deactivate items the wizard is working on. The pause lasts until the list
    // has been filled again.
    const TWatchPause pause(m_stateWatch);
    const bool saved = ShowNewTaskWizard(m_scheduler.get(), item, applicationName, this);
    // The item is not null here, since the wizard's function returns true only with an item. After
    // a cancel the rows stay as they are.
    if (saved)
        fillList({item->StoredName()});
    return saved;
}

void TTaskListForm::acNewExecute()
{
    NewTask(QString());
}

void TTaskListForm::acRunExecute()
{
    QStringList failures;
    for (QTreeWidgetItem* row : selectedRows()) {
        TTaskItem* task = itemOf(row);
        if (!task)
            continue;
        try {
            task->Activate();
            task->Run();
        } catch (const Exception& e) {
            failures << e.message();
        }
        task->Deactivate(false);
    }
    PollStates();  // and again as each run goes on
    // Shown after the poll, so the rows already tell of the runs that did start while the message
    // is open.
    if (!failures.isEmpty())
        Prompter().ShowError(failures.join(u'\n'));
}

void TTaskListForm::acDeleteExecute()
{
    if (ListView->selectedItems().isEmpty())
        return;
    if (Prompter().Message(windowTitle(), QStringLiteral("Are you sure you want to delete the selected task(s)?"),
                           TPrompter::Icon::Warning, TPrompter::Buttons::YesNo)
        != TPrompter::Answer::Yes)
        return;
    QList<QTreeWidgetItem*> rows = selectedRows();
    std::reverse(rows.begin(), rows.end());
    QStringList failures;
    for (QTreeWidgetItem* row : rows) {
        // By its name where that names it exactly ("Backup" for "Backup.job"), so messages say it.
        const QString stored = row->data(colName, Qt::UserRole).toString();
        const QString name = RemoveJobExtension(stored);
        try {
            m_scheduler->DeleteTask(AppendJobExtension(name) == stored ? name : stored);
            // Deleting the item also takes it out of the tree. A DeleteTask that throws skips this
            // line, so the row stays.
            delete row;
        } catch (const Exception& e) {
            failures << e.message();
        }
    }
    UpdateActions();
    if (!failures.isEmpty())
        Prompter().ShowError(failures.join(u'\n'));
}

void TTaskListForm::acPropertiesExecute()
{
    const QList<QTreeWidgetItem*> rows = selectedRows();
    if (rows.size() != 1)
        return;
    TTaskItem* task = itemOf(rows.first());
    if (!task)
        return;
    const TWatchPause pause(m_stateWatch);
    // True reads just the edited row. False reads the whole list, which deletes the rows, so the
    // pointers in rows must not be used after it.
    if (EditTaskProperties(task, this))
        fillRow(rows.first());
    else
        acRefreshExecute();
}

void TTaskListForm::ListViewDblClick()
{
    // Enter can arrive with several rows selected; the fresh count then disables Properties and
    // nothing opens.
    UpdateActions();
    if (acProperties->isEnabled())
        acPropertiesExecute();
}

// The selection alone decides, not the point: a right click on an empty area while rows are still
// selected gives popSelected.
QMenu* TTaskListForm::PopupAt(const QPoint& point)
{
    Q_UNUSED(point);
    UpdateActions();
    return ListView->selectedItems().isEmpty() ? popView : popSelected;
}
