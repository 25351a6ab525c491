/*
 * Carries the five folder values between the page's view and the session's options. The options do
 * a scan of their own, and its results go one way only, from the options into the view's labels.
 */
#include "ui/wizard/UFolderChoiceController.h"

#include "engine/options/UFolderChoiceOptions.h"
#include "ui/wizard/UFolderChoiceUIPackage.h"
#include "ui/wizard/UFolderChoiceView.h"

void TFolderChoiceController::SetModel(TDataConvertModel* model)
{
    TDataConvertController::SetModel(model);
    m_options = ModelAs<TFolderChoiceOptions>(model);
}

TFolderChoiceView* TFolderChoiceController::FolderView() const
{
    return static_cast<TFolderChoiceView*>(View());
}

void TFolderChoiceController::CreateView()
{
    auto* package = PartAs<TFolderChoiceUIPackage>(UIPackage());
    if (!package)
        return;
    auto view = std::make_unique<TFolderChoiceView>(package);
    // Reads m_options when called, not when the view is made, so a model set later is the one
    // asked; without a model the answer is empty and the view keeps its own first file.
    view->SampleFile = [this] { return m_options ? m_options->ShownFirstItem() : QString(); };
    SetView(std::move(view));
}

void TFolderChoiceController::DoSaveSessionOptions()
{
    if (!m_options || !View())
        return;
    m_options->DataFolder = FolderView()->GetDataFolder();
    m_options->Filter = FolderView()->GetFilter();
    m_options->Recursive = FolderView()->GetRecursive();
    m_options->MoveFiles = FolderView()->GetMoveFiles();
    m_options->MoveToFolder = FolderView()->GetMoveToFolder();
}

void TFolderChoiceController::DoLoadSessionOptions()
{
    if (!m_options || !View())
        return;
    TViewEventsOff off(View());
    TFolderChoiceView* view = FolderView();
    view->SetDataFolder(m_options->DataFolder);
    view->SetFilter(m_options->Filter);
    view->SetRecursive(m_options->Recursive);
    view->SetMoveFiles(m_options->MoveFiles);
    view->SetMoveToFolder(m_options->MoveToFolder);
    // This sets only the label. The view's scanner is not run here, and Validate goes by that
    // scanner's Count, not by this number.
    view->SetFileCount(m_options->ItemCount());
    view->SetFirstFile(m_options->ShownFirstItem());
}
