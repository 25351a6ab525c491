#include "ui/UDBConvertFormManager.h"

TDBConvertFormManager::TDBConvertFormManager(QWidget* mainForm, QMdiArea* area, QTabBar* tabs,
                                             TDBObjectFactory* factory)
    : TConvertFormManager(mainForm, area, tabs), m_factory(factory)
{
}

// The SQL window fills the three bodies below: each makes its window through
// Pager()->NewChild(creator, caption) on Factory()'s connection.

QWidget* TDBConvertFormManager::NewQuery()
{
    return nullptr;
}

QWidget* TDBConvertFormManager::OpenSqlFile(const QString& fileName)
{
    Q_UNUSED(fileName);
    return nullptr;
}

QWidget* TDBConvertFormManager::RunSqlText(const QString& sqlText)
{
    Q_UNUSED(sqlText);
    return nullptr;
}
