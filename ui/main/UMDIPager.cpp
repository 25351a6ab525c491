/*
 * Opens forms as maximized child windows and keeps a tab strip and the window area on the same
 * selection. Tab and window are linked by a number, not by position: the id sits in the tab's data
 * and in the frame's property, and is searched for afresh at each use. Tab changes reach the area
 * through PageChanged, activations reach the strip through WindowActivated, and m_syncing, set
 * around the pager's own changes, keeps one from setting off the other. A child leaves by an
 * accepted close or by destruction, and both end in ChildClosed.
 */
#include "ui/main/UMDIPager.h"

#include "foundation/UWebSettings.h"
#include "platform/Exceptions.h"
#include "ui/UGuarded.h"
#include "ui/UCloseQuery.h"
#include "ui/UPrompter.h"
#include "ui/main/UTabRenameDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStyle>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QLabel>
#include <QTabBar>
#include <QVariant>

namespace {
// Ids start at 1, so a window without this property reads as 0 and matches no child.
const char* const idProperty = "pagerId";

// A child's frame that reports an accepted close at once (the frame itself is freed later).
class TPagerSubWindow : public QMdiSubWindow {
public:
    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QMdiSubWindow::closeEvent(event);
        // The base class decides first, so a refused close keeps the callback for the next
        // attempt. Moving it into a local keeps the callable alive while it runs and off the frame
        // afterwards.
        if (event->isAccepted() && OnClosed) {
            auto closed = std::move(OnClosed);
            closed();
        }
    }
};

QString formCreateErrorText(const QString& reason)
{
    const QString mail = TWebSettings::SupportEmail();
    QString text = mail.isEmpty() ? QStringLiteral("Form create error!")
                                  : QStringLiteral("Form create error, please send mail to ") + mail + u'!';
    if (!reason.isEmpty())
        text += u'\n' + reason;
    return text;
}
}  // namespace

TMDIPager::TMDIPager(QMdiArea* area, QTabBar* tabs, QWidget* mainForm)
    : m_area(area), m_tabs(tabs), m_mainForm(mainForm)
{
    // Changes made by the pager itself arrive here with m_syncing set and are dropped; the user's
    // clicks go on to PageChanged.
    connect(m_tabs, &QTabBar::currentChanged, this, guarded([this] {
                if (!m_syncing)
                    PageChanged();
            }));
    m_tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tabs, &QWidget::customContextMenuRequested, this,
            guarded([this](const QPoint& pos) { TabContextPopup(pos); }));
    connect(m_area, &QMdiArea::subWindowActivated, this,
            guarded([this](QMdiSubWindow* w) { WindowActivated(w); }));

    m_popup = new QMenu(mainForm);
    m_popup->setObjectName(QStringLiteral("pmTabs"));
    QAction* close = m_popup->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("mniCloseTab"));
    connect(close, &QAction::triggered, this, guarded([this] { CloseTab(); }));
    QAction* rename = m_popup->addAction(QStringLiteral("Rename"));
    rename->setObjectName(QStringLiteral("mniRenameTab"));
    connect(rename, &QAction::triggered, this, guarded([this] { RenameTab(); }));
    m_renameDlg = new TTabRenameDlg(mainForm);
}

TMDIPager::~TMDIPager() = default;

