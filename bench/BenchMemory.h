#pragma once
// Peak memory and CPU time of the benchmark process; children do not count.
#include <sys/resource.h>

// Peak resident set, KiB.
inline long PeakRssKiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// CPU seconds (user and system) so far: on a shared machine wall time varies, CPU time less.
inline double CpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}
