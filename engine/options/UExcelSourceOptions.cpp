/*
 * Adds a sheet and a header flag to the file source's settings and passes them to the Excel
 * reader. Saving, loading and comparing each also run the base class, which handles the workbook's
 * path and URL. CreateReader makes the reader, and PrepareReader then gives it the file, the sheet
 * and the header flag from the current settings.
 */
#include "engine/options/UExcelSourceOptions.h"

#include "engine/excelsource/UDirectExcelReader.h"
#include "foundation/UMyIniFile.h"
#include "foundation/UReadableText.h"
#include "foundation/UStringUtil.h"
#include "platform/IniFile.h"

void TExcelSourceOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TFileSourceOptions::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    // Reading drops one pair of enclosing quotes: a quoted name keeps its own pair.
    QString sheet = m_sheet;
    if (sheet.size() >= 2 && sheet.startsWith(QLatin1Char('\'')) && sheet.endsWith(QLatin1Char('\'')))
        sheet = QLatin1Char('\'') + sheet + QLatin1Char('\'');
    ini.WriteString(section, QStringLiteral("Sheet"), sheet);
    ini.WriteString(section, QStringLiteral("Header"), BoolToText(m_header));
}

void TExcelSourceOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    // The base goes first: it sets the display name from the file name, and SetSheet below then
    // replaces it when a sheet is given.
    TFileSourceOptions::LoadFromFile(fileName, section);
    TMyIniFile ini(AbsoluteFileName(fileName));
    SetSheet(DequoteText(ini.ReadString(section, QStringLiteral("Sheet"), QString()), QLatin1Char('\'')));
    m_header = FlagOf(ini, fileName, section, QStringLiteral("Header"));
}

bool TExcelSourceOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TExcelSourceOptions>(other);
    if (m_sheet != o->m_sheet || m_header != o->m_header)
        return false;
    return TFileSourceOptions::SameAs(other);
}

TDataReader* TExcelSourceOptions::CreateReader()
{
    return new TDirectExcelReader();
}

TExcelReader* TExcelSourceOptions::ExcelReader()
{
    return static_cast<TExcelReader*>(Reader());
}

void TExcelSourceOptions::PrepareReader()
{
    TExcelReader* reader = ExcelReader();
    reader->SetFileName(DataFile());
    // In a set of workbooks a single sheet name is not applied; only "ALL", in any letter case,
    // still reaches the reader as a sheet name.
    if (SetType != QLatin1String("SetTypeNToN") || m_sheet.toUpper() == QLatin1String("ALL"))
        reader->SetSheetName(m_sheet);
    else
        reader->SelectFirstSheet();  // each workbook of the set from its own first sheet
    reader->SetHeader(m_header);
}

QString TExcelSourceOptions::SourceText()
{
    if (!SourceUrl().isEmpty())
        return ReadableUrl(SourceUrl());
    return m_sheet.isEmpty() ? DataFile() : DataFile() + QStringLiteral(" sheet: ") + m_sheet;
}

void TExcelSourceOptions::SetSheet(const QString& name)
{
    // The sheet keeps its "$" for the reader; only the display name loses it, so "Sheet1$" is
    // shown as "Sheet1".
    m_sheet = name;
    // Without a sheet the workbook's own name stays the name proposed for a new table.
    if (!name.isEmpty())
        DisplayName = QString(name).remove(QLatin1Char('$'));
}
