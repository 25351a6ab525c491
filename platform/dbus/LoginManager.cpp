/*
 * Asks systemd-logind over the system bus about sessions and idleness, once through the free
 * functions or continuously through the watch. The watch subscribes to signals before it reads the
 * present state, and from then on its slots keep m_sessions and m_idle up to date. A session is
 * found by its object path, which signals carry and the list stores. Lock and activity events come
 * from comparing the new value with the stored one, so a repeated signal is silent. Calls to the
 * manager block the calling thread, for at most 10 seconds apiece.
 */
#include "platform/dbus/LoginManager.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTimer>

#include <algorithm>

#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kUser = QStringLiteral("org.freedesktop.login1.User");
const QString kLocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString kLocal = QStringLiteral("org.freedesktop.DBus.Local");

QString errorOf(const QDBusMessage& reply)
{
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

// The properties of one interface of an object; false with the bus's reason.
bool getAll(const QDBusConnection& bus, const QString& path, const QString& interface, QVariantMap* out, QString* error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kProperties, QStringLiteral("GetAll"));
    call << interface;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    // An answer without arguments counts as a failure as well, because the map is taken from the
    // first argument. The caller's map is left untouched then, which onPropertiesChanged relies
    // on.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (error)
            *error = QStringLiteral("the login manager does not answer (%1)").arg(errorOf(reply));
        return false;
    }
    *out = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    return true;
}

// Starts from the state before and overwrites just what the map holds, so a change signal that
// names one property keeps the other. For a first reading the callers pass an empty state.
LoginIdleState idleOf(const QVariantMap& properties, const LoginIdleState& before)
{
    LoginIdleState s = before;
    if (properties.contains(QStringLiteral("IdleHint")))
        s.idle = properties.value(QStringLiteral("IdleHint")).toBool();
    if (properties.contains(QStringLiteral("IdleSinceHint"))) {
        const quint64 usec = properties.value(QStringLiteral("IdleSinceHint")).toULongLong();
        // Whole milliseconds are kept: 1700000000123456 microseconds become 1700000000123 ms. Zero
        // gives a null time, not the start of 1970.
        s.since = usec ? QDateTime::fromMSecsSinceEpoch(qint64(usec / 1000)) : QDateTime();
    }
    return s;
}

// Properties missing from the map leave their fields as they were, so for a fresh
// LoginSessionFacts they keep the defaults of the struct.
void readSession(const QVariantMap& p, LoginSessionFacts& s)
{
    if (p.contains(QStringLiteral("Id")))
        s.id = p.value(QStringLiteral("Id")).toString();
    if (p.contains(QStringLiteral("Name")))
        s.userName = p.value(QStringLiteral("Name")).toString();
    if (p.contains(QStringLiteral("Remote")))
        s.remote = p.value(QStringLiteral("Remote")).toBool();
    if (p.contains(QStringLiteral("Active")))
        s.active = p.value(QStringLiteral("Active")).toBool();
    if (p.contains(QStringLiteral("LockedHint")))
        s.locked = p.value(QStringLiteral("LockedHint")).toBool();
    if (p.contains(QStringLiteral("Class")))
        s.sessionClass = p.value(QStringLiteral("Class")).toString();
    if (p.contains(QStringLiteral("Timestamp")))
        s.timestamp = p.value(QStringLiteral("Timestamp")).toULongLong();
}

// A method of the manager whose answer is one object path; false with the bus's reason.
bool callForPath(const QDBusConnection& bus, const QString& method, const QVariantList& args, QString* path,
                 QString* error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager, method);
    call.setArguments(args);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(method, errorOf(reply));
        return false;
    }
    *path = reply.arguments().at(0).value<QDBusObjectPath>().path();
    return !path->isEmpty();
}

// The session at the path as the manager gives it now; false when there is none (ended
// meanwhile, or the path is no session).
bool readSessionAt(const QDBusConnection& bus, const QString& path, LoginSessionFacts* s)
{
    QVariantMap p;
    if (!getAll(bus, path, kSession, &p, nullptr))
        return false;
    // The path is not among the properties read below. It has to be set here, since knownSession
    // and onSessionRemoved find a session by it.
    s->path = path;
    readSession(p, *s);
    return true;
}

bool systemBusConnected(const QDBusConnection& bus, QString* error)
{
    if (!bus.isConnected() && error)
        *error = QStringLiteral("no system bus: ") + bus.lastError().message();
    return bus.isConnected();
}

// What the listing tells about a session without a further call. That is enough to compare user
// names; the other facts have to be read at the path.
struct LoginSessionEntry {
    QString id;
    QString userName;
    QString path;
};

