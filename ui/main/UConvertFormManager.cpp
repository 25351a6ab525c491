/*
 * Opens the task list and a snapshot of the debug log over the base class's main window.
 */
#include "ui/main/UConvertFormManager.h"

#include "foundation/UDebugHelper.h"
#include "ui/main/ULogViewerForm.h"
#include "ui/UTaskWindows.h"

void TConvertFormManager::ShowTaskList()
{
    TTaskWindows::ShowTaskList(MainWindow());
}

void TConvertFormManager::ShowLog()
{
    TLogViewerForm form(MainWindow());
    form.SetText(TDebugHelper::GetLog());
    form.exec();
}
