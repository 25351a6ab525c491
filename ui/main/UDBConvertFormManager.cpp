#include "ui/main/UDBConvertFormManager.h"

#include "ui/main/UMDIPager.h"
#include "ui/sql/USqlForm.h"

#include <QFileInfo>

#include <memory>

TDBConvertFormManager::TDBConvertFormManager(QWidget* mainForm, QMdiArea* area, QTabBar* tabs,
                                             TDBObjectFactory* factory)
    : TConvertFormManager(mainForm, area, tabs), m_factory(factory)
{
}

// Each window is made on Factory()'s logon; the pager adds it with its tab.

QWidget* TDBConvertFormManager::NewQuery()
{
    if (!m_factory)
        return nullptr;
    return Pager()->NewChild(
        [this] {
            auto* form = new TSqlForm;
            form->SetDBObjectFactory(m_factory);
            return form;
        },
        QStringLiteral(" Query"));
}

QWidget* TDBConvertFormManager::OpenSqlFile(const QString& fileName)
{
    if (!m_factory)
        return nullptr;
    // The file is read before any window opens: a file that cannot be read is named in the
    // error and leaves no empty window behind.
    auto form = std::make_unique<TSqlForm>();
    form->SetDBObjectFactory(m_factory);
    form->LoadSqlFile(fileName);
    return Pager()->NewChild([&form] { return form.release(); }, u' ' + QFileInfo(fileName).fileName());
}

QWidget* TDBConvertFormManager::RunSqlText(const QString& sqlText)
{
    if (!m_factory)
        return nullptr;
    auto* form = static_cast<TSqlForm*>(Pager()->NewChild(
        [this] {
            auto* f = new TSqlForm;
            f->SetDBObjectFactory(m_factory);
            return f;
        },
        u' ' + sqlText));
    if (form) {
        form->SetSqlText(sqlText);
        form->Execute();
    }
    return form;
}
