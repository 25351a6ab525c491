/*
 * Looks up the item grid by name, raising when the page lacks it.
 */
#include "ui/wizard/UGridBatchOutputUIPackage.h"

#include "ui/UComponentLookup.h"

#include <QTableWidget>

void TGridBatchOutputUIPackage::InitByForm(QWidget* form)
{
    grdTables = FindComponentOrRaise<QTableWidget>(form, QStringLiteral("grdTables"));
}
