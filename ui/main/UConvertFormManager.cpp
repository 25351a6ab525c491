#include "ui/main/UConvertFormManager.h"

#include "foundation/UDebugHelper.h"
#include "ui/main/ULogViewerForm.h"
#include "ui/UPrompter.h"

void TConvertFormManager::ShowTaskList()
{
    // The task list window replaces this body.
    Prompter().ShowMessage(QStringLiteral("\"Scheduled Tasks\" is not available in this version."));
}

void TConvertFormManager::ShowLog()
{
    TLogViewerForm form(MainWindow());
    form.SetText(TDebugHelper::GetLog());
    form.exec();
}
