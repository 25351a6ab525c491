#include "dataaccess/io/UBadFileCreator.h"

#include "dataaccess/io/UDataReader.h"
#include "foundation/UFileUtil.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>

TBadFileCreator::TBadFileCreator() : Writer(std::make_unique<TTxtWriter>())
{
}

TBadFileCreator::~TBadFileCreator()
{
    try {
        if (Opened)
            Writer->AfterWork();
    } catch (...) {
    }
}

QString TBadFileCreator::FallbackFolder()
{
    return userDocumentsFolder() + QStringLiteral("/Morvane");
}

void TBadFileCreator::SetDataReader(TDataReader* reader)
{
    DataReader = reader;
    FileName = reader->GetBadFileName();
    Writer->SetSeparator(QStringLiteral(","));
    Writer->SetQuoteChar(QStringLiteral("\""));
    Writer->SetWriteHeader(reader->GetHeader());
    ColumnCount = reader->GetColumnCount();
    QStringList names;
    for (int i = 0; i < ColumnCount; ++i)
        names << reader->GetColumnName(i);
    Writer->SetFieldNames(names);
}

void TBadFileCreator::StartCreate()
{
    HasRows = false;
}

void TBadFileCreator::WriteRecord()
{
    if (!Opened) {
        HasRows = false;
        try {
            if (!TryWriteTextFile(FileName).isEmpty()) {
                const QString folder = FallbackFolder();
                makeFolderPath(folder);
                FileName = folder + u'/' + QFileInfo(FileName).fileName();
            }
            Writer->SetFileName(FileName);
            Writer->BeforeWork();
            Opened = true;
        } catch (const Exception& e) {
            TLog::Global()->Debug(QStringLiteral("Create bad file error: ") + e.message());
            return;
        }
    }
    try {
        Writer->BeginRecord();
        for (int i = 0; i < ColumnCount; ++i)
            Writer->SetValue(i, DataReader->GetValue(i));
        Writer->Write();
        HasRows = true;
    } catch (const Exception& e) {
        TLog::Global()->Debug(QStringLiteral("Write bad file error: ") + e.message());
    }
}

void TBadFileCreator::EndCreate()
{
    if (Opened) {
        Opened = false;
        try {
            Writer->AfterWork();
        } catch (const Exception& e) {
            TLog::Global()->Debug(QStringLiteral("Close bad file error: ") + e.message());
        }
    }
    if (!HasRows && !FileName.isEmpty())
        QFile::remove(FileName);
}
