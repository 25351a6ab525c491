#pragma once
// The converter of row readers into row writers, cell by cell. Row failures are counted,
// recorded and (for values that cannot be set or rows that cannot be written) copied to the
// bad-row file; one bad row never ends the item.
//
// A writer may report a row's failure only after later rows were sent (it keeps rows in
// flight). The converter keeps the position and raw values of every row in flight and
// records such a failure exactly as if that row's Write had failed at once.
#include "engine/convert/UIterativeConverter.h"

#include <QStringList>

#include <vector>

class TBadFileCreator;
class TDataReader;
class TDataWriter;

class TGridDataConverter : public TIterativeConverter {
    MORVANE_OBJECT(TGridDataConverter)
public:
    TGridDataConverter() = default;

    TDataReader* DataReader = nullptr;      // not owned
    TDataWriter* DataWriter = nullptr;      // not owned
    TBadFileCreator* BadFileCreator = nullptr;  // not owned
    int ColumnCount = 0;

protected:
    void Init() override;
    void StartConvert() override;
    void EndConvert() override;
    void Finalize() override;
    bool HasNext() override;
    void Next() override;
    void ConvertOneRecord() override;
    void CalcTotalRows() override;
    int CurrentRowNumber() override;
    void AfterLoop() override;
    void BeforeErrorLimitTest() override;

private:
    void ReadError(const QString& message);
    void SetValueError(int column, const QString& value, const QString& message);
    void WriteError(const QString& position, const QStringList& values, const QString& message);
    // Takes the failures the writer reports for rows sent earlier; with wait, until no row
    // is left in flight.
    void CollectDeferredFailures(bool wait);
    QStringList RawValues();

    void dropPendingThrough(qint64 sequence);
    void collectLate();

    // Rows passed to a writer that reports failures later, oldest first (a ring reused from
    // row to row); when it is full the writer is asked for every outcome first.
    struct PendingRow {
        qint64 sequence = 0;  // the row's Write call, counted from 1
        QString position;
        QStringList values;
    };
    static constexpr size_t PendingCapacity = 8192;
    std::vector<PendingRow> m_pending;
    size_t m_pendingHead = 0;
    size_t m_pendingCount = 0;
    qint64 m_writeNo = 0;
};
