#include "platform/NetworkState.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {

constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT
constexpr unsigned kInterfaceUp = 0x1;     // IFF_UP

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool interfaceUp(const QString& root, const QByteArray& name)
{
    if (name.isEmpty() || name == "lo" || name.contains('/') || name.startsWith('.'))
        return false;
    const QString base = root + QStringLiteral("sys/class/net/") + QString::fromLatin1(name) + u'/';
    bool ok = false;
    const unsigned flags = readAll(base + QStringLiteral("flags")).trimmed().toUInt(&ok, 16);
    const QByteArray state = readAll(base + QStringLiteral("operstate")).trimmed();
    return ok && (flags & kInterfaceUp) && (state == "up" || state == "unknown");
}

// A routing table of the kernel and the columns that say "default route": the destination
// and its mask or prefix all zero, the flags, the interface.
struct RouteTable {
    const char* file;
    int firstLine;  // past the line that names the columns
    int destination, mask, flags, interface;
    QByteArray anyDestination, anyMask;
};

// proc/net/route: "eth0 00000000 010200C0 0003 0 0 0 00000000 ..." (interface, destination,
// gateway, flags, refcnt, use, metric, mask); proc/net/ipv6_route: "<destination> <prefix>
// <source> <prefix> <next hop> <metric> <refcnt> <use> <flags> <interface>".
const RouteTable kTables[] = {
    {"proc/net/route", 1, 1, 7, 3, 0, "00000000", "00000000"},
    {"proc/net/ipv6_route", 0, 0, 1, 8, 9, QByteArray(32, '0'), "00"},
};

bool hasDefaultRoute(const QString& root, const RouteTable& table)
{
    const QList<QByteArray> lines = readAll(root + QLatin1String(table.file)).split('\n');
    for (qsizetype i = table.firstLine; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() <= qMax(table.mask, table.interface) || f[table.destination] != table.anyDestination ||
            f[table.mask] != table.anyMask)
            continue;
        bool ok = false;
        const unsigned flags = f[table.flags].toUInt(&ok, 16);
        if (ok && (flags & kRouteUp) && !(flags & kRouteReject) && interfaceUp(root, f[table.interface]))
            return true;
    }
    return false;
}

}  // namespace

bool isNetworkConnected(const QString& systemRoot)
{
    QString root = systemRoot.isEmpty() ? QStringLiteral("/") : systemRoot;
    if (!root.endsWith(u'/'))
        root += u'/';
    return std::any_of(std::begin(kTables), std::end(kTables),
                       [&](const RouteTable& table) { return hasDefaultRoute(root, table); });
}
