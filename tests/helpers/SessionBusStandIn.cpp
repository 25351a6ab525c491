/*
 * Plays the login manager and the desktop notification service on a message bus, so that code
 * which watches sessions can be driven by a test. Calls from clients arrive in handleMessage,
 * which answers from the stored sessions, idle state and notifications. The methods that add,
 * remove or alter sessions change that state under m_mutex, let go of the lock and then send the
 * matching signal. The state is changed first so that a client which reacts to a signal by asking
 * again reads the new values.
 */
#include "helpers/SessionBusStandIn.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>
#include <QUuid>

// Lets a QVariant hold the entry; the constructor registers the two stream operators below with Qt
// D-Bus.
Q_DECLARE_METATYPE(StandInSessionEntry)

QDBusArgument& operator<<(QDBusArgument& arg, const StandInSessionEntry& e)
{
    // The order of the fields is the wire format of a ListSessions entry, so the reading operator
    // must keep the same order.
    arg.beginStructure();
    arg << e.id << e.uid << e.user << e.seat << e.path;
    arg.endStructure();
    return arg;
}

// Registering the type needs both directions, although this class itself only sends entries.
const QDBusArgument& operator>>(const QDBusArgument& arg, StandInSessionEntry& e)
{
    arg.beginStructure();
    arg >> e.id >> e.uid >> e.user >> e.seat >> e.path;
    arg.endStructure();
    return arg;
}

namespace {
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

// connectToBus hands back the existing connection when a name is already in use, so the UUID gives
// each instance a connection of its own. m_bus is built from m_name, and members are initialised
// in the order of their declaration, so m_name must stay declared before m_bus.
SessionBusStandIn::SessionBusStandIn(const QString& address, bool login, bool notifications)
    : m_name(QStringLiteral("standin-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_bus(QDBusConnection::connectToBus(address, m_name))
{
    // Both registrations must be done before a reply carries these types; the list needs its own
    // because ListSessions answers with a list.
    qDBusRegisterMetaType<StandInSessionEntry>();
    qDBusRegisterMetaType<QList<StandInSessionEntry>>();
    if (!m_bus.isConnected())
        return;
    if (login) {
        // SubPath also routes calls for objects below the manager path here, so sessions need no
        // registration of their own. The object is in place before the service name is claimed, so
        // a client that reacts to the name finds it ready.
        m_bus.registerVirtualObject(kManagerPath, this, QDBusConnection::SubPath);
        m_bus.registerService(kLogin);
    }
    if (notifications) {
        m_bus.registerVirtualObject(kNotificationsPath, this, QDBusConnection::SingleNode);
        m_bus.registerService(kNotifications);
    }
}

SessionBusStandIn::~SessionBusStandIn()
{
    // The names go first, so that clients see the services leave before the objects vanish.
    // UnregisterTree matches the SubPath registration.
    m_bus.unregisterService(kLogin);
    m_bus.unregisterService(kNotifications);
    m_bus.unregisterObject(kManagerPath, QDBusConnection::UnregisterTree);
    m_bus.unregisterObject(kNotificationsPath);
    // The connection itself closes once the last reference to it, m_bus included, is gone.
    QDBusConnection::disconnectFromBus(m_name);
}

// Takes no lock: the caller must hold m_mutex and must not use the pointer after releasing it. An
// unknown id gives null.
StandInSession* SessionBusStandIn::find(const QString& id)
{
    for (StandInSession& s : m_sessions) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

void SessionBusStandIn::changed(const QString& path, const QString& interface, const QVariantMap& values)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, kProperties, QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface, the new values and the names of properties that are
    // merely invalid; the last list stays empty because the values are sent along.
    signal << interface << values << QStringList();
    m_bus.send(signal);
}

// With announce false the session is listed but no client is told, as for a session that was there
// before the client started.
void SessionBusStandIn::addSession(const StandInSession& session, bool announce)
{
    {
        QMutexLocker lock(&m_mutex);
        m_sessions.push_back(session);
        // A timestamp of 0 stands for now. The unit is microseconds, so 1,700,000,000,000 ms is
        // stored as 1,700,000,000,000,000.
        if (!m_sessions.back().timestamp)
            m_sessions.back().timestamp = quint64(QDateTime::currentMSecsSinceEpoch()) * 1000;
    }
    if (announce) {
        QDBusMessage signal = QDBusMessage::createSignal(kManagerPath, kManager, QStringLiteral("SessionNew"));
        signal << session.id << QVariant::fromValue(QDBusObjectPath(session.path()));
        m_bus.send(signal);
    }
}

void SessionBusStandIn::removeSession(const QString& id)
{
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            if (it->id == id) {
                // The path is copied before erase destroys the entry, because the signal below
                // still needs it. The loop must then stop, as the iterator is no longer valid.
                path = it->path();
                m_sessions.erase(it);
                break;
            }
        }
    }
    QDBusMessage signal = QDBusMessage::createSignal(kManagerPath, kManager, QStringLiteral("SessionRemoved"));
    signal << id << QVariant::fromValue(QDBusObjectPath(path));
    m_bus.send(signal);
}

// With bySignal only the Lock or Unlock signal goes out and the stored state stays as it was, so
// GetAll keeps reporting the old LockedHint. Otherwise the state changes and is announced as a
// property. An unknown id sends nothing.
void SessionBusStandIn::setLocked(const QString& id, bool locked, bool bySignal)
{
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        StandInSession* s = find(id);
        if (!s)
            return;
        path = s->path();
        if (!bySignal)
            s->locked = locked;
    }
    if (bySignal)
        m_bus.send(QDBusMessage::createSignal(path, kSession, locked ? QStringLiteral("Lock") : QStringLiteral("Unlock")));
    else
        changed(path, kSession, {{QStringLiteral("LockedHint"), locked}});
}

