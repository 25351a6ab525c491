#pragma once
// Peak memory of the benchmark process (resident set, KiB); children do not count.
#include <sys/resource.h>

inline long PeakRssKiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
