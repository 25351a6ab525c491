/*
 * Binds the one-item run widgets first, then just one of the two batch parts, depending on what
 * the form contains.
 */
#include "ui/wizard/UNItemConvertExecuteUIPackage.h"

#include "ui/UComponentLookup.h"

#include <QTableWidget>

void TNItemConvertExecuteUIPackage::InitByForm(QWidget* form)
{
    TConvertExecuteUIPackage::InitByForm(form);
    // The optional lookup serves as the test, so a page without the grid is a normal case.
    UsesGrid = FindComponentOrNil<QTableWidget>(form, QStringLiteral("grdTables")) != nullptr;
    if (UsesGrid)
        GridBatchOutputUIPackage.InitByForm(form);
    else
        ProgressBatchOutputUIPackage.InitByForm(form);
}