QWidget* TMDIPager::NewChild(const TFormCreator& create, const QString& caption)
{
    QWidget* form = nullptr;
    try {
        form = create();
        if (!form)
            throw Exception(QStringLiteral("No window was made."));
        // The counter only goes up, so a late signal from a closed child cannot hit the tab of a
        // newer one.
        const int id = ++m_nextId;
        auto* window = new TPagerSubWindow;
        window->setWidget(form);
        // The frame's icon (also shown at the menu bar's left while maximized) is the
        // child's own, else a plain document rather than the toolkit's logo.
        window->setWindowIcon(form->windowIcon().isNull() || form->windowIcon().cacheKey() == QApplication::windowIcon().cacheKey()
                                  ? window->style()->standardIcon(QStyle::SP_FileDialogDetailedView)
                                  : form->windowIcon());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setProperty(idProperty, id);
        m_area->addSubWindow(window);
        QPointer<TMDIPager> pager(this);
        // The frame may outlive the pager, hence the guarded pointer. A normal close reports here
        // and again on destruction; the second report finds no tab and ends at once.
        window->OnClosed = [pager, id] {
            if (pager)
                pager->ChildClosed(id);
        };
        // Freed without a close (the main window going): the tab goes all the same.
        connect(window, &QObject::destroyed, this, [this, id] { ChildClosed(id); });
        // The tab follows the window's own title (a file saved under a new name).
        connect(form, &QWidget::windowTitleChanged, this, [this, id](const QString& title) {
            // While RenameTab runs, the title is ignored, since that method sets the tab text
            // itself and this handler would put a space before it. Otherwise "a.sql" becomes "
            // a.sql", and a title that already starts with a space is kept.
            const int index = TabOfId(id);
            if (index >= 0 && !m_renaming && !title.trimmed().isEmpty())
                m_tabs->setTabText(index, title.startsWith(u' ') ? title : u' ' + title);
        });
        // And its own icon, none while it has none (a SQL window's open transaction).
        connect(form, &QWidget::windowIconChanged, this, [this, id, form](const QIcon& icon) {
            const int index = TabOfId(id);
            if (index >= 0)
                m_tabs->setTabIcon(index, form->testAttribute(Qt::WA_SetWindowIcon) ? icon : QIcon());
        });
        // Adding the first tab to an empty strip makes it current before its id is stored. Without
        // the flag PageChanged would run then and look for id 0.
        m_syncing = true;
        const int index = m_tabs->addTab(caption);
        m_tabs->setTabData(index, id);
        m_tabs->setCurrentIndex(index);
        m_syncing = false;
        m_tabs->show();
        window->showMaximized();
        m_area->setActiveSubWindow(window);
        emit ChildrenChanged();
        return form;
    } catch (const std::exception& e) {
        // The exception may have come while the flag was set; left on, it would cut the strip and
        // the area off from each other.
        m_syncing = false;
        delete form;
        Prompter().Message(QStringLiteral("System Error"), formCreateErrorText(ExceptionText(e)), TPrompter::Icon::Error,
                           TPrompter::Buttons::Ok);
        return nullptr;
    }
}

int TMDIPager::TabOfId(int id) const
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabData(i).toInt() == id)
            return i;
    return -1;
}

QMdiSubWindow* TMDIPager::WindowOfId(int id) const
{
    for (QMdiSubWindow* w : m_area->subWindowList())
        if (w->property(idProperty).toInt() == id)
            return w;
    return nullptr;
}

QMdiSubWindow* TMDIPager::ChildOfTab(int index) const
{
    if (index < 0 || index >= m_tabs->count())
        return nullptr;
    return WindowOfId(m_tabs->tabData(index).toInt());
}

// Takes the child's tab away and picks the neighbour. Closing index 2 of four selects 1; closing
// index 0 of three leaves two tabs and selects 1, the last.
void TMDIPager::ChildClosed(int id)
{
    const int index = TabOfId(id);
    if (index < 0)
        return;
    m_syncing = true;
    m_tabs->removeTab(index);
    m_syncing = false;
    if (m_popupTabIndex >= m_tabs->count())
        m_popupTabIndex = -1;
    if (m_tabs->count() > 0) {
        const int next = index > 0 ? index - 1 : m_tabs->count() - 1;
        m_syncing = true;
        m_tabs->setCurrentIndex(next);
        m_syncing = false;
        // The selection above was made with signals ignored, so the window has to be brought
        // forward by hand.
        PageChanged();
    } else {
        m_tabs->hide();
    }
    emit ChildrenChanged();
}

