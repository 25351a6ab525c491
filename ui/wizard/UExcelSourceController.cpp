#include "ui/wizard/UExcelSourceController.h"

#include "engine/options/UExcelSourceOptions.h"
#include "ui/wizard/UExcelSourceUIPackage.h"
#include "ui/wizard/UExcelSourceView.h"

void TExcelSourceController::SetModel(TDataConvertModel* model)
{
    TSourceController::SetModel(model);
    m_options = ModelAs<TExcelSourceOptions>(model);
}

TExcelSourceView* TExcelSourceController::ExcelView() const
{
    return static_cast<TExcelSourceView*>(View());
}

void TExcelSourceController::CreateView()
{
    if (auto* package = PartAs<TExcelSourceUIPackage>(UIPackage()))
        SetView(std::make_unique<TExcelSourceView>(package));
}

void TExcelSourceController::SetDataFile(const QString& fileName)
{
    if (View())
        ExcelView()->SetDataFile(fileName);
}

void TExcelSourceController::DoSaveSessionOptions()
{
    // A workbook still to be fetched is not on the page: the options keep the session's.
    if (!m_options || !View() || m_options->AwaitsDownload())
        return;
    m_options->SetDataFile(ExcelView()->GetDataFile());
    m_options->SetSheet(ExcelView()->GetSheetName());
    m_options->SetHeader(ExcelView()->GetHeader());
}

void TExcelSourceController::DoLoadSessionOptions()
{
    if (!m_options || !View())
        return;
    // Taken first: the view's own steps must not reach the options while they are shown.
    const QString dataFile = m_options->DataFile();
    const QString sheet = m_options->Sheet();
    const bool header = m_options->Header();
    TViewEventsOff off(View());
    if (m_options->AwaitsDownload()) {
        // Not fetched yet: the page shows it once the URL page has (no "not exists" box).
        ExcelView()->Clear();
        return;
    }
    ExcelView()->SetDataFile(dataFile);
    ExcelView()->SetSheetName(sheet);
    ExcelView()->SetHeader(header);
}
