#pragma once
// The errors of the scheduled tasks: the scheduler (service, backend, store folder), one task
// (its name, its file, its activation) and one trigger (its index).
#include "platform/Exceptions.h"

MORVANE_EXCEPTION(ESchedulerError, Exception)
MORVANE_EXCEPTION(ETaskError, Exception)
MORVANE_EXCEPTION(ETriggerError, Exception)
