#pragma once
// The two stop signals a run of the command line answers, with the exit status each gives
// (128 + the signal) and the name its "Interrupted by signal ..." line says.
#include <csignal>

namespace stopsignal {

struct Case {
    int signal;
    int exitCode;
    const char* name;
};

inline constexpr Case kCases[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}};

}  // namespace stopsignal
