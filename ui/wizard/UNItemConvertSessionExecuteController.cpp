/*
 * Adds batch reporting to the one-item run. Binding the page chooses an outputer that suits its
 * widgets, and the executor gets a plain pointer to it while ownership stays here. The base class
 * then sets up its own view.
 */
#include "ui/wizard/UNItemConvertSessionExecuteController.h"

#include "engine/convert/UConvertSessionExecutor.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/UDataConvertModel.h"
#include "engine/session/UConvertSession.h"
#include "ui/UGridBatchOutputer.h"
#include "ui/UProgressBatchOutputer.h"
#include "ui/wizard/UNItemConvertExecuteUIPackage.h"

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController() = default;

// The executor stops pointing at the batch outputer before it is freed.
TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController()
{
    // This has to happen in the destructor body: m_batchOutputer is destroyed right after it,
    // while the base part still exists.
    Executor().SetBatchOutputer(nullptr);
}

void TNItemConvertSessionExecuteController::CreateView()
{
    m_batchPackage = PartAs<TNItemConvertExecuteUIPackage>(UIPackage());
    if (!m_batchPackage)
        return;
    if (m_batchPackage->UsesGrid) {
        const TGridBatchOutputUIPackage& grid = m_batchPackage->GridBatchOutputUIPackage;
        // A package without a column configuration falls back to all zeros, which stands for
        // columns that are not set.
        auto outputer = std::make_unique<TGridBatchOutputer>(grid.ColumnConfig ? *grid.ColumnConfig : TItemMapColumnConfig{});
        outputer->SetGrid(grid.grdTables);
        // Set up through its concrete type first, because the member holds only the base type.
        m_batchOutputer = std::move(outputer);
    } else {
        const TProgressBatchOutputUIPackage& bar = m_batchPackage->ProgressBatchOutputUIPackage;
        const QString sourceType = Session() ? Session()->ConvertTypeOptions()->SourceType : QString();
        auto outputer = std::make_unique<TProgressBatchOutputer>();
        outputer->SetControls(bar.pbBatch, bar.lblBatchMessage, bar.lblBatchNotify, bar.lblBatchPercent,
                              ItemsWord(sourceType));
        m_batchOutputer = std::move(outputer);
    }
    Executor().SetBatchOutputer(m_batchOutputer.get());
    m_batchPackage->HideView();
    TConvertSessionExecuteController::CreateView();
}
