/*
 * Runs a file destination as two cooperating sub controllers, one for the file and one for the
 * export options. A changed file is passed on to the export part; a change there goes back as a
 * file type or is reported as the page's own. Both get their models from m_options, which may be
 * null, so the code that reads it has a fallback. A new source renames the file.
 */
#include "ui/wizard/UFileDestController.h"

#include "engine/options/UFileDestOptions.h"
#include "engine/options/UFileSourceOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "foundation/UFileUtil.h"
#include "ui/UPrompter.h"
#include "ui/sql/UFileViewerForm.h"
#include "ui/wizard/UDestFileController.h"
#include "ui/wizard/UFileDestUIPackage.h"
#include "ui/wizard/UFileExportController.h"

TFileDestController::TFileDestController(TConvertSessionObjectFactory& factory, const QString& destType)
    : m_destType(destType),
      m_destFile(std::make_unique<TDestFileController>()),
      m_export(factory.NewDestRole<TFileExportController>(
          destType, QLatin1String(TConvertSessionObjectFactory::FileExportControllerRole)))
{
    AddSubController(m_destFile.get());
    AddSubController(m_export.get());
    m_destFile->OnChange = [this](QObject*) { DestFileChanged(); };
    m_export->OnChange = [this](QObject* sender) { ExportChanged(sender); };
}

TFileDestController::~TFileDestController() = default;

void TFileDestController::SetModel(TDataConvertModel* model)
{
    TDestController::SetModel(model);
    m_options = ModelAs<TFileDestOptions>(model);
    m_destFile->SetModel(m_options ? m_options->FileOptions() : nullptr);
    m_export->SetModel(m_options ? m_options->ExportOptions() : nullptr);
}

void TFileDestController::InitUIForSubControllers()
{
    auto* package = PartAs<TFileDestUIPackage>(UIPackage());
    if (!package)
        return;
    m_destFile->Init(package->DestFileUIPackage());
    m_export->Init(package->FileExportUIPackage());
    const QString typeText = m_options ? m_options->ExportOptions()->FileTypeText() : QString();
    // Options that give no type text, or no options at all, leave the destination type itself as
    // the file type.
    m_destFile->SetFileType(typeText.isEmpty() ? m_destType : typeText);
    // A loaded session's file is shown when the pages load; naming it here would replace it.
    if (!m_options || m_options->FileOptions()->DestFile.isEmpty())
        m_destFile->SetFileBaseName(QStringLiteral("query"));
}

void TFileDestController::DestFileChanged()
{
    m_export->ExportFileChanged(m_destFile->DataFile());
}

void TFileDestController::ExportChanged(QObject* sender)
{
    const QString typeText = m_options ? m_options->ExportOptions()->FileTypeText() : QString();
    if (!typeText.isEmpty())
        m_destFile->SetFileType(typeText);
    else
        ViewChanged(sender);
}

void TFileDestController::SourceChanged()
{
    TSourceOptions* source = SourceOptions();
    if (!source)
        return;
    m_destFile->SetFileBaseName(source->DisplayName);
    auto* file = dynamic_cast<TFileSourceOptions*>(source);
    // Compared only after the new base name is set, since DataFile then gives the resulting path.
    // If it is the file being read, the name gets a suffix so the run does not write onto its own
    // source: "orders" becomes "orders_1", and "data*" becomes "data__1".
    if (file && IsSameFile(file->DataFile(), m_destFile->DataFile()))
        m_destFile->SetFileBaseName(QString(source->DisplayName).replace(u'*', u'_') + QStringLiteral("_1"));
    // Comes after the renaming, so the export part is given the final name.
    m_export->ExportFileChanged(m_destFile->DataFile());
    m_export->ExportSourceChanged(source);
}

void TFileDestController::ViewData()
{
    const QString file = m_destFile->DataFile();
    // Excel and Html files are opened through a local file URL, other types in the built-in
    // viewer. The comparison is case-sensitive.
    if (m_destType != QLatin1String("Excel") && m_destType != QLatin1String("Html")) {
        TFileViewerForm::ShowFile(file);
        return;
    }
    if (!Prompter().OpenUrl(QUrl::fromLocalFile(file)))
        Prompter().ShowMessage(QStringLiteral("Can not open \"") + file + QStringLiteral("\"."));
}
