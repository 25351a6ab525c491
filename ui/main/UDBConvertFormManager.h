#pragma once
// The main window's child windows, in one class: its own TMDIPager over the client area and
// the tab strip (created here, freed with the manager); the whole-window operations over the
// children (PageCount, CloseAll: every child asked first, then all closed, the
// last first; false when one answer was Cancel or a child refused to close); the two tool
// windows (ShowTaskList, modal, through the task windows' hook ui/UTaskWindows.h; ShowLog,
// the window "Log" with the in-memory debug log, modal); and the SQL windows, each a child
// window with a tab, on the application's database: the source database object factory when
// the application has one, else the destination one (this program has no source database).
// The factory is given to the constructor (null: no database, the operations open nothing).
//   NewQuery                 tab " Query", then " Query 2", " Query 3" ...: an empty SQL window
//   OpenSqlFile(file)        tab " " + the file name without folder, the file in the editor
//   RunSqlText(sql, name)    tab " " + the name (a table's), else the statement (its first
//                            MaxCaptionLength characters), which starts at once
// A window's tab follows its title (a file saved under a new name).
// Each returns the new window, or null when none was opened (the "System Error" box of the
// pager, or no SQL window in this build).
#include <QString>

#include <memory>

class QMdiArea;
class QTabBar;
class QWidget;
class TDBObjectFactory;
class TMDIPager;

class TDBConvertFormManager {
public:
    TDBConvertFormManager(QWidget* mainForm, QMdiArea* area, QTabBar* tabs, TDBObjectFactory* factory);
    ~TDBConvertFormManager();
    TDBConvertFormManager(const TDBConvertFormManager&) = delete;
    TDBConvertFormManager& operator=(const TDBConvertFormManager&) = delete;

    int PageCount() const;
    bool CloseAll();
    TMDIPager* Pager() const { return m_pager.get(); }

    void ShowTaskList();
    void ShowLog();

    TDBObjectFactory* Factory() const { return m_factory; }

    static constexpr int MaxCaptionLength = 40;

    QWidget* NewQuery();
    QWidget* OpenSqlFile(const QString& fileName);
    QWidget* RunSqlText(const QString& sqlText, const QString& name = QString());

private:
    QWidget* m_mainForm;
    std::unique_ptr<TMDIPager> m_pager;
    TDBObjectFactory* m_factory;
    int m_queries = 0;
};
