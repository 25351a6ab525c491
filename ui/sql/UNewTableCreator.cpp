/*
 * Runs one create-table command on the factory set beforehand, with a fresh, unnamed proposal, and
 * keeps the resulting name after the command is gone.
 */
#include "ui/sql/UNewTableCreator.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UTableCreateHelper.h"
#include "platform/Exceptions.h"
#include "ui/sql/UCreateTableCommand.h"

bool TNewTableCreator::Execute()
{
    // The command takes the factory by reference, so null has to be stopped here.
    if (!m_factory)
        throw Exception(QStringLiteral("TNewTableCreator.Execute: no database object factory is set."));
    TCreateTableCommand command(m_parent);
    TTableCreateHelper proposal;
    command.SetDBObjectFactory(*m_factory);
    command.SetTableCreateHelper(&proposal);
    proposal.TableName.clear();
    const bool created = command.Execute();
    // The name is taken over even when the result is false, so callers must test the result first.
    m_tableName = command.GetTableName();
    return created;
}