// The manager's sessions as ListSessions gives them; false with the bus's reason.
bool listSessions(const QDBusConnection& bus, QList<LoginSessionEntry>* out, QString* error)
{
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(kService, kManagerPath, kManager, QStringLiteral("ListSessions")),
                 QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (error)
            *error = QStringLiteral("the login manager does not list its sessions (%1)").arg(errorOf(reply));
        return false;
    }
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString id, user, seat;
        uint uid = 0;
        QDBusObjectPath path;
        list.beginStructure();
        // The argument is a stream, so the five fields must be read in the order and with the
        // types the manager sends. The uid and the seat are read just to get past them.
        list >> id >> uid >> user >> seat >> path;
        list.endStructure();
        out->append({id, user, path.path()});
    }
    list.endArray();
    return true;
}

}  // namespace

// Names the classes that are excluded, so a class not listed here counts as a logon: "user" and an
// empty class give true, "greeter" gives false.
bool LoginSessionFacts::isLogon() const
{
    static const QStringList notLogons{QStringLiteral("greeter"), QStringLiteral("lock-screen"),
                                       QStringLiteral("background"), QStringLiteral("background-light"),
                                       QStringLiteral("manager"), QStringLiteral("manager-early")};
    return !notLogons.contains(sessionClass);
}

// The id "3" with timestamp 1700000000000000 gives "3-1700000000000000"; without a timestamp the
// key is "3" alone.
QString LoginSessionFacts::key() const
{
    return timestamp ? QStringLiteral("%1-%2").arg(id).arg(timestamp) : id;
}

// Reads into a fresh state, so a hint the manager leaves out comes back as not idle or as a null
// time. On failure the caller's state is not written.
bool ReadLoginIdleState(LoginIdleState* state, QString* error)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!systemBusConnected(bus, error))
        return false;
    QVariantMap p;
    if (!getAll(bus, kManagerPath, kManager, &p, error))
        return false;
    *state = idleOf(p, LoginIdleState());
    return true;
}

// Needs a single listing and no read per session. The name must match exactly, case included, and
// loggedOn is written only on success.
bool ReadUserLoggedOn(const QString& userName, bool* loggedOn, QString* error)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!systemBusConnected(bus, error))
        return false;
    QList<LoginSessionEntry> sessions;
    if (!listSessions(bus, &sessions, error))
        return false;
    *loggedOn = std::any_of(sessions.begin(), sessions.end(),
                            [&](const LoginSessionEntry& s) { return s.userName == userName; });
    return true;
}

// Tries the same listing that open() depends on and throws the result away; an empty list is still
// a success.
bool CanFollowLoginManager(QString* error)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!systemBusConnected(bus, error))
        return false;
    QList<LoginSessionEntry> sessions;
    return listSessions(bus, &sessions, error);
}

// Finds an object path in one of three ways and then reads the session there once, so whichever
// way was taken, the facts are filled in the same manner.
bool ReadOwnLoginSession(LoginSessionFacts* session, QString* error)
{
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!systemBusConnected(bus, error))
        return false;
    QString path, why;
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (!id.isEmpty()) {
        // An id that is set but unknown to the manager ends the search with an error. The process
        // id and the graphical session are tried only when XDG_SESSION_ID is empty.
        if (!callForPath(bus, QStringLiteral("GetSession"), {id}, &path, &why)) {
            if (error)
                *error = QStringLiteral("the login manager does not know the session \"%1\" of XDG_SESSION_ID (%2)")
                             .arg(id, why);
            return false;
        }
    } else if (!callForPath(bus, QStringLiteral("GetSessionByPID"), {uint(QCoreApplication::applicationPid())}, &path,
                            &why)) {
        // Started outside its session (a desktop that starts autostart programs as services of
        // the user's manager): the user's graphical session is the one that logged on.
        QString userPath;
        QVariantMap user;
        // Two steps: the path of the user's object, then its properties. If the first fails, the
        // second is not tried.
        if (!callForPath(bus, QStringLiteral("GetUser"), {uint(::getuid())}, &userPath, &why) ||
            !getAll(bus, userPath, kUser, &user, &why)) {
            if (error)
                *error = QStringLiteral("the login manager finds no session of this process (%1)").arg(why);
            return false;
        }
        const QVariant displayValue = user.value(QStringLiteral("Display"));
        QString displayId;
        QDBusObjectPath displayPath;
        // A structure inside a variant arrives as a QDBusArgument that still has to be unpacked.
        // With another type both values stay empty, and the check below turns that into the error.
        if (displayValue.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument display = displayValue.value<QDBusArgument>();
            display.beginStructure();
            display >> displayId >> displayPath;
            display.endStructure();
        }
        path = displayPath.path();
        // For a user without a graphical session the manager gives an empty id and the path "/",
        // so both forms of "none" are caught here.
        if (displayId.isEmpty() || path.isEmpty() || path == QStringLiteral("/")) {
            if (error)
                *error = QStringLiteral("the login manager finds no session of this process, and the user has no "
                                        "graphical session");
            return false;
        }
    }
    if (!readSessionAt(bus, path, session)) {
        if (error)
            *error = QStringLiteral("the login manager does not describe the session %1").arg(path);
        return false;
    }
    return true;
}

