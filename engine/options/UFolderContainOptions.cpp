/*
 * Joins a destination folder with one set of export settings and writes both into the destination
 * options for each item. The two parts load from and save to the same section of the same file,
 * and two containers are the same only when both parts are.
 */
#include "engine/options/UFolderContainOptions.h"

#include "engine/options/UFileDestOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"

TFolderContainOptions::TFolderContainOptions(TConvertSessionObjectFactory* factory, const QString& fileType)
    : m_fileType(fileType), m_export(factory->NewFileExportOptions(fileType))
{
}

TFolderContainOptions::~TFolderContainOptions() = default;

void TFolderContainOptions::SaveToFile(const QString& fileName, const QString& section)
{
    m_folder.SaveToFile(fileName, section);
    m_export->SaveToFile(fileName, section);
}

void TFolderContainOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    m_folder.LoadFromFile(fileName, section);
    m_export->LoadFromFile(fileName, section);
}

bool TFolderContainOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TFolderContainOptions>(other);
    return m_folder.SameAs(&o->m_folder) && m_export->SameAs(o->m_export.get());
}

void TFolderContainOptions::ConfigDestOptions(TDestOptions* destOptions, const QString& itemName)
{
    auto* file = SameClass<TFileDestOptions>(destOptions);
    file->InFolder = true;
    // Folder "out", item "a" and extension "csv" give "out/a.csv". The item name goes in
    // unchanged, so the caller replaces path separators first, as TNItemDestSetOptions::SetItem
    // does.
    file->FileOptions()->DestFile = m_folder.DestFolder + u'/' + itemName + u'.' + m_export->FileExtension();
    file->FileOptions()->UseUnicode = m_folder.UseUnicode;
    file->ExportOptions()->CopyFrom(m_export.get());
    file->ExportOptions()->SetItemName(itemName);
}
