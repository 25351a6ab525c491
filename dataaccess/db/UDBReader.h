#pragma once
// The row reader of a database table or query: the statement's result walked forward row by
// row, every field as text. Its options say whether BLOB values are unloaded into files.
#include "dataaccess/io/UDataReader.h"
#include "platform/StringList.h"

#include <QString>

// What a reader needs of the large-object options of its session (implemented by the
// session's BLOB unload options).
class ILobUnloadOptions {
public:
    virtual ~ILobUnloadOptions() = default;
    // True when every BLOB value goes into a file of its own, whose path becomes the value.
    virtual bool UnloadToSeparateFile() const = 0;
    // FolderRoot + "/" + the %08d folder number (index / FolderFileCount) + "/" + %08d index.
    virtual QString GetFilePath(int index) const = 0;
    // Creates the root folder (one level) and the index's numbered folder when missing.
    virtual void ForceFolders(int index) const = 0;
};

class TDBReader : public TDataReader {
    MORVANE_OBJECT(TDBReader)
public:
    TDBReader() = default;

    int GetTotalRows() override { return TotalRows; }
    int GetColumnCount() override { return int(ColumnNames.size()); }
    // "From Table: " + schema.table (the table alone without a schema) for the kind "Table",
    // else "From Query: " + the statement.
    QString GetSourceDesc() override;
    // documents folder + "/Morvane/" + the table name in lower case + "_bad.csv".
    QString GetBadFileName() override;
    virtual void SetFetchRows(int count) = 0;
    virtual int GetFetchRows() = 0;

    QString Kind;  // "Table" or "Query"
    ILobUnloadOptions* LobOptions = nullptr;  // not owned; may be absent
    QString Sql;
    QString Schema;
    QString TableName;
    int TotalRows = 0;  // 0 until counted, -1 when counting failed
    TStringList ColumnNames;

    // Process-wide: dates and times read as ISO text (off in this product).
    static bool ReadDatesAsIsoText;
};
