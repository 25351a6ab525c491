// Speed of the converter loop itself: rows read cell by cell from a reader and handed to a
// writer that keeps nothing, with the run-log outputer bound (no log file) and the console
// line off. Two readers: 1,000,000 rows of 10 columns held in memory, and, when a workbook
// is named on the command line, that workbook through the Excel reader (all sheets, header
// row). Prints rows per second, cells per second and the peak memory of the process.
//
//   bench_convert_loop [book.xlsx|book.xls]
#include "BenchMemory.h"
#include "dataaccess/io/UBadFileCreator.h"
#include "dataaccess/io/UDataReader.h"
#include "dataaccess/io/UDataWriter.h"
#include "engine/convert/UConvertItem.h"
#include "engine/convert/UGridDataConverter.h"
#include "engine/convert/ULogConvertOutputer.h"
#include "engine/excelsource/UDirectExcelReader.h"

#include <QDir>
#include <QStringList>


#include <chrono>
#include <cstdio>

namespace {

// Rows made up on the fly: cell (r, c) is a short number text.
class TGeneratedReader : public TDataReader {
public:
    TGeneratedReader(int rows, int columns) : m_rows(rows), m_columns(columns)
    {
        for (int c = 0; c < columns; ++c)
            m_names << QStringLiteral("c%1").arg(c);
    }
    void Open() override { Index = 1; }
    void Close() override {}
    void GotoIndex(int index) override { Index = index; }
    bool HasNext() override { return Index <= m_rows; }
    void Next() override { ++Index; }
    QString GetColumnName(int column) override { return m_names.value(column); }
    QString GetValue(int column) override { return QString::number(Index * 10 + column); }
    int GetTotalRows() override { return m_rows; }
    int GetColumnCount() override { return m_columns; }
    QString GetSourceDesc() override { return QStringLiteral("generated"); }
    QString GetBadFileName() override { return QDir::tempPath() + QStringLiteral("/bench_convert_loop_bad.csv"); }

private:
    int m_rows, m_columns;
    QStringList m_names;
};

class TNullWriter : public TDataWriter {
public:
    explicit TNullWriter(int columns)
    {
        for (int c = 0; c < columns; ++c)
            m_fields << QStringLiteral("f%1").arg(c);
    }
    QStringList* GetFieldNames() override { return &m_fields; }
    void SetValue(int, const QString& value) override { chars += value.size(); }
    void Write() override { ++rows; }
    bool NeedInitBySourceTableStruct() override { return false; }
    qint64 rows = 0, chars = 0;

private:
    QStringList m_fields;
};

class TBenchItem : public TConvertItem {
public:
    TBenchItem(TDataReader* r, TDataWriter* w) : m_r(r), m_w(w) {}
    void Prepare() override
    {
        DataReader = m_r;
        DataWriter = m_w;
    }
    void DoAfterDataReaderOpen() override { BadFileCreator()->SetDataReader(DataReader); }
    int ErrorsToAllow() override { return 0; }

private:
    TDataReader* m_r;
    TDataWriter* m_w;
};

void run(const char* label, TDataReader& reader, int columns)
{
    TNullWriter writer(columns);
    TBenchItem item(&reader, &writer);
    TGridDataConverter converter;
    converter.SetItem(&item);
    TLogConvertOutputer outputer;
    outputer.SetProgressMonitor(nullptr);
    outputer.SetStatus(converter.Status());
    outputer.Bind();
    const auto t0 = std::chrono::steady_clock::now();
    converter.Execute();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-28s %9lld rows  %8.3f s  %12.0f rows/s  %12.0f cells/s  peak %ld KiB\n", label,
                static_cast<long long>(writer.rows), s, double(writer.rows) / s, double(writer.rows) * columns / s, PeakRssKiB());
}

}  // namespace

int main(int argc, char** argv)
{
    TGeneratedReader generated(1000000, 10);
    run("memory reader, 10 columns", generated, 10);
    if (argc > 1) {
        TDirectExcelReader excel;
        excel.SetFileName(QString::fromLocal8Bit(argv[1]));
        excel.SetSheetName(QStringLiteral("ALL"));
        excel.SetHeader(true);
        excel.Open();
        const int columns = excel.GetColumnCount();
        run("workbook (Excel reader)", excel, columns);
    }
    return 0;
}
