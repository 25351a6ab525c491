#pragma once
// Keeps the tab strip above the main window's client area in step with its child windows:
// one tab per child, linked by an id kept in the tab's data and in the child window's
// "pagerId" property; a click on a tab brings its window to the front, and activating a
// window selects its tab.
//
// NewChild(create, caption) makes the child (create() builds the form; the pager adds it as
// a maximized sub-window with its tab and shows the strip). A child that cannot be made
// gives the box "System Error" with "Form create error, please send mail to <SupportEmail>!"
// (the reason on the next line) and no tab, and returns null.
// CloseAll asks every child before it closes any (TCloseQuery): one Cancel leaves them all.
// A child's tab follows the child's title (" " + the title) and its own icon (none when it
// has none of its own) when the child changes them.
// Closing a child removes its tab and activates the tab before it (the last one when the
// first closed); the strip hides with the last tab.
// The tab's popup menu "pmTabs": "Close" closes the child, "Rename" asks for a new name
// ("Rename Tab Name"); a blank name changes nothing, another renames tab and window.
// Object names: the strip is the main window's "pgcChild", the popup "pmTabs".
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QWidget;
#include "ui/main/UTabRenameDlg.h"

class TMDIPager : public QObject {
    Q_OBJECT
public:
    TMDIPager(QMdiArea* area, QTabBar* tabs, QWidget* mainForm);
    ~TMDIPager() override;

    using TFormCreator = std::function<QWidget*()>;
    // The new child's form (owned by its sub-window), or null after the "System Error" box.
    QWidget* NewChild(const TFormCreator& create, const QString& caption);

    int PageCount() const;
    // Asks every child that can hold unsaved work (TCloseQuery), the last first, and only when
    // all agree closes them all, the last first, without asking again. False when one answer
    // was Cancel (nothing closed) or a child refused its close (it and the ones before it stay),
    // and while a child that stops its running statement first has not closed yet.
    bool CloseAll();

    // The tab popup's target: the tab last right-clicked (-1: none, Close and Rename do nothing).
    int PopupTabIndex() const { return m_popupTabIndex; }
    void SetPopupTabIndex(int index) { m_popupTabIndex = index; }
    void CloseTab();
    void RenameTab();
    QMenu* PopupMenu() const { return m_popup; }
    TTabRenameDlg* RenameDialog() const { return m_renameDlg.data(); }
    // The sub-window of tab index, or null.
    QMdiSubWindow* ChildOfTab(int index) const;

signals:
    // A child was added or removed.
    void ChildrenChanged();

private:
    void PageChanged();
    void TabContextPopup(const QPoint& pos);
    void ChildClosed(int id);
    void WindowActivated(QMdiSubWindow* window);
    int TabOfId(int id) const;
    QMdiSubWindow* WindowOfId(int id) const;

    QMdiArea* m_area;
    QTabBar* m_tabs;
    QWidget* m_mainForm;
    QMenu* m_popup;
    QPointer<TTabRenameDlg> m_renameDlg;  // owned by the main window
    int m_popupTabIndex = -1;
    int m_nextId = 0;
    bool m_syncing = false;
    bool m_renaming = false;
};
