/*
 * Adds a second progress display, with its own bar, percent and two labels, to the page that the
 * TOutputDlg constructor has already built. It relies on that page's lbl1 lying directly in a
 * QVBoxLayout, because the cast below is not checked.
 */
#include "ui/wizard/UOutputAllDlg.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>

TOutputAllDlg::TOutputAllDlg(QWidget* parent) : TOutputDlg(parent)
{
    setObjectName(QStringLiteral("OutputAllDlg"));
    QWidget* work = lbl1->parentWidget();
    auto label = [work](const char* name) {
        auto* l = new QLabel(work);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    pbBatch = new QProgressBar(work);
    pbBatch->setObjectName(QStringLiteral("pbBatch"));
    pbBatch->setTextVisible(false);
    pbBatch->setValue(0);
    lblBatchPercent = label("lblBatchPercent");
    lblBatchPercent->setMinimumWidth(lblPercent->minimumWidth());
    lblBatchPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblBatchMessage = label("lblBatchMessage");
    lblBatchMessage->setWordWrap(true);
    lblBatchNotify = label("lblBatchNotify");
    lblBatchNotify->setWordWrap(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(pbBatch, 1);
    bar->addWidget(lblBatchPercent);
    auto* column = static_cast<QVBoxLayout*>(work->layout());
    // Each insertion pushes lbl1 down by one: if it was at 2, the new items take 2 to 5 and lbl1
    // ends at 6, below them.
    int at = column->indexOf(lbl1);
    column->insertSpacing(at++, 4);
    column->insertWidget(at++, lblBatchNotify);
    column->insertLayout(at++, bar);
    column->insertWidget(at++, lblBatchMessage);
}
