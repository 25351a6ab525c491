#pragma once
// The switches of the environment that change how a run reads and writes, read once, at the
// first question, for the whole process, and handed by the engine to what they change: the
// table writer's road and chunk size (UTableDestOptions), the workbook read
// (UDBConvertCmdLineProcessor). No layer below reads them. Every MORVANE_* switch is listed in
// the README with who may set it.
//   MORVANE_TABLE_ROAD=insert   every table load on the INSERT road (a comparison, a pooler
//                               that does not pass COPY); any other value: the writer decides
//   MORVANE_COPY_CHUNK_ROWS=n   rows of a COPY chunk (tests and benchmarks); unset, 0 or no
//                               number: the writer's own
//   MORVANE_WORKBOOK_READ=whole every workbook read whole before its first row leaves
struct TRunSwitches {
    bool InsertRoadOnly = false;
    int CopyChunkRows = 0;  // 0: the writer's own
    bool WholeWorkbookRead = false;

    static const TRunSwitches& Process();
};
