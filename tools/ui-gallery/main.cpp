// The window gallery: builds every window with fixed fixtures and saves what it shows as a PNG
// named by its caption, for review (docs/gallery/) and for CI's check of a fresh render.
//
//   ui-gallery --out DIR     render (under Xvfb: scripts/gallery.sh)
//   ui-gallery --check DIR   every expected image is there, not blank, and of its size
//
// Windows that show database content connect to the test PostgreSQL named by TEST_PG_HOST,
// TEST_PG_PORT, TEST_PG_USER, TEST_PG_PASSWORD and TEST_PG_DB. Later windows add a row to
// Shots() and a case to render().
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "platform/SshTunnel.h"
#include "ui/UComponentLookup.h"
#include "ui/UFileViewerForm.h"
#include "ui/UMainForm.h"
#include "ui/UPostgresLogonForm.h"
#include "ui/UPrompter.h"
#include "ui/UWebBrowserForm.h"
#include "ui/UWindowMode.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

struct Shot {
    const char* file;  // the window's caption, with the state shown when one caption has several
    int width, height;  // the size the window must have; 0: any size of at least 120 x 60
};

const QList<Shot>& Shots()
{
    static const QList<Shot> shots = {
        {"Morvane.png", TMainForm::ClientWidth, TMainForm::ClientHeight},
        {"Logon - Morvane.png", TPostgresLogonForm::ClientWidth, TPostgresLogonForm::ClientHeight},
        {"PostgreSQL Logon - Test Connection Successful.png", TPostgresLogonForm::ClientWidth,
         TPostgresLogonForm::ClientHeight},
        {"Confirm - SSH host key.png", 0, 0},
        {"File - orders.sql.png", TFileViewerForm::ClientWidth, TFileViewerForm::ClientHeight},
        {"Web Browser.png", TWebBrowserForm::ClientWidth, TWebBrowserForm::ClientHeight},
        {"Error Message.png", 0, 0},
    };
    return shots;
}

QString g_out;
int g_failures = 0;

void fail(const QString& text)
{
    std::fprintf(stderr, "ui-gallery: %s\n", qPrintable(text));
    ++g_failures;
}

void settle(int ms = 150)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void save(QWidget* w, const char* file)
{
    w->show();
    w->raise();
    settle();
    if (!w->grab().save(g_out + u'/' + QLatin1String(file)))
        fail(QStringLiteral("cannot write %1").arg(QLatin1String(file)));
    else
        std::printf("%s\n", file);
    w->hide();
}

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

void renderLogonForms()
{
    RegisterPostgresDBClasses();
    RegisterLogonFormClasses();
    // Two earlier logons, the second one the last used.
    TPostgresDBLogonOption entry;
    entry.Username = QStringLiteral("clerk");
    entry.Server = QStringLiteral("db.example.test");
    entry.Port = QStringLiteral("5432");
    entry.Database = QStringLiteral("sales");
    entry.UseUnicode = QStringLiteral("True");
    entry.SaveToRegistry(QStringLiteral("clerk@db.example.test:5432:sales"));
    entry.Username = env("TEST_PG_USER");
    entry.Server = env("TEST_PG_HOST");
    entry.Port = env("TEST_PG_PORT");
    entry.Database = env("TEST_PG_DB");
    entry.Password = env("TEST_PG_PASSWORD");
    entry.SavePassword = true;
    const QString testEntry = QStringLiteral("%1@%2:%3:%4").arg(entry.Username, entry.Server, entry.Port, entry.Database);
    entry.SaveToRegistry(testEntry);
    entry.SetLastEntry(testEntry, QString());

    TDBLogon logon(QStringLiteral("Postgres"));
    auto* form = dynamic_cast<TPostgresLogonForm*>(logon.GetLogonForm());
    form->SetConnection(logon.GetConnection());
    form->SetFormUseMode(fumSingleLogon);
    save(form, "Logon - Morvane.png");

    // The same form as a settings page: "Test Connection" against the test PostgreSQL.
    TDBLogon config(QStringLiteral("Postgres"));
    auto* test = dynamic_cast<TPostgresLogonForm*>(config.GetLogonForm());
    test->SetConnection(config.GetConnection());
    test->SetFormUseMode(fumConfig);
    test->show();
    settle(50);
    FindComponentOrRaise<QPushButton>(test, QStringLiteral("btnConnect"))->click();
    if (test->StatusText() != QLatin1String("Successful!"))
        fail(QStringLiteral("the test connection to %1 failed: %2").arg(testEntry, test->StatusText()));
    config.Logoff();
    save(test, "PostgreSQL Logon - Test Connection Successful.png");
}