// Keeps the D-Bus connection and the timer out of the header. The connection is the one Qt shares
// for the system bus, so closing it would end it for other users in the process too.
struct LoginManagerWatch::Private {
    QDBusConnection bus = QDBusConnection::systemBus();
    QTimer busCheck;
};

LoginManagerWatch::LoginManagerWatch(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {}

// Defined here and not in the header, because unique_ptr can delete Private only where the type is
// complete.
LoginManagerWatch::~LoginManagerWatch() = default;

// Subscribes first and reads afterwards, so a session that starts or changes in between is not
// missed. The slots run later, from the event loop, and find the lists already filled.
bool LoginManagerWatch::open(QString* error)
{
    if (!systemBusConnected(d->bus, error))
        return false;
    // Every session's signals: the path of each tells whose they are.
    const bool subscribed =
        d->bus.connect(kService, QString(), kSession, QStringLiteral("Lock"), this, SLOT(onLock(QDBusMessage))) &&
        d->bus.connect(kService, QString(), kSession, QStringLiteral("Unlock"), this, SLOT(onUnlock(QDBusMessage))) &&
        d->bus.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
                       SLOT(onPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage))) &&
        d->bus.connect(kService, kManagerPath, kManager, QStringLiteral("SessionNew"), this,
                       SLOT(onSessionNew(QString, QDBusMessage))) &&
        d->bus.connect(kService, kManagerPath, kManager, QStringLiteral("SessionRemoved"), this,
                       SLOT(onSessionRemoved(QString, QDBusMessage))) &&
        d->bus.connect(QString(), kLocalPath, kLocal, QStringLiteral("Disconnected"), this, SLOT(onDisconnected()));
    if (!subscribed) {
        if (error)
            *error = QStringLiteral("cannot watch the login manager's signals: ") + d->bus.lastError().message();
        return false;
    }
    QVariantMap manager;
    if (!getAll(d->bus, kManagerPath, kManager, &manager, error))
        return false;
    // Assigned directly and not through setIdle, so the first state is no change and emits
    // nothing; idleState() gives it.
    m_idle = idleOf(manager, LoginIdleState());

    QList<LoginSessionEntry> listed;
    if (!listSessions(d->bus, &listed, error))
        return false;
    // Reads the facts of the listed sessions and keeps them without an event. One that ended since
    // the listing cannot be read and is left out.
    for (const LoginSessionEntry& s : listed)
        sessionOf(s.path);
    connect(&d->busCheck, &QTimer::timeout, this, &LoginManagerWatch::checkBus);
    // Started as the last step, so an open() that fails does not leave the timer running.
    d->busCheck.start(kBusCheckMs);
    return true;
}

void LoginManagerWatch::onDisconnected()
{
    // This slot and checkBus can both notice the same loss. Whichever comes first sets m_lost, and
    // the other then returns without a second busLost.
    if (m_lost)
        return;
    m_lost = true;
    d->busCheck.stop();
    emit busLost(QStringLiteral("the system bus ended the connection"));
}

