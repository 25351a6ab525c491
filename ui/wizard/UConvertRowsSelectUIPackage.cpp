/*
 * Resolves the four rows controls by object name and type. A missing one raises, so the view can
 * use the pointers without null checks once InitByForm has returned.
 */
#include "ui/wizard/UConvertRowsSelectUIPackage.h"

#include "ui/UComponentLookup.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

void TConvertRowsSelectUIPackage::InitByForm(QWidget* form)
{
    cbbConvertRows = FindComponentOrRaise<QComboBox>(form, QStringLiteral("cbbConvertRows"));
    edtConvertRows = FindComponentOrRaise<QSpinBox>(form, QStringLiteral("edtConvertRows"));
    edtSkipRows = FindComponentOrRaise<QSpinBox>(form, QStringLiteral("edtSkipRows"));
    lblSkipRows = FindComponentOrRaise<QLabel>(form, QStringLiteral("lblSkipRows"));
}
