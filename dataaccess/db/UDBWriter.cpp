/*
 * Answers questions about field names, sample rows and write mode from the destination structure;
 * until SetTableStruct supplies one, the answers are empty or false and samples are ignored.
 */
#include "dataaccess/db/UDBWriter.h"

TDBWriter::TDBWriter() : SqlCreator(std::make_unique<TSqlCreator>())
{
}

TDBWriter::~TDBWriter() = default;

QStringList* TDBWriter::GetFieldNames()
{
    return TableStruct ? static_cast<QStringList*>(&TableStruct->FieldNames) : &m_noFields;
}

bool TDBWriter::NeedReadSourceSample()
{
    return TableStruct && TableStruct->HasAutoDetectDateFormat();
}

void TDBWriter::ReadSourceSample(const TSampleRows& rows)
{
    if (TableStruct)
        TableStruct->DetectDateFormats(rows);
}

void TDBWriter::SetTableStruct(TTableStruct* structure)
{
    TableStruct = structure;
    // The generator must work on the same structure as the writer.
    SqlCreator->SetTableStruct(structure);
}

QString TDBWriter::GetWriteMode() const
{
    return TableStruct ? TableStruct->WriteMode : QString();
}
