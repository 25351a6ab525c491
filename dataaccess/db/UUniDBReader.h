#pragma once
// The database reader over the PostgreSQL layer: runs the source statement as a script whose
// last row-returning statement stays open, fetches its rows in batches, forward only (unless
// the statement declares a cursor), counts the rows, and unloads BLOB values into files when
// its options ask for it. A preview (OpenFirst) limits only the preview: a later Open reads
// every row.
#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UDBReader.h"
#include "platform/UniQuery.h"
#include "platform/UniScript.h"

#include <memory>

class TUniConnection;

class TUniDBReader : public TDBReader {
    MORVANE_OBJECT(TUniDBReader)
public:
    TUniDBReader();
    ~TUniDBReader() override;

    void Open() override;
    void Close() override;
    void OpenFirst(int count) override;
    // Forward only: raises "Query is nil", "Query is not active" or "Query is end" when asked
    // for row 1 of an unusable query after moving.
    void GotoIndex(int index) override;
    bool HasNext() override;
    void Next() override;
    QString GetColumnName(int column) override;
    QString GetValue(int column) override;
    // BLOB values go to files when the options ask for it; the value is then the file's path.
    QString FilteredValue(int column) override;
    void SetFetchRows(int count) override;
    int GetFetchRows() override { return m_fetchRows; }

    virtual void CalcRecordCount();
    virtual void SetConnection(TUniConnection* connection);

    std::unique_ptr<TUniQuery> Query;
    std::unique_ptr<TUniScript> Script;
    std::unique_ptr<TDBHelper> DBHelper;

private:
    void RecreateQuery();
    void CountRecords();
    QString FieldText(int column, bool unload);
    TUniConnection* m_connection = nullptr;
    int m_fetchRows = 50;
};
