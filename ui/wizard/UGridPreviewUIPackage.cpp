/*
 * Binds the preview part to its grid, found by object name.
 */
#include "ui/wizard/UGridPreviewUIPackage.h"

#include "ui/UComponentLookup.h"

#include <QTableWidget>

void TGridPreviewUIPackage::InitByForm(QWidget* form)
{
    grdPreview = FindComponentOrRaise<QTableWidget>(form, QStringLiteral("grdPreview"));
}
