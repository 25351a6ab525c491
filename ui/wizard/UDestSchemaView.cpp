/*
 * Shows the schemas of the destination database in a combo box and reports a new choice as a
 * change of the page.
 */
#include "ui/wizard/UDestSchemaView.h"

#include "dataaccess/db/UDBDictionary.h"
#include "engine/wizard/UDestTableChoice.h"
#include "ui/UServerWaitDlg.h"
#include "ui/UWaitCursor.h"
#include "ui/wizard/UTableDestUIPackage.h"

#include <QComboBox>
#include <QLabel>

TDestSchemaView::TDestSchemaView(TDestSchemaUIPackage* package, TDBDictionary* dictionary)
    : m_label(package->lblDestSchema), m_schema(package->cbbDestSchema), m_dictionary(dictionary)
{
    HookCombo(m_schema, [this](QObject* sender) { SchemaChanged(sender); });
    if (!m_dictionary->HasSchemas())
        HideSchema();
    // The combo is already hooked, so without this guard filling the list could be reported as the
    // user's choice.
    TViewEventsOff off(this);
    FillSchemas();
}

void TDestSchemaView::FillSchemas()
{
    QStringList schemas;
    QString chosen;
    // The work runs off the window thread, so it writes only to locals. The combo is touched after
    // Run returns, and a cancelled read never gets as far as clear().
    TServerWaitDlg::Run(*m_dictionary->Connection(), QStringLiteral("Reading the schemas"), [&] {
        schemas = m_dictionary->GetSchemas();
        chosen = m_dictionary->GetDefaultSchema();
    });
    m_schema->clear();
    m_schema->addItems(schemas);
    SetSchema(chosen);
}

QString TDestSchemaView::GetSchema() const
{
    return m_schema->currentText();
}

void TDestSchemaView::SetSchema(const QString& name)
{
    // The index is looked up in the list as shown, so SetSchema must come after the items are
    // added.
    QStringList items;
    for (int i = 0; i < m_schema->count(); ++i)
        items << m_schema->itemText(i);
    m_schema->setCurrentIndex(TDestTableChoice::SchemaIndex(items, name));
}

void TDestSchemaView::HideSchema()
{
    m_schema->hide();
    m_label->hide();
}

void TDestSchemaView::SchemaChanged(QObject* sender)
{
    TWaitCursor wait;
    DoChange(sender);
}