void SessionBusStandIn::setActive(const QString& id, bool active)
{
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        StandInSession* s = find(id);
        if (!s)
            return;
        s->active = active;
        path = s->path();
    }
    changed(path, kSession, {{QStringLiteral("Active"), active}});
}

void SessionBusStandIn::setIdle(bool idle)
{
    quint64 since = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_idle = idle;
        // The time is renewed on leaving idle as well as on entering it. The local copy lets the
        // signal be built without the lock.
        m_idleSinceUsec = since = quint64(QDateTime::currentMSecsSinceEpoch()) * 1000;
    }
    changed(kManagerPath, kManager,
            {{QStringLiteral("IdleHint"), idle}, {QStringLiteral("IdleSinceHint"), QVariant::fromValue(since)}});
}

std::vector<std::pair<QString, QString>> SessionBusStandIn::notifications() const
{
    // The lock covers the copy that is returned, so later notifications do not alter the caller's
    // list.
    QMutexLocker lock(&m_mutex);
    return m_notifications;
}

QString SessionBusStandIn::introspect(const QString&) const
{
    return QString();
}

// Returning true tells Qt that the call was answered here, with a result or with an error; false
// leaves it unhandled. The lock is held throughout, as find requires.
bool SessionBusStandIn::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    QMutexLocker lock(&m_mutex);
    const QString path = message.path();
    const QList<QVariant> args = message.arguments();
    QDBusMessage reply;
    // The path alone decides what is returned; the interface named in the argument is not looked
    // at.
    if (message.interface() == kProperties && message.member() == QStringLiteral("GetAll")) {
        QVariantMap values;
        if (path == kManagerPath) {
            values.insert(QStringLiteral("IdleHint"), m_idle);
            values.insert(QStringLiteral("IdleSinceHint"), QVariant::fromValue(m_idleSinceUsec));
        } else {
            const StandInSession* s = nullptr;
            for (const StandInSession& each : m_sessions) {
                if (each.path() == path)
                    s = &each;
            }
            if (!s) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                                         QStringLiteral("No such session")));
                // The error has already been sent, so the common send at the end must be skipped.
                return true;
            }
            values.insert(QStringLiteral("Id"), s->id);
            values.insert(QStringLiteral("Name"), s->user);
            values.insert(QStringLiteral("Remote"), s->remote);
            values.insert(QStringLiteral("Active"), s->active);
            values.insert(QStringLiteral("LockedHint"), s->locked);
            values.insert(QStringLiteral("Class"), s->sessionClass);
            values.insert(QStringLiteral("Timestamp"), QVariant::fromValue(s->timestamp));
        }
        reply = message.createReply(QVariant::fromValue(values));
    } else if (message.interface() == kManager && message.member() == QStringLiteral("ListSessions")) {
        QList<StandInSessionEntry> list;
        // Each entry gets the same user id 1000 and the same seat, whatever the session holds.
        for (const StandInSession& s : m_sessions)
            list << StandInSessionEntry{s.id, 1000, s.user, QStringLiteral("seat0"), QDBusObjectPath(s.path())};
        reply = message.createReply(QVariant::fromValue(list));
    } else if (message.interface() == kManager && message.member() == QStringLiteral("GetSession") && args.size() == 1) {
        const StandInSession* s = find(args.at(0).toString());
        reply = s ? message.createReply(QVariant::fromValue(QDBusObjectPath(s->path())))
                  : message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"),
                                             QStringLiteral("No session '%1' known").arg(args.at(0).toString()));
    } else if (message.interface() == kManager &&
               (message.member() == QStringLiteral("GetSessionByPID") || message.member() == QStringLiteral("GetUser"))) {
        // Both calls fail whatever their argument, which makes a client find its session in
        // another way.
        reply = message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                                         QStringLiteral("The stand-in knows no process"));
    } else if (message.interface() == kNotifications && message.member() == QStringLiteral("GetCapabilities")) {
        reply = message.createReply(QStringList{QStringLiteral("body"), QStringLiteral("body-markup")});
    } else if (message.interface() == kNotifications && message.member() == QStringLiteral("Notify") && args.size() == 8) {
        // Arguments 3 and 4 of Notify are the summary and the body. Each call adds an entry, even
        // one meant to replace an earlier notification, and the new size serves as id, so ids run
        // 1, 2, 3 and are never 0.
        m_notifications.emplace_back(args.at(3).toString(), args.at(4).toString());
        reply = message.createReply(QVariant::fromValue(uint(m_notifications.size())));
    } else {
        return false;
    }
    connection.send(reply);
    return true;
}
