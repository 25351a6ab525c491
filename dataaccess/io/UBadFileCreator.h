#pragma once
// The bad-row file of one conversion item: rows whose values cannot be set or whose write
// fails are copied there as the source gave them: comma-delimited, every value in double
// quotes (a quote doubled, line breaks kept inside the quotes, so the file reads back as the
// same values), lines ending with CR LF, a header line of column names when the source has
// one.
//
// Every run gets a file of its own, created when the run starts, before any row is written:
// the name the reader proposes (book.xlsx gives book_bad.csv beside it) or, when anything
// already has that name (an earlier run's file, a concurrent run's, a planted link, a pipe),
// the same name with "-<yyyymmdd-hhmmss>-<pid>" before the extension (then "-2", "-3", ...).
// The file is always a new regular file: an existing name is never opened and a symbolic
// link never followed. When the source's folder cannot take it, the file goes to the
// documents folder's "Morvane" subfolder; when it can be created nowhere, StartCreate raises
// EInOutError naming both places and the run must not start. At the end a file that received
// no row is removed again, while its name still leads to the file this run holds open (the
// same device and inode); whatever else has that name by then (a file another run put there)
// stays: files of other runs are never touched.
//
// Every row goes to the file when it is written, never held in a buffer. A row that cannot be
// written whole (a full disk) raises, and the file ends with the row before it: a row is
// never cut in two. The run must then end, since the row is in no file.
#include "dataaccess/io/UTxtWriter.h"
#include "platform/Object.h"

#include <QString>

#include <memory>

class QFile;
class TDataReader;

class TBadFileCreator : public TObject {
    MORVANE_OBJECT(TBadFileCreator)
public:
    TBadFileCreator();
    ~TBadFileCreator() override;

    // Right after the reader was opened: the proposed file name, header flag and columns from
    // the reader (not owned).
    void SetDataReader(TDataReader* reader);
    // When the run starts: creates this run's file (FileName) and writes the header line.
    // Raises EInOutError when no file can be created.
    void StartCreate();
    // Once per rejected row: its values, one per column. Raises EInOutError naming the file
    // when the row cannot be written whole (nothing of it stays in the file).
    void WriteValues(const QStringList& values);
    // WriteValues with the reader's raw values of the current row.
    void WriteRecord();
    // When the run ends: removes the file when no row was written and its name still leads to
    // it; closes it.
    void EndCreate();

    // The name the reader proposes until StartCreate, then the path of this run's file.
    QString FileName;
    bool Opened = false;
    bool HasRows = false;
    qint64 RowCount = 0;  // rows written into the file this run
    TDataReader* DataReader = nullptr;
    std::unique_ptr<TTxtWriter> Writer;
    int ColumnCount = 0;
    // Why the file is not beside the source (empty when it is).
    QString FallbackReason;
    // The first failure to write or close the file this run (empty when none).
    QString WriteFailure;

    // The folder that takes the file when the source's folder cannot: documents + "/Morvane".
    static QString FallbackFolder();
    // "<name>-<stamp>-<pid>[-n]<ext>" for the n-th try (n from 1; the first has no "-n").
    static QString RunFileName(const QString& fileName, const QString& stamp, qint64 pid, int n);

private:
    // A new file at the name or, when taken, at one of its run names (the one used goes to
    // created); null with the reason when the folder cannot take one.
    static std::unique_ptr<QFile> CreateNear(const QString& fileName, QString& created, QString& reason);
    void Fail(const QString& text);
    bool m_ownsFile = false;
};
