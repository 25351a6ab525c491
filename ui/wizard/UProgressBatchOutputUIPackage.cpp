/*
 * Binds the batch progress controls by object name and type; the TOutputDlg constructor makes none
 * of them, so the form has to be the folder import's page.
 */
#include "ui/wizard/UProgressBatchOutputUIPackage.h"

#include "ui/UComponentLookup.h"

#include <QLabel>
#include <QProgressBar>

void TProgressBatchOutputUIPackage::InitByForm(QWidget* form)
{
    pbBatch = FindComponentOrRaise<QProgressBar>(form, QStringLiteral("pbBatch"));
    lblBatchMessage = FindComponentOrRaise<QLabel>(form, QStringLiteral("lblBatchMessage"));
    lblBatchNotify = FindComponentOrRaise<QLabel>(form, QStringLiteral("lblBatchNotify"));
    lblBatchPercent = FindComponentOrRaise<QLabel>(form, QStringLiteral("lblBatchPercent"));
}
