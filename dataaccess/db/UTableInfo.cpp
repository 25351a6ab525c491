#include "dataaccess/db/UTableInfo.h"

bool TTableInfo::FlagOf(const TStringList& list, const QString& name)
{
    return FlagValue(list.Value(name));
}

bool TTableInfo::FlagValue(const QString& value)
{
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const long long n = v.toLongLong(&ok);
    return ok && n != 0;
}
