#pragma once
// A source table's structure made fit for a destination of another kind: types through the
// type map, defaults simplified and cleaned, indexes the destination cannot hold dropped,
// auto-increment columns made key columns.
#include "dataaccess/db/UDBFieldTypeMap.h"
#include "dataaccess/db/UTableInfo.h"
#include "platform/Object.h"

#include <memory>

class TDBDictionary;

class TTableInfoMapper : public TObject {
    MORVANE_OBJECT(TTableInfoMapper)
public:
    TTableInfoMapper() = default;

    // The dictionary of the source database (not owned); Map reads the table through it.
    TDBDictionary* SourceDictionary = nullptr;
    TDBFieldTypeMap TypeMap;

    std::unique_ptr<TTableInfo> Map(const QString& sourceDBName, const QString& sourceSchema,
                                    const QString& sourceTable, const QString& destDBName,
                                    const QString& destSchema, const QString& destTable);
    // Steps after reading: defaults, types, indexes and keys of `info`, in place.
    void MapTableInfo(TTableInfo& info, const QString& sourceDBName, const QString& destDBName);

    // A default expression reduced to its value: "((0))" -> "0",
    // "nextval('t_id_seq'::regclass)" -> "t_id_seq", "'abc'::character varying" -> "abc".
    static QString SimplifyDefaultValue(const QString& value);

private:
    QString m_sourceDBName, m_destDBName, m_sourceKind, m_destKind;
};
