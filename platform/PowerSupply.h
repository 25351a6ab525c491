#pragma once
// Whether the computer runs on battery, from the kernel's power-supply classes: true when a
// battery is present and no mains adapter is online. A computer without power-supply entries
// (a desktop, a server, a container) is on mains power.
#include <QString>

bool isOnBatteryPower(const QString& powerSupplyFolder = QStringLiteral("/sys/class/power_supply"));
