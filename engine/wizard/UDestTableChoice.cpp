/*
 * Answers the table page's questions from the lists and texts passed in, keeping no state. Table
 * and schema lookups share IndexOfName, so both ignore case and take the first match.
 */
#include "engine/wizard/UDestTableChoice.h"

int TDestTableChoice::IndexOfName(const QStringList& names, const QString& name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDestTableChoice::TableForSource(const QStringList& tables, const QString& sourceName, const QString& chosen,
                                     bool chosenByUser)
{
    // The user's choice holds only while the list still has it; after that the source's name
    // decides, and -1 comes back if no table matches.
    if (chosenByUser && IndexOfName(tables, chosen) >= 0)
        return -1;
    return IndexOfName(tables, sourceName);
}

int TDestTableChoice::SchemaIndex(const QStringList& schemas, const QString& stored)
{
    if (stored.isEmpty())
        return -1;
    // A stored "Sales" finds "SALES"; without a match the first schema serves, unless the list is
    // empty.
    const int i = IndexOfName(schemas, stored);
    if (i >= 0)
        return i;
    return schemas.isEmpty() ? -1 : 0;
}

TDestTableChoice::TProblem TDestTableChoice::Problem(const QString& table, const QString& loadType,
                                                      const QString& updateKey)
{
    if (table.trimmed().isEmpty())
        return {Field::Table, QStringLiteral("select table name")};
    const QString type = loadType.trimmed();
    if (type.isEmpty())
        return {Field::LoadType, QStringLiteral("select load type")};
    if (type != QLatin1String("Update"))
        return {};
    if (updateKey.trimmed().isEmpty())
        return {Field::UpdateKey, QStringLiteral("select update key")};
    return {};
}

QStringList TDestTableChoice::LoadTypes()
{
    return {QStringLiteral("Append"), QStringLiteral("Replace"), QStringLiteral("Update")};
}
