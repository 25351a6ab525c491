#pragma once
// The run of a session over several workbooks on the folder convert page: the one-workbook
// run (UConvertSessionExecuteController.h) plus a batch outputer that the executor drives
// once per workbook. A page with an item grid (grdTables) gets a TGridBatchOutputer on it;
// this program's page has none and gets a TProgressBatchOutputer over pbBatch,
// lblBatchMessage, lblBatchNotify and lblBatchPercent, counting in the unit word of the
// session's source type ("files"). The session is bound before the page, so the word is
// known when the page is. The page's View is hidden: the run has no one workbook to show.
//
// Made by the session's UI factory for sessions over several workbooks; the package must be
// TNItemConvertExecuteUIPackage ("Cast Error: ...").
#include "ui/wizard/UConvertSessionExecuteController.h"

class TBatchOutputer;
class TNItemConvertExecuteUIPackage;

class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
    MORVANE_OBJECT(TNItemConvertSessionExecuteController)
public:
    TNItemConvertSessionExecuteController();
    ~TNItemConvertSessionExecuteController() override;

    TBatchOutputer* BatchOutputer() const { return m_batchOutputer.get(); }

protected:
    void CreateView() override;

private:
    TNItemConvertExecuteUIPackage* m_batchPackage = nullptr;
    std::unique_ptr<TBatchOutputer> m_batchOutputer;
};
