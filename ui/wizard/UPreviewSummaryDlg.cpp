/*
 * Creates the preview label and grid before the base page exists, because TSimpleSummaryDlg takes
 * both in its constructor. The public constructor delegates to the private one so that the same
 * two pointers are also kept as members.
 */
#include "ui/wizard/UPreviewSummaryDlg.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace {

QLabel* previewLabel()
{
    auto* label = new QLabel(QStringLiteral("Preview"));
    label->setObjectName(QStringLiteral("Label2"));
    return label;
}

QTableWidget* previewGrid()
{
    auto* grid = new QTableWidget;
    grid->setObjectName(QStringLiteral("grdPreview"));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Field names and row numbers are ordinary cells, so 2 x 2 is one cell of data plus its
    // heading row and number column.
    grid->setColumnCount(2);
    grid->setRowCount(2);
    return grid;
}

}  // namespace

TPreviewSummaryDlg::TPreviewSummaryDlg(QWidget* parent) : TPreviewSummaryDlg(parent, previewLabel(), previewGrid()) {}

TPreviewSummaryDlg::TPreviewSummaryDlg(QWidget* parent, QLabel* label, QTableWidget* preview)
    : TSimpleSummaryDlg(parent, label, preview), Label2(label), grdPreview(preview)
{
    setObjectName(QStringLiteral("PreviewSummaryDlg"));
    setTabOrder(grdPreview, cbbConvertRows);
}
