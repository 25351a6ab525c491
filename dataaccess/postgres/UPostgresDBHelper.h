#pragma once
// The PostgreSQL dialect: names in double quotes, no transactions of the writers (every row
// commits by itself), "to_timestamp" for date texts, "select now()" as the probe,
// " limit n", BYTEA and TEXT.
#include "dataaccess/db/UDBHelper.h"

class TPostgresDBHelper : public TDBHelper {
    MORVANE_OBJECT(TPostgresDBHelper)
public:
    TPostgresDBHelper() = default;

    // A well-formed quoted identifier stays as it is; any other name is put in double quotes
    // with every double quote inside doubled, so no name can end the identifier early.
    QString QuoteName(const QString& name) const override;
    bool UseTransaction() const override { return false; }
    bool NeedStringToDateFunction() const override { return true; }
    // "to_timestamp" for every type; PostgreSQL has no zone-specific variant, and
    // to_timestamp already gives a time stamp with time zone.
    QString GetStringToDateFunction(TFieldType fieldType) const override;
    QString GetTestSql() const override { return QStringLiteral("select now()"); }
    QString GetLimitSql(const QString& statement, int count) const override;
    QString GetBlobTypeName() const override { return QStringLiteral("BYTEA"); }
    QString GetClobTypeName() const override { return QStringLiteral("TEXT"); }

    // True for "..." whose inner double quotes all come in pairs and that is not empty.
    static bool IsQuotedIdentifier(const QString& name);
};
