/*
 * Runs the main window's small dialogs; the about box and the start dialog are gone when their
 * calls return.
 */
#include "ui/main/UDialogFactory.h"

#include "ui/main/UAboutBoxDialog.h"
#include "ui/main/UAppSettings.h"
#include "ui/main/UMainForm.h"
#include "ui/main/UStartTaskDlg.h"
#include "ui/service/UNotifyUpdateDlg.h"

void TDialogFactory::ShowAbout()
{
    TAboutBoxDialog about;
    about.ProductName = QStringLiteral("Morvane");
    about.Copyright = QStringLiteral("Copyright (C) Kestavel. All rights reserved.");
    about.Execute(&m_owner);
}

void TDialogFactory::ShowStartTask()
{
    TStartTaskDlg dialog(&m_owner);
    m_owner.ConnectStartTask(dialog);
    dialog.exec();
}

void TDialogFactory::ShowStartTaskOnce()
{
    if (!TAppSettings::ShowLaunch() || m_startTaskShown)
        return;
    // Set before the modal loop runs, so a call arriving while the dialog is open returns at once.
    m_startTaskShown = true;
    ShowStartTask();
}

void TDialogFactory::CheckUpdate()
{
    TNotifyUpdateDlg::CheckUpdate();
}
