#include "ui/main/UDBConvertFormManager.h"

#include "foundation/UDebugHelper.h"
#include "ui/UTaskWindows.h"
#include "ui/main/ULogViewerForm.h"
#include "ui/main/UMDIPager.h"
#include "ui/sql/USqlForm.h"

#include <QFileInfo>

TDBConvertFormManager::TDBConvertFormManager(QWidget* mainForm, QMdiArea* area, QTabBar* tabs,
                                             TDBObjectFactory* factory)
    : m_mainForm(mainForm), m_pager(std::make_unique<TMDIPager>(area, tabs, mainForm)), m_factory(factory)
{
}

TDBConvertFormManager::~TDBConvertFormManager() = default;

int TDBConvertFormManager::PageCount() const
{
    return m_pager->PageCount();
}

bool TDBConvertFormManager::CloseAll()
{
    return m_pager->CloseAll();
}

void TDBConvertFormManager::ShowTaskList()
{
    TTaskWindows::ShowTaskList(m_mainForm);
}

void TDBConvertFormManager::ShowLog()
{
    TLogViewerForm form(m_mainForm);
    form.SetText(TDebugHelper::GetLog());
    form.exec();
}

// Each window is made on Factory()'s logon; the pager adds it with its tab.

namespace {

// The caption of a window that runs a statement: the statement on one line, cut short.
QString statementCaption(const QString& sqlText)
{
    QString caption = sqlText.simplified();
    if (caption.size() > TDBConvertFormManager::MaxCaptionLength)
        caption = caption.left(TDBConvertFormManager::MaxCaptionLength - 3) + QStringLiteral("...");
    return caption;
}

}  // namespace

QWidget* TDBConvertFormManager::NewQuery()
{
    if (!m_factory)
        return nullptr;
    const int number = ++m_queries;
    const QString title = number == 1 ? QStringLiteral("Query") : QStringLiteral("Query %1").arg(number);
    return Pager()->NewChild(
        [this, title] {
            auto* form = new TSqlForm;
            form->SetDBObjectFactory(m_factory);
            form->setWindowTitle(title);
            return form;
        },
        u' ' + title);
}

QWidget* TDBConvertFormManager::OpenSqlFile(const QString& fileName)
{
    if (!m_factory)
        return nullptr;
    // The file is read before any window opens: a file that cannot be read is named in the
    // error and leaves no empty window behind.
    auto form = std::make_unique<TSqlForm>();
    form->SetDBObjectFactory(m_factory);
    form->LoadSqlFile(fileName);  // its title is the file's name
    return Pager()->NewChild([&form] { return form.release(); }, u' ' + QFileInfo(fileName).fileName());
}

QWidget* TDBConvertFormManager::RunSqlText(const QString& sqlText, const QString& name)
{
    if (!m_factory)
        return nullptr;
    const QString title = name.isEmpty() ? statementCaption(sqlText) : name;
    auto* form = static_cast<TSqlForm*>(Pager()->NewChild(
        [this, title] {
            auto* f = new TSqlForm;
            f->SetDBObjectFactory(m_factory);
            f->setWindowTitle(title);
            return f;
        },
        u' ' + title));
    if (form) {
        form->SetSqlText(sqlText);
        form->Execute();
    }
    return form;
}
