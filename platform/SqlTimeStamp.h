#pragma once
// Database time-stamp records as the data-access layer hands them over.
#include <QtGlobal>

struct TSQLTimeStamp {
    qint16 Year = 0;
    quint16 Month = 0;
    quint16 Day = 0;
    quint16 Hour = 0;
    quint16 Minute = 0;
    quint16 Second = 0;
    quint32 Fractions = 0;  // thousandths of a second
};

struct TSQLTimeStampOffset {
    qint16 Year = 0;
    quint16 Month = 0;
    quint16 Day = 0;
    quint16 Hour = 0;
    quint16 Minute = 0;
    quint16 Second = 0;
    quint32 Fractions = 0;     // thousandths of a second
    qint16 TimeZoneHour = 0;   // signed offset from UTC
    qint16 TimeZoneMinute = 0; // carries the same sign as the hour
};
