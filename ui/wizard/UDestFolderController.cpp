/*
 * Passes two values, the folder and the Unicode flag, between the session's options and the page's
 * view; loading and saving both do nothing until SetModel has stored the options and a view
 * exists.
 */
#include "ui/wizard/UDestFolderController.h"

#include "engine/options/UDestFolderOptions.h"
#include "ui/wizard/UDestFolderUIPackage.h"
#include "ui/wizard/UDestFolderView.h"

void TDestFolderController::SetModel(TDataConvertModel* model)
{
    TDestController::SetModel(model);
    m_options = ModelAs<TDestFolderOptions>(model);
}

TDestFolderView* TDestFolderController::FolderView() const
{
    return static_cast<TDestFolderView*>(View());
}

void TDestFolderController::CreateView()
{
    if (auto* package = PartAs<TDestFolderUIPackage>(UIPackage()))
        SetView(std::make_unique<TDestFolderView>(package));
}

void TDestFolderController::DoLoadSessionOptions()
{
    if (!m_options || !View())
        return;
    // Otherwise the first setter would report a change while the view still holds the old Unicode
    // flag.
    TViewEventsOff off(View());
    FolderView()->SetDataFolder(m_options->DestFolder);
    FolderView()->SetUnicode(m_options->UseUnicode);
}

void TDestFolderController::DoSaveSessionOptions()
{
    if (!m_options || !View())
        return;
    m_options->DestFolder = FolderView()->GetDataFolder();
    m_options->UseUnicode = FolderView()->GetUnicode();
}
