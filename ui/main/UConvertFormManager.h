#pragma once
// Adds the two tool windows of a converter: the scheduled-task list (ShowTaskList, modal,
// through the task windows' hook: ui/UTaskWindows.h) and the window "Log" with the in-memory
// debug log (ShowLog, modal).
#include "ui/main/UMDIFormManager.h"

class TConvertFormManager : public TMDIFormManager {
public:
    using TMDIFormManager::TMDIFormManager;

    void ShowTaskList();
    void ShowLog();
};
