/*
 * Turns the source's display name and column names into a proposal and returns the create-table
 * command's answer.
 */
#include "engine/options/UDestTableCreator.h"

#include "dataaccess/db/UTableCreateHelper.h"
#include "engine/options/USourceOptions.h"
#include "platform/Exceptions.h"

bool TDestTableCreator::Execute()
{
    if (!Command)
        throw Exception(QStringLiteral("TDestTableCreator.Execute: no create-table dialog"));
    if (!Source)
        throw Exception(QStringLiteral("TDestTableCreator.Execute: no source"));
    TTableCreateHelper proposal;
    proposal.TableName = Source->DisplayName;
    // Workbook sources propose their column names; every column gets the default type.
    for (const QString& name : Source->ColumnNames)
        proposal.FieldNames << name;
    // Set beforehand, so TableName() gives the proposed name if the command leaves it unchanged.
    m_tableName = proposal.TableName;
    return Command(Schema, proposal, m_tableName);
}
