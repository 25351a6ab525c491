#pragma once
// Whether a network connection is up, from what the kernel publishes: true when the routing
// table has a default route (IPv4 in proc/net/route, IPv6 in proc/net/ipv6_route; up, not a
// reject route) through an interface other than the loopback that is up (sys/class/net/<name>:
// the IFF_UP bit of its flags, and an operstate of "up", or "unknown" as virtual links such as
// tunnels report it). A link without a gateway (a cable to a switch alone, a Wi-Fi that gave
// no address) is no connection. No service is asked: it holds without NetworkManager, for
// networkd, ifupdown or a static setup alike.
//
// The root ("/" on a real system) lets tests give a tree of their own.
#include <QString>

bool isNetworkConnected(const QString& systemRoot = QStringLiteral("/"));
