/*
 * Turns three environment variables into switches that stay fixed for the life of the process,
 * whatever happens to the environment later.
 */
#include "engine/options/URunSwitches.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

const TRunSwitches& TRunSwitches::Process()
{
    static const TRunSwitches switches = [] {
        TRunSwitches s;
        s.InsertRoadOnly = qEnvironmentVariable("MORVANE_TABLE_ROAD").toLower() == QLatin1String("insert");
        bool set = false;
        const int chunkRows = qEnvironmentVariableIntValue("MORVANE_COPY_CHUNK_ROWS", &set);
        // Text that is no number, and a negative one such as "-5", both give 0.
        s.CopyChunkRows = set && chunkRows > 0 ? chunkRows : 0;
        s.WholeWorkbookRead = qgetenv("MORVANE_WORKBOOK_READ") == "whole";
        return s;
    }();
    return switches;
}
