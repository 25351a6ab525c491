/*
 * Proposes a field's format by passing a chain of checks and then asking the bound table
 * structure's parser; without a structure the results are empty.
 */
#include "foundation/UDateFormatMatcher.h"

QString TDateFormatMatcher::DetectColumnFormat(int column, const TSampleRows& rows)
{
    return TableStruct ? TableStruct->GetDateFormatParser().DetectColumnFormat(rows, column) : QString();
}

QString TDateFormatMatcher::MatchFormat(const QString& fieldName, int column, const TSampleRows& rows)
{
    // Comes before the field check, so a disabled matcher never looks the field name up.
    if (!IsEnabled())
        return {};
    if (!IsDateField(fieldName))
        return {};
    if (TableStruct)
        return DetectColumnFormat(column, rows);
    return {};
}

bool TTableDateFormatMatcher::IsDateField(const QString& fieldName) const
{
    return TableStruct && TableStruct->IsDateField(fieldName);
}

QStringList TTableDateFormatMatcher::GetFormatList() const
{
    return TableStruct ? TableStruct->GetDateFormatParser().FormatList() : QStringList();
}
