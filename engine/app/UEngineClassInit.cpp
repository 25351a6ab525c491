/*
 * Registers the classes of a conversion run through one start-up call.
 */
#include "engine/app/UEngineClassInit.h"

#include "engine/convert/UConvertSessionExecutor.h"

void RegisterEngineClasses()
{
    RegisterConvertRunClasses();
}
