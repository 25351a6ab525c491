/*
 * Carries a destination's file name and Unicode flag between the options and the controls that
 * show them. SetModel has to precede Init, because CreateView fills an empty DestFile from the
 * page and skips that without options. Loading and saving do nothing until both options and view
 * exist.
 */
#include "ui/wizard/UDestFileController.h"

#include "engine/options/UDestFileOptions.h"
#include "ui/wizard/UDestFileUIPackage.h"
#include "ui/wizard/UDestFileView.h"

void TDestFileController::SetModel(TDataConvertModel* model)
{
    TDataConvertController::SetModel(model);
    m_options = ModelAs<TDestFileOptions>(model);
}

TDestFileView* TDestFileController::FileView() const
{
    return static_cast<TDestFileView*>(View());
}

void TDestFileController::CreateView()
{
    auto* package = PartAs<TDestFileUIPackage>(UIPackage());
    if (!package)
        return;
    SetView(std::make_unique<TDestFileView>(package));
    if (m_options && m_options->DestFile.isEmpty())
        m_options->DestFile = FileView()->GetDataFile();
}

void TDestFileController::DoLoadSessionOptions()
{
    if (!m_options || !View())
        return;
    // With events on, setting the file could report a change and run DoSaveSessionOptions before
    // the check box is filled: a UseUnicode of true with the box still clear would become false.
    TViewEventsOff off(View());
    FileView()->SetDataFile(m_options->DestFile);
    FileView()->SetUnicode(m_options->UseUnicode);
}

void TDestFileController::DoSaveSessionOptions()
{
    if (!m_options || !View())
        return;
    m_options->DestFile = FileView()->GetDataFile();
    m_options->UseUnicode = FileView()->GetUnicode();
}

void TDestFileController::SetFileType(const QString& type)
{
    // The events stay on here, so a name the view alters in its edit is reported as a change and
    // saved to the options.
    if (View())
        FileView()->SetFileType(type);
}

void TDestFileController::SetFileBaseName(const QString& name)
{
    if (View())
        FileView()->SetFileBaseName(name);
}

QString TDestFileController::DataFile() const
{
    if (View())
        return FileView()->GetDataFile();
    return m_options ? m_options->DestFile : QString();
}
