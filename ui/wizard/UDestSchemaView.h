#pragma once
// The schema part of the destination page: cbbDestSchema (with lblDestSchema) lists the
// destination database's schemas. The list is filled when the view is made, with the
// database's default schema chosen; a database without schemas hides both controls.
//
// SetSchema(name) chooses a schema by name, ignoring case: a name the database lacks chooses
// the first schema, an empty name none (TDestTableChoice::SchemaIndex). The user's choice
// raises OnChange (under the hourglass). The schemas are read off the window thread
// (TServerWaitDlg); a cancelled read leaves the list as it was and goes on to the caller.
#include "ui/wizard/UDataConvertView.h"

class QComboBox;
class QLabel;
class TDBDictionary;
class TDestSchemaUIPackage;

class TDestSchemaView : public TDataConvertView {
    MORVANE_OBJECT(TDestSchemaView)
public:
    // The dictionary is the destination database's (not owned).
    TDestSchemaView(TDestSchemaUIPackage* package, TDBDictionary* dictionary);

    void FillSchemas();
    QString GetSchema() const;
    void SetSchema(const QString& name);
    void HideSchema();

private:
    void SchemaChanged(QObject* sender);

    QLabel* m_label;
    QComboBox* m_schema;
    TDBDictionary* m_dictionary;
};
