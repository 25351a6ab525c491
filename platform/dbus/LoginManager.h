#pragma once
// The login manager (systemd-logind, "org.freedesktop.login1" on the system bus) as the task
// runner needs it: the sessions' lock, unlock and activity, and whether the computer is idle.
//
//   LoginManagerWatch watch;
//   if (!watch.open(&error)) ...            // no system bus, or no login manager on it
//   connect(&watch, &LoginManagerWatch::sessionEvent, ...);   // runs in the event loop
//
// What is watched, as the login manager tells it:
//  - a session locks when its "LockedHint" becomes true or it sends "Lock" (the request to
//    its screen locker), and unlocks when "LockedHint" becomes false or it sends "Unlock";
//    each change is told once, whichever of the two comes first;
//  - a session connects when it becomes active (its "Active" property; a new session that is
//    active at once) and disconnects when it becomes inactive or an active one ends;
//  - the computer is idle while the manager's "IdleHint" is true (every session idle), since
//    "IdleSinceHint" (microseconds of the real-time clock).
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
};

enum class LoginSessionEvent { Connect, Disconnect, Lock, Unlock };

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

class QDBusMessage;

class LoginManagerWatch : public QObject {
    Q_OBJECT
public:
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

private slots:
    void onLock(const QDBusMessage& message);
    void onUnlock(const QDBusMessage& message);
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                             const QDBusMessage& message);
    void onSessionNew(const QString& id, const QDBusMessage& message);
    void onSessionRemoved(const QString& id, const QDBusMessage& message);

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
};
