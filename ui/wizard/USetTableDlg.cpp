/*
 * Builds the whole page in its constructor: the controls first, then a grid, a tool row and a
 * button row nested in one column, and last the tab order. Each control is a child of the work
 * widget that BuildPageFrame returns, so Qt deletes it with the page and the pointer members own
 * nothing. No signal is connected here, and the two schema and table lists are left empty.
 */
#include "ui/wizard/USetTableDlg.h"

#include "engine/wizard/UDestTableChoice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

TSetTableDlg::TSetTableDlg(QWidget* parent) : TWizardDlg(parent)
{
    setObjectName(QStringLiteral("SetTableDlg"));
    QWidget* work = BuildPageFrame();
    auto label = [work](const char* name, const QString& text) {
        auto* l = new QLabel(text, work);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto combo = [work](const char* name) {
        auto* c = new QComboBox(work);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    // The buttons show only an icon, so the hint also serves as accessible name; without it a
    // screen reader would have no text to read.
    auto tool = [work, this](const char* name, QStyle::StandardPixmap icon, const QString& hint) {
        auto* b = new QToolButton(work);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        return b;
    };

    lblDestSchema = label("lblDestSchema", QStringLiteral("Schema"));
    cbbDestSchema = combo("cbbDestSchema");
    lbl3 = label("lbl3", QStringLiteral("Table"));
    cbbDestTable = combo("cbbDestTable");
    // The popup lists up to 20 tables before it scrolls; Qt's default is 10.
    cbbDestTable->setMaxVisibleItems(20);
    btnNewTable = tool("btnNewTable", QStyle::SP_FileDialogNewFolder, QStringLiteral("Create New Table"));
    btnRefreshTables = tool("btnRefreshTables", QStyle::SP_BrowserReload, QStringLiteral("Refresh Tables"));
    lbl1 = label("lbl1", QStringLiteral("Load Type "));
    cbbLoadType = combo("cbbLoadType");
    cbbLoadType->addItems(TDestTableChoice::LoadTypes());
    // Index 0 is whatever LoadTypes() lists first, so the order of that list decides the load type
    // a fresh page starts with.
    cbbLoadType->setCurrentIndex(0);
    lblUpdateKey = label("lblUpdateKey", QStringLiteral("Update Key"));
    cbbUpdateKey = combo("cbbUpdateKey");
    cbbUpdateKey->setEditable(true);
    // The key can be typed as well as picked. Without NoInsert, pressing Enter would add the typed
    // text to the list as if it were a field.
    cbbUpdateKey->setInsertPolicy(QComboBox::NoInsert);
    // Label and combo are hidden together, in step with the load type chosen above; whoever shows
    // one must show both.
    lblUpdateKey->hide();
    cbbUpdateKey->hide();
    lbl4 = label("lbl4", QStringLiteral("Columns Map"));
    grdFields = new QTableView(work);
    grdFields->setObjectName(QStringLiteral("grdFields"));
    grdFields->verticalHeader()->hide();
    // Row height follows the font: a font 16 pixels high gives rows of 26.
    grdFields->verticalHeader()->setDefaultSectionSize(grdFields->fontMetrics().height() + 10);
    grdFields->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grdFields->horizontalHeader()->setStretchLastSection(true);
    btnSelectAll = new QPushButton(QStringLiteral("Select All"), work);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectNone = new QPushButton(QStringLiteral("Select None"), work);
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    lblDestSchema->setBuddy(cbbDestSchema);
    lbl3->setBuddy(cbbDestTable);
    lbl1->setBuddy(cbbLoadType);
    lblUpdateKey->setBuddy(cbbUpdateKey);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(lblDestSchema, 0, 0);
    grid->addWidget(cbbDestSchema, 0, 1);
    grid->addWidget(lbl3, 1, 0);
    grid->addWidget(cbbDestTable, 1, 1);
    auto* tools = new QHBoxLayout;
    tools->setSpacing(4);
    tools->addWidget(btnNewTable);
    tools->addWidget(btnRefreshTables);
    tools->addStretch();
    // The tool row spans columns 2 and 3, which the row below uses for the update key; its
    // trailing stretch keeps both buttons beside the table combo.
    grid->addLayout(tools, 1, 2, 1, 2);
    grid->addWidget(lbl1, 2, 0);
    grid->addWidget(cbbLoadType, 2, 1);
    grid->addWidget(lblUpdateKey, 2, 2);
    grid->addWidget(cbbUpdateKey, 2, 3);
    // Columns 1 and 3 share the spare width about 3 to 2; column 2 keeps at least 70 pixels even
    // while its label is hidden.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    grid->setColumnMinimumWidth(2, 70);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSelectAll);
    buttons->addWidget(btnSelectNone);
    buttons->addStretch();

    auto* column = new QVBoxLayout(work);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(grid);
    column->addSpacing(4);
    column->addWidget(lbl4);
    // Only the column map has a stretch factor, so it takes the extra height when the page grows.
    column->addWidget(grdFields, 1);
    column->addLayout(buttons);

    // Each call puts its second widget right after its first, so the pairs must stay chained in
    // this order. A hidden cbbUpdateKey is skipped, and Tab then goes from the load type to the
    // grid.
    setTabOrder(cbbDestSchema, cbbDestTable);
    setTabOrder(cbbDestTable, btnNewTable);
    setTabOrder(btnNewTable, btnRefreshTables);
    setTabOrder(btnRefreshTables, cbbLoadType);
    setTabOrder(cbbLoadType, cbbUpdateKey);
    setTabOrder(cbbUpdateKey, grdFields);
    setTabOrder(grdFields, btnSelectAll);
    setTabOrder(btnSelectAll, btnSelectNone);
}
