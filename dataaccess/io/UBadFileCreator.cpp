/*
 * Creates a comma-separated file for an import's rejected rows, fills it row by row and removes it
 * again when it ends without a row. SetDataReader comes first, since it supplies the file name,
 * the header setting and the columns that the later calls use. StartCreate then opens the file,
 * WriteRecord passes the reader's current values to WriteValues, and EndCreate closes. HasRows and
 * m_ownsFile carry the state to EndCreate, which decides by them whether the file goes.
 */
#include "dataaccess/io/UBadFileCreator.h"

#include "dataaccess/io/UDataReader.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// Names tried after the proposed one is taken: enough for every run of one second.
constexpr int MaxRunNames = 100;


}  // namespace

TBadFileCreator::TBadFileCreator() : Writer(std::make_unique<TTxtWriter>())
{
    Writer->SetSeparator(QStringLiteral(","));
    Writer->SetQuoteChar(QStringLiteral("\""));
    Writer->RemoveLineBreaks = false;
}

TBadFileCreator::~TBadFileCreator()
{
    // An exception that left a destructor would end the program, so whatever EndCreate lets
    // through stops here.
    try {
        EndCreate();
    } catch (...) {
    }
}

QString TBadFileCreator::FallbackFolder()
{
    return userDocumentsFolder() + QStringLiteral("/Morvane");
}

QString TBadFileCreator::RunFileName(const QString& fileName, const QString& stamp, qint64 pid, int n)
{
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot that starts the name is no extension: in "/data/.rows" the slash is at 5 and the dot
    // at 6, which is not above 6. With stamp S, pid 77 and n 3, "/data/bad.csv" becomes
    // "/data/bad-S-77-3.csv", while n 1 adds no number.
    const bool hasExt = dot > slash + 1;
    QString name = (hasExt ? fileName.left(dot) : fileName) + u'-' + stamp + u'-' + QString::number(pid);
    if (n > 1)
        name += u'-' + QString::number(n);
    return name + (hasExt ? fileName.mid(dot) : QString());
}

// Only a taken name leads to another try; a failure of any other kind ends the search at once with
// its reason. On null, created holds the last name tried, not a file.
std::unique_ptr<QFile> TBadFileCreator::CreateNear(const QString& fileName, QString& created, QString& reason)
{
    auto file = std::make_unique<QFile>();
    QString stamp;
    const qint64 pid = QCoreApplication::applicationPid();
    // The proposed name first, then the run's names.
    for (int n = 0; n <= MaxRunNames; ++n) {
        // The stamp is taken once, so the names of one search differ only by their number.
        if (n == 1)
            stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        created = n == 0 ? fileName : RunFileName(fileName, stamp, pid, n);
        switch (createNewFile(*file, created, &reason, true)) {
        case NewFileResult::Created:
            return file;
        case NewFileResult::Failed:
            return nullptr;
        case NewFileResult::Exists:
            break;
        }
    }
    reason = QStringLiteral("the name and %1 names of this run are taken").arg(MaxRunNames);
    return nullptr;
}

void TBadFileCreator::SetDataReader(TDataReader* reader)
{
    DataReader = reader;
    FileName = reader->GetBadFileName();
    Writer->SetWriteHeader(reader->GetHeader());
    ColumnCount = reader->GetColumnCount();
    QStringList names;
    for (int i = 0; i < ColumnCount; ++i)
        names << reader->GetColumnName(i);
    Writer->SetFieldNames(names);
}

