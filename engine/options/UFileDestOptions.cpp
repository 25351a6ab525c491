/*
 * Joins a file destination's settings with an export model that owns the writer for the file type.
 * Saving and loading pass through both models and add the field list as one text. PrepareWriter
 * has the export model build its writer and lends it to the base as DataWriter, until FreeWriters
 * clears that pointer and frees the writer.
 */
#include "engine/options/UFileDestOptions.h"

#include "dataaccess/io/UFileWriter.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "foundation/UDateFormatMatcher.h"
#include "foundation/UMyIniFile.h"

#include <QFileInfo>

TFileDestOptions::TFileDestOptions(TConvertSessionObjectFactory* factory, const QString& fileType)
    : m_fileType(fileType), m_export(factory->NewFileExportOptions(fileType))
{
    m_matcher.reset(m_export->CreateDateFormatMatcher());
    // The base gets a plain pointer; m_matcher stays the owner and frees the matcher.
    DateFormatMatcher = m_matcher.get();
}

TFileDestOptions::~TFileDestOptions()
{
    FreeWriters();
}

void TFileDestOptions::SaveToFile(const QString& fileName, const QString& section)
{
    m_fileOptions.SaveToFile(fileName, section);
    m_export->SaveToFile(fileName, section);
    QStringList entries;
    // Field ID with format yyyy and NULLIF text NA is written as "ID**yyyy*NA". With both texts
    // empty it is "ID***", which still splits into the four parts the parser asks for.
    for (const QString& name : FieldNames)
        entries.append(name + QStringLiteral("**") + Formats.Value(name) + u'*' + NullIfs.Value(name));
    TIniFile(fileName).WriteString(section, QStringLiteral("Fields"), entries.join(u'|'));
}

std::vector<TDestFieldEntry> TFileDestOptions::ParseFileFieldsText(const QString& value)
{
    std::vector<TDestFieldEntry> entries;
    // Part 1 is the empty text between the two stars and is skipped. An empty value would give one
    // item with a single part and raise the error, so LoadFromFile calls this only for a text that
    // is not empty.
    for (const QString& item : value.split(u'|')) {
        const QStringList parts = item.split(u'*');
        if (parts.size() < 4)
            throw Exception(QStringLiteral("TFileDestOptions.LoadFromFile, Parse Fields Error."));
        entries.push_back({parts[0], parts[2], parts[3]});
    }
    return entries;
}

void TFileDestOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    m_fileOptions.LoadFromFile(fileName, section);
    m_export->LoadFromFile(fileName, section);
    const QString fields = TMyIniFile(AbsoluteFileName(fileName)).ReadString(section, QStringLiteral("Fields"), QString());
    if (!fields.isEmpty())
        SetFieldEntries(ParseFileFieldsText(fields));
}

bool TFileDestOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TFileDestOptions>(other);
    return m_fileOptions.SameAs(&o->m_fileOptions) && m_export->SameAs(o->m_export.get());
}

void TFileDestOptions::FreeWriters()
{
    // Cleared before the writer is freed, so DataWriter never points to a deleted object.
    DataWriter = nullptr;
    if (m_export)
        m_export->FreeWriter();
}

void TFileDestOptions::PrepareWriter()
{
    // The order matters: Writer() has the new writer only after CreateWriter, and the fields and
    // InFolder must be set before the export model prepares it. DataWriter comes last, so an
    // exception on the way leaves it unchanged.
    m_export->DestFileName = m_fileOptions.DestFile;
    m_export->CreateWriter();
    TFileWriter* writer = m_export->Writer();
    writer->SetFileName(m_fileOptions.DestFile);
    writer->SetUnicode(m_fileOptions.UseUnicode);
    m_export->SetFields(FieldNames, Formats, NullIfs);
    m_export->InFolder = InFolder;
    m_export->PrepareWriter();
    DataWriter = writer;
}

QString TFileDestOptions::DestText()
{
    return QStringLiteral("File: ") + m_fileOptions.DestFile + u' ' + m_export->ExtraDestText();
}

QString TFileDestOptions::DestName()
{
    return QFileInfo(m_fileOptions.DestFile).fileName();
}
