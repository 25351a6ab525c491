#include "platform/dbus/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QVariantMap>

#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusConnection sessionBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return QDBusConnection::sessionBus();
    // Started by cron or without the session's environment: the user's own bus socket.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/run/user/%1").arg(::getuid());
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus"),
                                         QStringLiteral("morvane-user-bus"));
}

QString reasonOf(const QDBusMessage& reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

}  // namespace

bool ShowDesktopNotification(const QString& appName, const QString& title, const QString& text, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QDBusConnection bus = sessionBus();
    if (!bus.isConnected())
        return fail(QStringLiteral("there is no session bus to show the message on (%1)").arg(bus.lastError().message()));
    const QDBusMessage caps = bus.call(
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities")), QDBus::Block, 10000);
    if (caps.type() != QDBusMessage::ReplyMessage)
        return fail(QStringLiteral("no notification server answers on the session bus (%1)").arg(reasonOf(caps)));
    QString body = text;
    if (!caps.arguments().isEmpty() && caps.arguments().at(0).toStringList().contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped();

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    call << appName << uint(0) << QString() << title << body << QStringList() << hints << int(0);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return fail(QStringLiteral("the notification server refused the message (%1)").arg(reasonOf(reply)));
    return true;
}
