#pragma once
// A message shown to the user as a desktop notification ("org.freedesktop.Notifications" on
// the user's session bus), kept on screen until the user closes it where the notification
// server allows that.
//
// The session bus is the one DBUS_SESSION_BUS_ADDRESS names, else the user's own bus socket
// ($XDG_RUNTIME_DIR/bus, or /run/user/<uid>/bus where XDG_RUNTIME_DIR is not set, as under
// cron). A server that reads markup in the text ("body-markup") gets "&", "<" and ">" escaped,
// so the text shows as it is written. False, with the reason in error, when there is no
// session bus or no notification server on it, or the server refuses the message.
#include <QString>

bool ShowDesktopNotification(const QString& appName, const QString& title, const QString& text, QString* error);
