#pragma once
// The PostgreSQL table creator: its column types, default clauses and lower-case names;
// index names carry the table's name.
#include "dataaccess/db/UTableCreator.h"

class TPostgresTableCreator : public TTableCreator {
    MORVANE_OBJECT(TPostgresTableCreator)
public:
    TPostgresTableCreator();

    void InitDBHelper() override;
    // " DEFAULT now() " for time stamp and date columns, else the value as a string literal.
    QString GetDefaultClause() const override;
    QString GetAutoIncrementClause() const override { return QString(); }
    bool IndexNameIsPerTable() const override { return false; }
    void FillDataTypes() override;
    void FillTypesWithoutLength() override;
    QString NormalizeName(const QString& name) const override { return name.toLower(); }
    bool SupportsAutoIncrement() const override { return false; }
};
