#pragma once
// Stand-ins on the test D-Bus daemon (scripts/services.sh, TEST_DBUS_ADDRESS) for what the task
// runner talks to: the login manager ("org.freedesktop.login1": its manager object with
// ListSessions, GetSession, IdleHint and IdleSinceHint, SessionNew and SessionRemoved, and
// GetSessionByPID and GetUser, which find nothing; one object per session with Id, Name,
// Remote, Active, LockedHint, Class and Timestamp, Lock and Unlock, PropertiesChanged) and
// the desktop's notification server ("org.freedesktop.Notifications", which records what it is
// sent). Names, paths, signals and property types are the real services'. The test drives it:
//
//   SessionBusStandIn bus(address);
//   bus.addSession({"c1", "me"});     // local, active, unlocked
//   bus.setLocked("c1", true);        // LockedHint true, PropertiesChanged
//   bus.pump();                       // answers calls while the test waits (poll loops)
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <utility>
#include <vector>

struct StandInSession {
    QString id;
    QString user;
    bool remote = false;
    bool active = true;
    bool locked = false;
    QString sessionClass = QStringLiteral("user");  // "greeter": a login screen, no logon
    quint64 timestamp = 0;                            // microseconds; 0: the real-time clock at addSession
    QString path() const { return QStringLiteral("/org/freedesktop/login1/session/") + id; }
};

struct StandInSessionEntry {
    QString id;
    uint uid = 0;
    QString user;
    QString seat;
    QDBusObjectPath path;
};

class SessionBusStandIn : public QDBusVirtualObject {
public:
    // Connects to the bus at address; with login (notifications), owns that service.
    SessionBusStandIn(const QString& address, bool login = true, bool notifications = true);
    ~SessionBusStandIn() override;
    bool connected() const { return m_bus.isConnected(); }

    // With announce, the manager tells of it (SessionNew): a logon.
    void addSession(const StandInSession& session, bool announce = false);
    void removeSession(const QString& id);
    // Through LockedHint (PropertiesChanged) or through the Lock or Unlock signal alone.
    void setLocked(const QString& id, bool locked, bool bySignal = false);
    void setActive(const QString& id, bool active);
    void setIdle(bool idle);

    // What the notification server was sent: (summary, body) of each Notify.
    std::vector<std::pair<QString, QString>> notifications() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void changed(const QString& path, const QString& interface, const QVariantMap& values);
    StandInSession* find(const QString& id);

    QString m_name;
    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    std::vector<StandInSession> m_sessions;
    bool m_idle = false;
    quint64 m_idleSinceUsec = 0;
    std::vector<std::pair<QString, QString>> m_notifications;
};
