/*
 * Binds the item map's grid and its two selection buttons by object name; all three lookups use
 * the raising variant.
 */
#include "ui/wizard/UItemMapUIPackage.h"

#include "ui/UComponentLookup.h"

#include <QPushButton>
#include <QTableWidget>

void TItemMapUIPackage::InitByForm(QWidget* form)
{
    grdTables = FindComponentOrRaise<QTableWidget>(form, QStringLiteral("grdTables"));
    btnSelectAll = FindComponentOrRaise<QPushButton>(form, QStringLiteral("btnSelectAll"));
    btnSelectNone = FindComponentOrRaise<QPushButton>(form, QStringLiteral("btnSelectNone"));
}
