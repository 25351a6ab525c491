/*
 * Finds the two controls that a folder page must have and keeps their pointers for the view to
 * use.
 */
#include "ui/wizard/UDestFolderUIPackage.h"

#include "ui/UComponentLookup.h"
#include "ui/UDirectoryComboEdit.h"

#include <QCheckBox>

void TDestFolderUIPackage::InitByForm(QWidget* form)
{
    edtDataFolder = FindComponentOrRaise<TDirectoryComboEdit>(form, QStringLiteral("edtDataFolder"));
    chkUnicode = FindComponentOrRaise<QCheckBox>(form, QStringLiteral("chkUnicode"));
}
