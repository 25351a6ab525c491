/*
 * Ties the schema and table controls of the destination page to typed pointers, looked up by
 * object name. The combined package looks up nothing itself and passes the same form to both
 * parts, schema first.
 */
#include "ui/wizard/UTableDestUIPackage.h"

#include "ui/UComponentLookup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

void TDestSchemaUIPackage::InitByForm(QWidget* form)
{
    // A lookup that raises leaves the later pointers unbound, so use a package only once
    // InitByForm has returned.
    lblDestSchema = FindComponentOrRaise<QLabel>(form, QStringLiteral("lblDestSchema"));
    cbbDestSchema = FindComponentOrRaise<QComboBox>(form, QStringLiteral("cbbDestSchema"));
}

void TDestTableUIPackage::InitByForm(QWidget* form)
{
    cbbDestTable = FindComponentOrRaise<QComboBox>(form, QStringLiteral("cbbDestTable"));
    btnNewTable = FindComponentOrRaise<QAbstractButton>(form, QStringLiteral("btnNewTable"));
    btnRefreshTables = FindComponentOrRaise<QAbstractButton>(form, QStringLiteral("btnRefreshTables"));
    cbbLoadType = FindComponentOrRaise<QComboBox>(form, QStringLiteral("cbbLoadType"));
    lblUpdateKey = FindComponentOrRaise<QLabel>(form, QStringLiteral("lblUpdateKey"));
    cbbUpdateKey = FindComponentOrRaise<QComboBox>(form, QStringLiteral("cbbUpdateKey"));
}

void TTableDestUIPackage::InitByForm(QWidget* form)
{
    SchemaUIPackage.InitByForm(form);
    TableUIPackage.InitByForm(form);
}
