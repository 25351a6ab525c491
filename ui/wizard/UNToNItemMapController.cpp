/*
 * Keeps a grid of source and destination items current through three sub-controllers that share
 * one model and one UI package. A source change rewrites the name rows and then notifies the grid
 * and destination parts; a destination change only notifies those two, and the end of a run
 * reaches the grid part alone.
 */
#include "ui/wizard/UNToNItemMapController.h"

#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/UNItemSourceSetOptions.h"
#include "engine/options/UNToNItemMapOptions.h"
#include "ui/wizard/UConvertSessionUIFactory.h"
#include "ui/wizard/UItemMapUIPackage.h"

#include <QTableWidget>

#include <algorithm>

TNToNItemMapController::TNToNItemMapController(TConvertSessionUIFactory& factory, const TConvertTypeOptions& options)
    : m_options(&options),
      m_sourceItems(factory.NewSourceItemController(StripSet(options.SourceType))),
      m_itemGrid(factory.NewItemGridController(StripSet(options.DestType))),
      m_destItems(factory.NewDestItemController(StripSet(options.DestType)))
{
    AddSubController(m_sourceItems.get());
    AddSubController(m_itemGrid.get());
    AddSubController(m_destItems.get());
}

TNToNItemMapController::~TNToNItemMapController() = default;

void TNToNItemMapController::SetModel(TDataConvertModel* model)
{
    TItemMapController::SetModel(model);
    m_model = ModelAs<TNToNItemMapOptions>(model);
    for (TDataConvertController* part : SubControllers())
        part->SetModel(model);
}

void TNToNItemMapController::InitUIForSubControllers()
{
    m_package = PartAs<TItemMapUIPackage>(UIPackage());
    if (!m_package)
        return;
    for (TDataConvertController* part : SubControllers())
        part->Init(m_package);
    // Read after the loop, when the grid part has already been given its package.
    m_sourceItems->SetItemGridFlag(m_itemGrid->ItemGridFlag());
    m_package->ColumnConfig = ItemMapColumnIndexes();
}

void TNToNItemMapController::SourceSetChanged()
{
    // The names go in first, so the two parts told next find one row per current item.
    FillSourceItemColumn();
    m_itemGrid->SourceItemsChanged();
    m_destItems->ItemsChanged();
}

void TNToNItemMapController::DestSetChanged()
{
    m_itemGrid->DestItemsChanged();
    m_destItems->ItemsChanged();
}

void TNToNItemMapController::AfterConvert()
{
    m_itemGrid->ItemsConverted();
}

void TNToNItemMapController::FillSourceItemColumn()
{
    // A source set of another kind gives null here and leaves the grid untouched; no cast error is
    // raised.
    auto* sourceSet = m_model ? dynamic_cast<TNItemSourceSetOptions*>(m_model->SourceSet()) : nullptr;
    if (m_package && sourceSet)
        FillItemNameColumn(m_package->grdTables, sourceSet->GetItemNames());
}

void TNToNItemMapController::FillItemNameColumn(QTableWidget* grid, const QStringList& names)
{
    if (!grid)
        return;
    // Only widens the grid: six columns stay six, while an empty grid gets the two columns filled
    // below.
    grid->setColumnCount(std::max(grid->columnCount(), 2));
    // Going from five names to three deletes the last two rows with their items; rows that remain
    // keep their cells from column 2 on.
    grid->setRowCount(int(names.size()));
    for (int r = 0; r < names.size(); ++r) {
        auto* include = new QTableWidgetItem;
        include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        include->setCheckState(Qt::Checked);
        // The grid takes ownership and deletes the item it replaces. A refill therefore ticks each
        // row again, even one the user had cleared.
        grid->setItem(r, 0, include);
        auto* name = new QTableWidgetItem(names[r]);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(r, 1, name);
    }
}

TItemMapColumnConfig TNToNItemMapController::ItemMapColumnIndexes()
{
    // Columns count from 0, so Result is 4 and Rows is 5; Include (0) and Fields (3) have no field
    // in the configuration.
    TItemMapColumnConfig config;
    config.ItemName = 1;
    config.Status = 4;
    config.RecordCount = 5;
    config.Destination = 2;
    return config;
}
