/*
 * Looks up both fields by object name and type, and raises when the page lacks either one.
 */
#include "ui/wizard/UConvertMiscUIPackage.h"

#include "ui/UComponentLookup.h"
#include "ui/UFilenameEdit.h"

#include <QSpinBox>

void TConvertMiscUIPackage::InitByForm(QWidget* form)
{
    edtErrorsToAllow = FindComponentOrRaise<QSpinBox>(form, QStringLiteral("edtErrorsToAllow"));
    edtLogFile = FindComponentOrRaise<TFilenameEdit>(form, QStringLiteral("edtLogFile"));
}
