/*
 * Finds the data-file controls by object name in the page form; edtDataFile may stay null, so the
 * view tests it, while chkUnicode is used untested.
 */
#include "ui/wizard/UDestFileUIPackage.h"

#include "ui/UComponentLookup.h"
#include "ui/UFilenameComboEdit.h"

#include <QCheckBox>

void TDestFileUIPackage::InitByForm(QWidget* form)
{
    edtDataFile = FindComponentOrNil<TFilenameComboEdit>(form, QStringLiteral("edtDataFile"));
    chkUnicode = FindComponentOrRaise<QCheckBox>(form, QStringLiteral("chkUnicode"));
}
