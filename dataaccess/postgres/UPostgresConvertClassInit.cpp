/*
 * Hands registration to the date format parser's own RegisterClass.
 */
#include "dataaccess/postgres/UPostgresConvertClassInit.h"

#include "foundation/UPostgresDateFormatParser.h"

void RegisterPostgresConvertClasses()
{
    TPostgresDateFormatParser::RegisterClass();
}