void TBadFileCreator::StartCreate()
{
    EndCreate();  // a file left open by an earlier run of this object
    // Reset only after EndCreate, which reads HasRows: cleared earlier, a finished file with rows
    // would count as empty and be removed.
    HasRows = false;
    RowCount = 0;
    FallbackReason.clear();
    WriteFailure.clear();
    const QString wanted = FileName;
    if (wanted.isEmpty())
        throw EInOutError(QStringLiteral("The source names no bad-row file."));
    QString reason, created;
    std::unique_ptr<QFile> file = CreateNear(wanted, created, reason);
    if (!file) {
        // Only the last part of the wanted path is kept, so the fallback has the same file name in
        // another folder.
        const QString fallback = FallbackFolder() + u'/' + QFileInfo(wanted).fileName();
        makeFolderPath(FallbackFolder());
        QString fallbackReason;
        file = CreateNear(fallback, created, fallbackReason);
        if (!file)
            throw EInOutError(QStringLiteral("Cannot create the bad-row file \"%1\" (%2) nor \"%3\" (%4); the workbook was not imported.")
                                  .arg(wanted, reason, fallback, fallbackReason));
        FallbackReason = QStringLiteral("cannot create \"%1\": %2").arg(wanted, reason);
        TLog::Global()->Info(QStringLiteral("Bad-row file ") + created + QStringLiteral(", because ") + FallbackReason);
    }
    // The name really created can differ from the wanted one; EndCreate removes by this name and
    // later messages quote it.
    FileName = created;
    m_ownsFile = true;
    Writer->AttachFile(std::move(file), created);
    Opened = true;
    try {
        Writer->WriteHeaderLine();
    } catch (const std::exception& e) {
        const QString message = MessageOf(e);
        // No row is written yet, so this also takes away the file with its broken header.
        EndCreate();
        throw EInOutError(QStringLiteral("Cannot write the bad-row file \"%1\": %2").arg(FileName, message));
    }
}

void TBadFileCreator::Fail(const QString& text)
{
    TLog::Global()->Error(text);
    // The first failure is kept for the run; later ones reach only the log.
    if (WriteFailure.isEmpty())
        WriteFailure = text;
}

void TBadFileCreator::WriteValues(const QStringList& values)
{
    if (!Opened || !Writer->Stream) {
        const QString text = QStringLiteral("The bad-row file \"%1\" is not open.").arg(FileName);
        Fail(text);
        throw EInOutError(text);
    }
    QFile& file = *Writer->Stream;
    // The row's start, to which a row that fails halfway is cut back.
    const qint64 end = file.pos();
    try {
        Writer->BeginRecord();
        // A list shorter than ColumnCount gives empty values for the rest, and surplus values are
        // ignored.
        for (int i = 0; i < ColumnCount; ++i)
            Writer->SetValue(i, values.value(i));
        Writer->Write();
    } catch (const std::exception& e) {
        // What was written of the row goes: the file ends with the row before it.
        if (!file.resize(end) || !file.seek(end))
            TLog::Global()->Debug(QStringLiteral("Cannot cut the bad-row file back: ") + file.errorString());
        const QString text = MessageOf(e);
        Fail(text);
        throw EInOutError(text);
    }
    // Set only once the whole row is written, so a file whose every row failed still counts as
    // empty.
    HasRows = true;
    ++RowCount;
}

void TBadFileCreator::WriteRecord()
{
    QStringList values;
    for (int i = 0; i < ColumnCount; ++i)
        values << (DataReader ? DataReader->GetValue(i) : QString());
    WriteValues(values);
}

void TBadFileCreator::EndCreate()
{
    // Only the file this run created, and only when it holds no row: removed while it is still
    // open and its name still leads to it. Another file put at the name meanwhile (a second run
    // of the workbook that took the free name for its rejected rows) stays.
    if (m_ownsFile && !HasRows && Opened && Writer->Stream) {
        QString reason;
        switch (removeIfStillMine(FileName, Writer->Stream->handle(), &reason)) {
        case OwnNameResult::Done:
            break;
        case OwnNameResult::NotMine:
            TLog::Global()->Debug(QStringLiteral("The empty bad-row file \"%1\" stays: another file has its name now.").arg(FileName));
            break;
        case OwnNameResult::Failed:
            TLog::Global()->Debug(QStringLiteral("Cannot remove the empty bad-row file \"%1\": %2").arg(FileName, reason));
            break;
        }
    }
    m_ownsFile = false;
    if (Opened) {
        // Cleared before the close, so a close that throws is not tried again by the next
        // EndCreate or the destructor.
        Opened = false;
        try {
            Writer->AfterWork();
        } catch (const std::exception& e) {
            Fail(QStringLiteral("Close bad file error: ") + MessageOf(e));
        }
    }
}
