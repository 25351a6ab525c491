/*
 * Binds the package to the convert page's output controls by object name and type, so the names
 * given in the TOutputDlg constructor and the ones here must change together.
 */
#include "ui/wizard/UOutputUIPackage.h"

#include "ui/UComponentLookup.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

void TOutputUIPackage::InitByForm(QWidget* form)
{
    pbConvert = FindComponentOrRaise<QProgressBar>(form, QStringLiteral("pbConvert"));
    lblMessage = FindComponentOrRaise<QLabel>(form, QStringLiteral("lblMessage"));
    lblNotify = FindComponentOrRaise<QLabel>(form, QStringLiteral("lblNotify"));
    lblPercent = FindComponentOrRaise<QLabel>(form, QStringLiteral("lblPercent"));
    memOutput = FindComponentOrRaise<QPlainTextEdit>(form, QStringLiteral("memOutput"));
}