void LoginManagerWatch::checkBus()
{
    if (m_lost || d->bus.isConnected())
        return;
    m_lost = true;
    d->busCheck.stop();
    const QString why = d->bus.lastError().message();
    emit busLost(QStringLiteral("the connection to the system bus is closed") +
                 (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
}

// Returns a copy, so later events do not change a list the caller holds.
QList<LoginSessionFacts> LoginManagerWatch::sessions() const
{
    return m_sessions;
}

// The pointer leads into m_sessions and holds only until a session is added or removed; it must
// not be kept beyond the handling of one signal.
LoginSessionFacts* LoginManagerWatch::knownSession(const QString& path)
{
    for (LoginSessionFacts& s : m_sessions) {
        if (s.path == path)
            return &s;
    }
    return nullptr;
}

// Returns null when the path is no session or the session has ended. A session added here emits
// nothing, since its facts are already the present ones.
LoginSessionFacts* LoginManagerWatch::sessionOf(const QString& path)
{
    if (LoginSessionFacts* known = knownSession(path))
        return known;
    LoginSessionFacts s;
    if (!readSessionAt(d->bus, path, &s))
        return nullptr;
    m_sessions << s;
    return &m_sessions.last();
}

// Makes one event out of the two signs of a lock: if "Lock" comes first it sets the field and
// emits, and a "LockedHint" of true after it finds nothing changed. The other order works the same
// way.
void LoginManagerWatch::setLocked(LoginSessionFacts& s, bool locked)
{
    if (s.locked == locked)
        return;
    s.locked = locked;
    emit sessionEvent(locked ? LoginSessionEvent::Lock : LoginSessionEvent::Unlock, s);
}

void LoginManagerWatch::setActive(LoginSessionFacts& s, bool active)
{
    if (s.active == active)
        return;
    // Stored before the event goes out, so a receiver that asks sessions() sees the new value.
    s.active = active;
    emit sessionEvent(active ? LoginSessionEvent::Connect : LoginSessionEvent::Disconnect, s);
}

// Compares the idle flag alone: a new time with the same flag is stored without a signal, and
// idleState() then shows it.
void LoginManagerWatch::setIdle(const LoginIdleState& state)
{
    const bool changed = state.idle != m_idle.idle;
    m_idle = state;
    if (changed)
        emit idleChanged(m_idle);
}

void LoginManagerWatch::refreshIdle()
{
    QVariantMap p;
    // If the manager does not answer, the last known state stays.
    if (getAll(d->bus, kManagerPath, kManager, &p, nullptr))
        setIdle(idleOf(p, m_idle));
}

// The signal has no state of its own, its name is the message. A session not known yet is read
// first, and if that already shows it locked, no event follows.
void LoginManagerWatch::onLock(const QDBusMessage& message)
{
    if (LoginSessionFacts* s = sessionOf(message.path()))
        setLocked(*s, true);
}

void LoginManagerWatch::onUnlock(const QDBusMessage& message)
{
    if (LoginSessionFacts* s = sessionOf(message.path()))
        setLocked(*s, false);
}

void LoginManagerWatch::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated, const QDBusMessage& message)
{
    if (interface == kManager && message.path() == kManagerPath) {
        // Invalidated properties are named without their values, so the manager has to be asked
        // again; otherwise the values in the signal are enough.
        if (invalidated.isEmpty())
            setIdle(idleOf(changed, m_idle));
        else
            refreshIdle();
        return;
    }
    // The subscription has no path, so changes of the manager's other objects, such as users and
    // seats, arrive here too and are dropped.
    if (interface != kSession)
        return;
    LoginSessionFacts* s = knownSession(message.path());
    if (!s) {
        sessionOf(message.path());  // read just now: there is no change to tell
        return;
    }
    QVariantMap now = changed;
    // On success the full set replaces the partial one. On failure the map still holds the values
    // that came with the signal, and those are applied.
    if (!invalidated.isEmpty())
        getAll(d->bus, s->path, kSession, &now, nullptr);
    if (now.contains(QStringLiteral("LockedHint")))
        setLocked(*s, now.value(QStringLiteral("LockedHint")).toBool());
    if (now.contains(QStringLiteral("Active")))
        setActive(*s, now.value(QStringLiteral("Active")).toBool());
}

void LoginManagerWatch::onSessionNew(const QString&, const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    // The second argument is the object path. The id in the first is not needed, because sessions
    // are kept by path.
    if (args.size() < 2)
        return;
    const QString path = args.at(1).value<QDBusObjectPath>().path();
    // Announced after open() subscribed: a new session, also when open()'s list or another
    // of its signals made it known a moment before the announcement came.
    if (LoginSessionFacts* known = knownSession(path)) {
        if (known->isLogon())
            emit sessionEvent(LoginSessionEvent::Logon, *known);
        return;
    }
    LoginSessionFacts s;
    if (!readSessionAt(d->bus, path, &s))
        return;
    const bool active = s.active;
    // The session is stored as inactive and then activated below, so one that is active at once
    // gives Logon and then Connect. Stored as active, it would make setActive see no change, and
    // Connect would be lost.
    s.active = false;
    m_sessions << s;
    if (s.isLogon())
        emit sessionEvent(LoginSessionEvent::Logon, m_sessions.last());
    setActive(m_sessions.last(), active);
}

void LoginManagerWatch::onSessionRemoved(const QString&, const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2)
        return;
    const QString path = args.at(1).value<QDBusObjectPath>().path();
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        if (m_sessions[i].path == path) {
            // Taken out before any event is sent, so sessions() no longer holds it when a receiver
            // asks. The events carry this local copy.
            LoginSessionFacts s = m_sessions.takeAt(i);
            // An active session gives Disconnect and then Logoff, both with active already false;
            // an inactive one gives Logoff alone.
            if (s.active) {
                s.active = false;
                emit sessionEvent(LoginSessionEvent::Disconnect, s);
            }
            emit sessionEvent(LoginSessionEvent::Logoff, s);
            return;
        }
    }
}
