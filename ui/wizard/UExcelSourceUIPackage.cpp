/*
 * Collects the controls of a workbook page, where SetType must be set before InitByForm because it
 * decides whether the file edit is required.
 */
#include "ui/wizard/UExcelSourceUIPackage.h"

#include "ui/UComponentLookup.h"
#include "ui/UFilenameComboEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

void TExcelSourceUIPackage::InitByForm(QWidget* form)
{
    lblDataFile = FindComponentOrNil<QLabel>(form, QStringLiteral("lblDataFile"));
    if (SetType == QLatin1String("SetType1To1")) {
        edtDataFile = FindComponentOrRaise<TFilenameComboEdit>(form, QStringLiteral("edtDataFile"));
    } else {
        // The edit may be null here, so code using the package for other set types has to check
        // it.
        edtDataFile = FindComponentOrNil<TFilenameComboEdit>(form, QStringLiteral("edtDataFile"));
        if (edtDataFile)
            edtDataFile->setEnabled(false);
    }
    cbbSheet = FindComponentOrRaise<QComboBox>(form, QStringLiteral("cbbSheet"));
    lblRows = FindComponentOrRaise<QLabel>(form, QStringLiteral("lblRows"));
    chkHeader = FindComponentOrRaise<QCheckBox>(form, QStringLiteral("chkHeader"));
    // Null when the page has no such label, as with lblDataFile; the other lookups raise instead.
    lblHeaderNotice = FindComponentOrNil<QLabel>(form, QStringLiteral("lblHeaderNotice"));
    grdSheet = FindComponentOrRaise<QTableWidget>(form, QStringLiteral("grdSheet"));
}
