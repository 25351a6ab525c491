/*
 * Resolves the run controls by name; HideView does nothing until InitByForm has found btnView.
 */
#include "ui/wizard/UConvertExecuteUIPackage.h"

#include "ui/UComponentLookup.h"

#include <QPushButton>

void TConvertExecuteUIPackage::InitByForm(QWidget* form)
{
    OutputUIPackage.InitByForm(form);
    btnView = FindComponentOrRaise<QPushButton>(form, QStringLiteral("btnView"));
}

void TConvertExecuteUIPackage::HideView()
{
    if (btnView)
        btnView->hide();
}
