#pragma once
// The base of the writers into a database table: field names from the destination table
// structure, the SQL text generator over it, and the detection of "auto detect" date formats
// from sample rows of the source.
#include "dataaccess/db/USqlCreator.h"
#include "dataaccess/db/UTableStruct.h"
#include "dataaccess/io/UDataWriter.h"

#include <memory>

class TDBWriter : public TDataWriter {
    MORVANE_OBJECT(TDBWriter)
public:
    TDBWriter();
    ~TDBWriter() override;

    QStringList* GetFieldNames() override;
    bool NeedInitBySourceTableStruct() override { return false; }
    // True when a date format of the structure is "auto detect" (any case).
    bool NeedReadSourceSample() override;
    void ReadSourceSample(const TSampleRows& rows) override;

    // The destination structure (not owned); the SQL text generator takes it as well.
    void SetTableStruct(TTableStruct* structure);
    QString GetWriteMode() const;

    TTableStruct* TableStruct = nullptr;
    std::unique_ptr<TSqlCreator> SqlCreator;

private:
    QStringList m_noFields;
};
