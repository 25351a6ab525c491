#pragma once
// The PostgreSQL table creator: its column types, defaults as SQL expressions, lower-case
// names for proposals; index names carry the table's name. Every name is quoted, so a typed
// name may hold blanks and signs; names are at most 63 bytes (the server's identifier length,
// beyond which it would cut them).
#include "dataaccess/db/UTableCreator.h"

class TPostgresTableCreator : public TTableCreator {
    MORVANE_OBJECT(TPostgresTableCreator)
public:
    TPostgresTableCreator();

    void InitDBHelper() override;
    // " DEFAULT <expression> ": the default as typed, an SQL expression (0, 'n/a', now()).
    QString GetDefaultClause() const override;
    int GetMaxTableNameLength() const override { return 63; }
    int GetMaxFieldNameLength() const override { return 63; }
    bool LengthInBytes() const override { return true; }
    bool QuotesEveryName() const override { return true; }
    QString GetAutoIncrementClause() const override { return QString(); }
    bool IndexNameIsPerTable() const override { return false; }
    void FillDataTypes() override;
    void FillTypesWithoutLength() override;
    QString NormalizeName(const QString& name) const override { return name.toLower(); }
    bool SupportsAutoIncrement() const override { return false; }
};
