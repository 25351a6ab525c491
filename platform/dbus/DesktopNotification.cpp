/*
 * Shows one message through the desktop's notification server, on a session bus found from the
 * environment or from the user's runtime directory. It makes two calls in a fixed order: the
 * server's capabilities first, because they decide whether the body is escaped, then the message
 * itself. Both go through one waiting helper, which blocks or polls the stop callback, and a flag
 * shared with the caller tells a wait given up from an error on the bus.
 */
#include "platform/dbus/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>
#include <QThread>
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
    // Qt keeps the connection under this name, so a later call with the same name gets it back
    // instead of opening another.
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus"),
                                         QStringLiteral("morvane-user-bus"));
}

QString reasonOf(const QDBusMessage& reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

// The answer to the call, waited for at most the time-out; an invalid message, with stopped
// set, when shouldStop said so first.
QDBusMessage answerOf(const QDBusConnection& bus, const QDBusMessage& call, const std::function<bool()>& shouldStop,
                      bool* stopped)
{
    using namespace desktopnotification;
    if (!shouldStop)
        return bus.call(call, QDBus::Block, kCallTimeoutMs);
    // The bus's own thread takes the answer in; this one only looks whether it came.
    const QDBusPendingCall pending = bus.asyncCall(call, kCallTimeoutMs);
    // The call is already on its way here, so stopping ends the wait and not the call. With a poll
    // of 50 ms and a time-out of 10000 ms, shouldStop is asked about 200 times at most.
    while (!pending.isFinished()) {
        if (shouldStop()) {
            *stopped = true;
            return QDBusMessage();
        }
        QThread::msleep(kStopPollMs);
    }
    return pending.reply();
}

}  // namespace

bool ShowDesktopNotification(const QString& appName, const QString& title, const QString& text, QString* error,
                             const std::function<bool()>& shouldStop)
{
    bool stopped = false;
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QDBusConnection bus = sessionBus();
    if (!bus.isConnected())
        return fail(QStringLiteral("there is no session bus to show the message on (%1)").arg(bus.lastError().message()));
    const QDBusMessage caps = answerOf(
        bus, QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities")), shouldStop, &stopped);
    if (stopped)
        return fail(QStringLiteral("stopped"));
    if (caps.type() != QDBusMessage::ReplyMessage)
        return fail(QStringLiteral("no notification server answers on the session bus (%1)").arg(reasonOf(caps)));
    QString body = text;
    // On a server with markup, a "<" left as it is could be read as the start of a tag and swallow
    // text. The title is sent as given either way.
    if (!caps.arguments().isEmpty() && caps.arguments().at(0).toStringList().contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped();

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    // The urgency hint has to travel as a D-Bus byte; a plain 1 would be sent as a 32-bit integer.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    // The order and the exact types make up the signature of Notify. The uint 0 replaces no
    // earlier notification, and the last int 0 asks that the message does not expire.
    call << appName << uint(0) << QString() << title << body << QStringList() << hints << int(0);
    const QDBusMessage reply = answerOf(bus, call, shouldStop, &stopped);
    if (stopped)
        return fail(QStringLiteral("stopped"));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return fail(QStringLiteral("the notification server refused the message (%1)").arg(reasonOf(reply)));
    return true;
}
