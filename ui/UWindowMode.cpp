#include "ui/UWindowMode.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/logon/USSHConnection.h"
#include "engine/app/UTollark.h"
#include "platform/SshTunnel.h"
#include "ui/UBackgroundCall.h"
#include "ui/service/UExceptionReport.h"
#include "ui/service/UNotifyUpdateDlg.h"
#include "ui/UGuarded.h"
#include "ui/main/UMainForm.h"
#include "ui/UPrompter.h"
#include "ui/URegisterUiClasses.h"

#include <QTimer>

TMorvaneApplication::TMorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TMorvaneApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleUiException();
        return false;
    }
}

std::unique_ptr<QCoreApplication> StartWindowMode(int& argc, char** argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<TMorvaneApplication>(argc, argv);
    InstallExceptionReport();
    TApp::SetUpdateCheckStarter(TNotifyUpdateDlg::NotifyUpdate);
    registerUiClasses();
    return app;
}

void InstallLogonHooks(TDBLogon& logon)
{
    logon.GetTunnel()->SetHostKeyConfirmer([](const SshHostKeyInfo& info) {
        // The caption names the server the question is about; the text is the tunnel's own.
        // The logon form connects on a thread of its own: the box opens on the window thread.
        return OnWindowThread([&info] {
            return Prompter().Message(QStringLiteral("Confirm - %1:%2").arg(info.host).arg(info.port),
                                      SshTunnel::hostKeyPromptText(info), TPrompter::Icon::Question,
                                      TPrompter::Buttons::OkCancel)
                   == TPrompter::Answer::Ok;
        });
    });
    logon.SetMessageShower([](const QString& text) { Prompter().ShowMessage(text); });
}

int RunWindow(TTollark& app)
{
    // No display name: the desktop would append it to every caption, so the main window with
    // a maximized child would read "Morvane - [Query] — Morvane". The captions name the
    // program where they should ("Logon - Morvane").
    if (app.SessionObjectFactory())
        RegisterWizardPages(*app.SessionObjectFactory());
    if (TDBObjectFactory* dest = app.DestDBFactory())
        InstallLogonHooks(*dest->GetDBLogon());

    TMainForm form;
    form.SetLogonOnShow(true);
    QTimer closer;
    if (qEnvironmentVariable("MORVANE_TEST_CLOSE_MAIN_WINDOW") == QLatin1String("1")) {
        // Closes whatever modal dialog the start shows (the logon form), then the main window.
        QObject::connect(&closer, &QTimer::timeout, &form, [&form] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            else if (form.isVisible())
                form.close();
        });
        QObject::connect(&form, &TMainForm::Shown, &form, [&closer] { closer.start(50); });
    }
    form.show();
    const int status = QApplication::exec();
    TNotifyUpdateDlg::WaitForChecks();
    return status;
}
