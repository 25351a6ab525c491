#pragma once
// Creates a missing destination table from the columns of the source: a proposal (schema,
// the source's display name as table name, the source's column names) goes to the
// create-table command, whose dialog lets the user finish and create the table. The command
// belongs to the windows; they hand it over as a function.
#include "platform/Object.h"

#include <QString>

#include <functional>

class TSourceOptions;
class TTableCreateHelper;

class TDestTableCreator : public TObject {
    MORVANE_OBJECT(TDestTableCreator)
public:
    // Shows the create-table dialog for the proposal; true when a table was created, with
    // the name the dialog ended with.
    using TCreateTableCommand = std::function<bool(const QString& schema, TTableCreateHelper& proposal, QString& tableName)>;

    TDestTableCreator() = default;

    TDestTableCreator& SetSource(TSourceOptions* source)
    {
        Source = source;
        return *this;
    }
    void SetSchema(const QString& schema) { Schema = schema; }
    void SetCreateTableCommand(TCreateTableCommand command) { Command = std::move(command); }

    // True when the dialog created the table. Raises when no command was handed over.
    bool Execute();
    const QString& TableName() const { return m_tableName; }

    QString Schema;
    TSourceOptions* Source = nullptr;  // not owned
    TCreateTableCommand Command;

private:
    QString m_tableName;
};
