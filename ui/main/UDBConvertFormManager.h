#pragma once
// Opens the SQL windows, each a child window with a tab, on the application's database: the
// source database object factory when the application has one, else the destination one
// (this program has no source database). The factory is given to the constructor (null: no
// database, the operations open nothing).
//   NewQuery                 tab " Query", then " Query 2", " Query 3" ...: an empty SQL window
//   OpenSqlFile(file)        tab " " + the file name without folder, the file in the editor
//   RunSqlText(sql, name)    tab " " + the name (a table's), else the statement (its first
//                            MaxCaptionLength characters), which starts at once
// A window's tab follows its title (a file saved under a new name).
// Each returns the new window, or null when none was opened (the "System Error" box of the
// pager, or no SQL window in this build).
#include "ui/main/UConvertFormManager.h"

#include <QString>

class TDBObjectFactory;

class TDBConvertFormManager : public TConvertFormManager {
public:
    TDBConvertFormManager(QWidget* mainForm, QMdiArea* area, QTabBar* tabs, TDBObjectFactory* factory);

    TDBObjectFactory* Factory() const { return m_factory; }

    static constexpr int MaxCaptionLength = 40;

    QWidget* NewQuery();
    QWidget* OpenSqlFile(const QString& fileName);
    QWidget* RunSqlText(const QString& sqlText, const QString& name = QString());

private:
    TDBObjectFactory* m_factory;
    int m_queries = 0;
};
