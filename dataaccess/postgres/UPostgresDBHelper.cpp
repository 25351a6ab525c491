/*
 * Builds PostgreSQL's quoted names and row limits; QuoteName asks IsQuotedIdentifier first, so
 * quoting a name a second time changes nothing.
 */
#include "dataaccess/postgres/UPostgresDBHelper.h"

bool TPostgresDBHelper::IsQuotedIdentifier(const QString& name)
{
    const qsizetype n = name.size();
    if (n < 3 || name[0] != u'"' || name[n - 1] != u'"')
        return false;
    // Inner quotes are consumed two at a time: "a""b" passes, while "a"b" fails at its lone quote.
    for (qsizetype i = 1; i < n - 1; ++i) {
        if (name[i] == u'"') {
            if (i + 1 < n - 1 && name[i + 1] == u'"')
                ++i;
            else
                return false;
        }
    }
    return true;
}

QString TPostgresDBHelper::QuoteName(const QString& name) const
{
    if (IsQuotedIdentifier(name))
        return name;
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString TPostgresDBHelper::GetStringToDateFunction(TFieldType) const
{
    return QStringLiteral("to_timestamp");
}

QString TPostgresDBHelper::GetLimitSql(const QString& statement, int count) const
{
    return statement + QStringLiteral(" limit ") + QString::number(count);
}
