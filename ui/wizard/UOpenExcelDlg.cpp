/*
 * Builds the controls of the workbook page and arranges them in a grid of four columns; nothing is
 * connected or loaded here. Every control is a child of the work area that BuildPageFrame returns,
 * so that call comes first. The object names repeat the member names, which lets code outside find
 * a control by its name.
 */
#include "ui/wizard/UOpenExcelDlg.h"

#include "ui/UFilenameComboEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTableWidget>

TOpenExcelDlg::TOpenExcelDlg(QWidget* parent) : TWizardDlg(parent)
{
    setObjectName(QStringLiteral("OpenExcelDlg"));
    QWidget* work = BuildPageFrame();

    lblDataFile = new QLabel(QStringLiteral("Open an Excel file"), work);
    lblDataFile->setObjectName(QStringLiteral("lblDataFile"));
    edtDataFile = new TFilenameComboEdit(work);
    edtDataFile->setObjectName(QStringLiteral("edtDataFile"));
    lbl2 = new QLabel(QStringLiteral("Sheet"), work);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    cbbSheet = new QComboBox(work);
    cbbSheet->setObjectName(QStringLiteral("cbbSheet"));
    cbbSheet->setMinimumWidth(180);
    // The width follows the minimum contents length and not the longest entry, so a long sheet
    // name cannot widen the page; the 180 pixels above keep the box usable while it is empty.
    cbbSheet->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lbl2->setBuddy(cbbSheet);
    lblRows = new QLabel(work);
    lblRows->setObjectName(QStringLiteral("lblRows"));
    chkHeader = new QCheckBox(QStringLiteral("Fieldname in Header"), work);
    chkHeader->setObjectName(QStringLiteral("chkHeader"));
    // What changed the tick with a workbook the program brought (the view fills it).
    lblHeaderNotice = new QLabel(work);
    lblHeaderNotice->setObjectName(QStringLiteral("lblHeaderNotice"));
    lblHeaderNotice->setWordWrap(true);
    lblHeaderNotice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    {
        QPalette p = lblHeaderNotice->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        lblHeaderNotice->setPalette(p);
    }
    // A hidden widget takes no room in a layout, so the preview sits directly under the sheet row
    // until the notice is shown.
    lblHeaderNotice->hide();
    grdSheet = new QTableWidget(work);
    grdSheet->setObjectName(QStringLiteral("grdSheet"));
    grdSheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSheet->setSelectionMode(QAbstractItemView::NoSelection);
    // Row height follows the font with 6 pixels to spare: a font 15 pixels high gives rows of 21.
    grdSheet->verticalHeader()->setDefaultSectionSize(grdSheet->fontMetrics().height() + 6);
    grdSheet->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* grid = new QGridLayout(work);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(lblDataFile, 0, 0, 1, 4);
    grid->addWidget(edtDataFile, 1, 0, 1, 4);
    grid->addWidget(lbl2, 2, 0);
    grid->addWidget(cbbSheet, 2, 1);
    grid->addWidget(lblRows, 2, 2);
    grid->addWidget(chkHeader, 2, 3, Qt::AlignRight);
    grid->addWidget(lblHeaderNotice, 3, 0, 1, 4);
    grid->addWidget(grdSheet, 4, 0, 1, 4);
    // Spare width goes to the row count's column, which pushes the check box to the right edge;
    // spare height goes to the preview.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);
    setTabOrder(edtDataFile, cbbSheet);
    setTabOrder(cbbSheet, chkHeader);
    setTabOrder(chkHeader, grdSheet);
}
