#pragma once
// A message shown to the user as a desktop notification ("org.freedesktop.Notifications" on
// the user's session bus), kept on screen until the user closes it where the notification
// server allows that.
//
// The session bus is the one DBUS_SESSION_BUS_ADDRESS names, else the user's own bus socket
// ($XDG_RUNTIME_DIR/bus, or /run/user/<uid>/bus where XDG_RUNTIME_DIR is not set, as under
// cron). A server that reads markup in the text ("body-markup") gets "&", "<" and ">" escaped,
// so the text shows as it is written. False, with the reason in error, when there is no
// session bus or no notification server on it, or the server refuses the message. Each call
// on the bus waits at most kCallTimeoutMs for its answer; shouldStop, when given, is asked every
// kStopPollMs meanwhile, and true gives up the wait at once: false with "stopped" (the message
// may or may not be shown).
#include <QString>

#include <functional>

namespace desktopnotification {
constexpr int kCallTimeoutMs = 10000;
constexpr int kStopPollMs = 50;
}  // namespace desktopnotification

bool ShowDesktopNotification(const QString& appName, const QString& title, const QString& text, QString* error,
                             const std::function<bool()>& shouldStop = {});