void TMDIPager::PageChanged()
{
    if (QMdiSubWindow* w = ChildOfTab(m_tabs->currentIndex())) {
        m_syncing = true;
        m_area->setActiveSubWindow(w);
        // A child left tiled or cascaded is maximized again when its tab is chosen; a minimized
        // one stays minimized.
        if (!w->isMaximized() && !w->isMinimized())
            w->showMaximized();
        m_syncing = false;
    }
}

void TMDIPager::WindowActivated(QMdiSubWindow* window)
{
    // The area also reports a null window when none is active any longer; the strip then keeps its
    // selection.
    if (m_syncing || !window)
        return;
    const int index = TabOfId(window->property(idProperty).toInt());
    if (index < 0 || index == m_tabs->currentIndex())
        return;
    m_syncing = true;
    m_tabs->setCurrentIndex(index);
    m_syncing = false;
}

int TMDIPager::PageCount() const
{
    return m_tabs->count();
}

void TMDIPager::TabContextPopup(const QPoint& pos)
{
    m_popupTabIndex = m_tabs->tabAt(pos);
    if (m_popupTabIndex < 0)
        return;
    m_tabs->setCurrentIndex(m_popupTabIndex);
    // If the tab was already current, setCurrentIndex emits nothing, so this call makes sure its
    // window is in front before the menu opens.
    PageChanged();
    m_popup->popup(m_tabs->mapToGlobal(pos));
}

void TMDIPager::CloseTab()
{
    // The tab is not touched here: the child may refuse the close, and ChildClosed removes the tab
    // once it is accepted.
    if (QMdiSubWindow* w = ChildOfTab(m_popupTabIndex))
        w->close();
}

void TMDIPager::RenameTab()
{
    const int index = m_popupTabIndex;
    if (index < 0 || index >= m_tabs->count() || !m_renameDlg)
        return;
    // The dialog runs its own event loop, in which tabs can go or shift, so the child is
    // remembered by id and not by index.
    const int id = m_tabs->tabData(index).toInt();
    const QString current = m_tabs->tabText(index);
    m_renameDlg->lblCurrentName->setText(current);
    m_renameDlg->edtNewName->setText(current);
    m_renameDlg->edtNewName->selectAll();
    m_renameDlg->edtNewName->setFocus();
    // The dialog is reused, so the answer of the last rename must be cleared first.
    m_renameDlg->Accepted = false;
    m_renameDlg->exec();
    const QString name = m_renameDlg->edtNewName->text();
    if (!m_renameDlg->Accepted || name.trimmed().isEmpty())
        return;
    const int now = TabOfId(id);  // the tab may have moved while the dialog was open
    if (now < 0)
        return;
    m_tabs->setTabText(now, name);
    if (QMdiSubWindow* w = WindowOfId(id)) {
        m_renaming = true;
        w->setWindowTitle(name);
        if (w->widget())
            w->widget()->setWindowTitle(name);
        m_renaming = false;
    }
}

bool TMDIPager::CloseAll()
{
    const QList<QMdiSubWindow*> windows = m_area->subWindowList(QMdiArea::CreationOrder);
    // First pass: questions only, with no window closed yet, so one refusal leaves the whole set
    // open. Children that are no TCloseQuery are not asked.
    for (qsizetype i = windows.size() - 1; i >= 0; --i)
        if (auto* query = dynamic_cast<TCloseQuery*>(windows[i]->widget()); query && !query->QueryClose())
            return false;
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        QPointer<QMdiSubWindow> window = windows[i];
        auto* query = dynamic_cast<TCloseQuery*>(window->widget());
        if (query)
            query->m_closeAgreed = true;
        // A window still visible after close() has refused, unless it is one that closes later. On
        // a refusal the agreement is taken back, so that it does not carry over to the next close.
        window->close();
        // A window that first stops what it runs closes by itself a moment later.
        if (window && window->isVisible() && !ClosesLater(window->widget())) {
            if (query)
                query->m_closeAgreed = false;
            return false;
        }
    }
    // Whether every child is closed now (not one that closes a moment later).
    for (QMdiSubWindow* w : m_area->subWindowList())
        if (w->isVisible())
            return false;
    return true;
}