void renderBoxes()
{
    SshHostKeyInfo info;
    info.host = QStringLiteral("gateway.example.test");
    info.port = 22;
    info.keyType = QStringLiteral("ssh-ed25519");
    info.fingerprint = QStringLiteral("3f:a1:09:5c:de:44:27:b0:91:6e:0d:c2:58:7a:13:ef:"
                                      "62:a9:d4:30:1b:8c:77:e5:06:f3:2a:9d:c8:41:b6:50");
    info.bits = 256;
    std::unique_ptr<QMessageBox> question(TQtPrompter::NewMessageBox(
        nullptr, QStringLiteral("Confirm - gateway.example.test:22"), SshTunnel::hostKeyPromptText(info), TPrompter::Icon::Question,
        TPrompter::Buttons::OkCancel));
    save(question.get(), "Confirm - SSH host key.png");

    std::unique_ptr<QMessageBox> error(TQtPrompter::NewMessageBox(
        nullptr, QStringLiteral("Error Message"),
        QStringLiteral("Can not via ini login database sales. could not connect to server: Connection refused\n"
                       "\tIs the server running on host \"db.example.test\" and accepting TCP/IP connections on "
                       "port 5432?"),
        TPrompter::Icon::Error, TPrompter::Buttons::Ok));
    save(error.get(), "Error Message.png");
}

int render(const QString& fixtures)
{
    {
        TMainForm main;
        save(&main, "Morvane.png");
    }
    renderLogonForms();
    renderBoxes();
    {
        TFileViewerForm viewer;
        viewer.LoadFile(fixtures + QStringLiteral("/orders.sql"));
        save(&viewer, "File - orders.sql.png");
    }
    {
        QFile f(fixtures + QStringLiteral("/reply.html"));
        f.open(QIODevice::ReadOnly);
        TWebBrowserForm browser;
        browser.LoadHtml(QString::fromUtf8(f.readAll()));
        save(&browser, "Web Browser.png");
    }
    return g_failures ? 1 : 0;
}

int check(const QString& dir)
{
    for (const Shot& s : Shots()) {
        const QString path = dir + u'/' + QLatin1String(s.file);
        QImage image(path);
        if (image.isNull()) {
            fail(QStringLiteral("missing or unreadable: %1").arg(path));
            continue;
        }
        if (s.width && image.size() != QSize(s.width, s.height))
            fail(QStringLiteral("%1 is %2 x %3, not %4 x %5")
                     .arg(QLatin1String(s.file))
                     .arg(image.width())
                     .arg(image.height())
                     .arg(s.width)
                     .arg(s.height));
        if (!s.width && (image.width() < 120 || image.height() < 60))
            fail(QStringLiteral("%1 is only %2 x %3").arg(QLatin1String(s.file)).arg(image.width()).arg(image.height()));
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        bool blank = true;
        const QRgb first = rgb.pixel(0, 0);
        for (int y = 0; y < rgb.height() && blank; ++y)
            for (int x = 0; x < rgb.width(); ++x)
                if (rgb.pixel(x, y) != first) {
                    blank = false;
                    break;
                }
        if (blank)
            fail(QStringLiteral("%1 is blank").arg(QLatin1String(s.file)));
    }
    if (!g_failures)
        std::printf("ui-gallery: %lld images checked\n", static_cast<long long>(Shots().size()));
    return g_failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    if (args.size() == 2 && args[0] == QLatin1String("--check")) {
        QCoreApplication app(argc, argv);
        return check(args[1]);
    }
    if (args.size() != 2 || args[0] != QLatin1String("--out")) {
        std::fprintf(stderr, "usage: ui-gallery --out DIR | --check DIR\n");
        return 2;
    }
    TMorvaneApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Morvane"));
    g_out = args[1];
    QDir().mkpath(g_out);
    try {
        return render(QStringLiteral(MORVANE_GALLERY_FIXTURES));
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        return 1;
    }
}
