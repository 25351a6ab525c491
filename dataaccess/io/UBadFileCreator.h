#pragma once
// The bad-row file of one conversion item: rows whose values cannot be set or whose write
// fails are copied there as the source gave them (comma-delimited, every value in double
// quotes, CR LF). The file is created at the first rejected row (in the documents folder's
// "Morvane" subfolder when the source's folder cannot be written) and deleted at the end of a
// run that rejected none. No failure of this file ever stops the run.
#include "dataaccess/io/UTxtWriter.h"
#include "platform/Object.h"

#include <QString>

#include <memory>

class TDataReader;

class TBadFileCreator : public TObject {
    MORVANE_OBJECT(TBadFileCreator)
public:
    TBadFileCreator();
    ~TBadFileCreator() override;

    // Right after the reader was opened: file name, header flag and columns from the reader
    // (not owned).
    void SetDataReader(TDataReader* reader);
    // When the run starts.
    void StartCreate();
    // Once per rejected row: the reader's raw values of the current row.
    void WriteRecord();
    // When the run ends: closes the file; deletes it when no row was written.
    void EndCreate();

    QString FileName;
    bool Opened = false;
    bool HasRows = false;
    TDataReader* DataReader = nullptr;
    std::unique_ptr<TTxtWriter> Writer;
    int ColumnCount = 0;

    // The folder that takes the file when the source's folder cannot: documents + "/Morvane".
    static QString FallbackFolder();
};
