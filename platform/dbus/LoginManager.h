#pragma once
// The login manager (systemd-logind, "org.freedesktop.login1" on the system bus) as the task
// runner needs it: the sessions' logons, lock, unlock and activity, and whether the computer
// is idle.
//
//   LoginManagerWatch watch;
//   if (!watch.open(&error)) ...            // no system bus, or no login manager on it
//   connect(&watch, &LoginManagerWatch::sessionEvent, ...);   // runs in the event loop
//   connect(&watch, &LoginManagerWatch::busLost, ...);        // the bus connection ended
//
// What is watched, as the login manager tells it:
//  - a logon is a session the manager announces ("SessionNew") after open(): the sessions
//    there are at open() are not new. A session of the class "greeter", "lock-screen",
//    "background" or "manager" (a login screen, a user's service manager) is no logon;
//  - a session locks when its "LockedHint" becomes true or it sends "Lock" (the request to
//    its screen locker), and unlocks when "LockedHint" becomes false or it sends "Unlock";
//    each change is told once, whichever of the two comes first;
//  - a session connects when it becomes active (its "Active" property; a new session that is
//    active at once) and disconnects when it becomes inactive or an active one ends;
//  - the computer is idle while the manager's "IdleHint" is true (every session idle), since
//    "IdleSinceHint" (microseconds of the real-time clock);
//  - the bus is lost when its daemon ends or drops the connection (its "Disconnected", or the
//    connection found closed, looked at every kBusCheckMs): busLost is told once, and nothing
//    more comes, since every later event would be lost unseen.
// The system bus is the one DBUS_SYSTEM_BUS_ADDRESS names, else the system's own. Nothing here
// raises: failures come back as false with the reason in error.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

struct LoginSessionFacts {
    QString id;
    QString path;
    QString userName;
    bool remote = false;
    bool active = false;
    bool locked = false;
    QString sessionClass;   // "user", "greeter", ...; empty when the manager does not say
    quint64 timestamp = 0;  // when the session began (microseconds of the real-time clock); 0: not said
    // True unless its class says it is no logon of a person (see above).
    bool isLogon() const;
    // The session's name for "once per session": its id, and when it began (an id may come
    // again after the login manager restarts).
    QString key() const;
};

// Logoff: the session ended (after its Disconnect when it was active).
enum class LoginSessionEvent { Logon, Connect, Disconnect, Lock, Unlock, Logoff };

struct LoginIdleState {
    bool idle = false;
    QDateTime since;  // null when the manager does not say
};

// Asks the login manager once whether the computer is idle; false (with error) when it cannot
// be asked.
bool ReadLoginIdleState(LoginIdleState* state, QString* error);
// Asks the login manager once whether the user has a session (a desktop, a text console, an
// ssh login); false (with error) when it cannot be asked.
bool ReadUserLoggedOn(const QString& userName, bool* loggedOn, QString* error);
// True when the system bus answers and the login manager lists its sessions on it: the
// session watcher can follow it. False with why in the user's words otherwise.
bool CanFollowLoginManager(QString* error);
// The session this process belongs to: the one $XDG_SESSION_ID names, else the one the
// manager finds for this process, else the user's graphical session (a desktop that starts
// its autostart programs outside the session); false with why when none is found or the
// manager cannot be asked.
bool ReadOwnLoginSession(LoginSessionFacts* session, QString* error);

class QDBusMessage;

class LoginManagerWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kBusCheckMs = 2000;
    explicit LoginManagerWatch(QObject* parent = nullptr);
    ~LoginManagerWatch() override;

    // Connects to the system bus, subscribes to the manager's and the sessions' signals and
    // reads the sessions there are; false (with error) when the manager does not answer.
    bool open(QString* error);
    QList<LoginSessionFacts> sessions() const;
    LoginIdleState idleState() const { return m_idle; }
    // Reads the idle hint again (a text console's idleness is not signalled).
    void refreshIdle();

signals:
    void sessionEvent(LoginSessionEvent event, const LoginSessionFacts& session);
    void idleChanged(const LoginIdleState& state);
    void busLost(const QString& why);

private slots:
    void onLock(const QDBusMessage& message);
    void onUnlock(const QDBusMessage& message);
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                             const QDBusMessage& message);
    void onSessionNew(const QString& id, const QDBusMessage& message);
    void onSessionRemoved(const QString& id, const QDBusMessage& message);
    void onDisconnected();
    void checkBus();

private:
    struct Private;
    // The session at the path as known; sessionOf reads one not known yet and keeps it.
    LoginSessionFacts* knownSession(const QString& path);
    LoginSessionFacts* sessionOf(const QString& path);
    void setLocked(LoginSessionFacts& s, bool locked);
    void setActive(LoginSessionFacts& s, bool active);
    void setIdle(const LoginIdleState& state);

    std::unique_ptr<Private> d;
    QList<LoginSessionFacts> m_sessions;
    LoginIdleState m_idle;
    bool m_lost = false;
};
