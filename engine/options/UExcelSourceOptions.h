#pragma once
// The source options of a workbook: the file (or URL) of the file source, the sheet ("ALL"
// for every sheet, empty for the first) and whether each sheet's first row holds the column
// names. The options own the Excel reader.
#include "engine/options/UFileSourceOptions.h"

class TDataReader;
class TExcelReader;

class TExcelSourceOptions : public TFileSourceOptions {
    MORVANE_OBJECT(TExcelSourceOptions)
public:
    TExcelSourceOptions() = default;

    // "Sheet" (a quoted name gets one more pair of single quotes) and "Header" ("-1"/"0").
    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;
    TDataReader* CreateReader() override;
    void PrepareReader() override;
    bool HasHeader() override { return m_header; }
    // The URL when set; else the file, with " sheet: " and the sheet when there is one.
    QString SourceText() override;

    const QString& Sheet() const { return m_sheet; }
    // The sheet, and the display name := the sheet without its "$" characters.
    void SetSheet(const QString& name);
    bool Header() const { return m_header; }
    void SetHeader(bool value) { m_header = value; }
    TExcelReader* ExcelReader();

private:
    QString m_sheet;
    bool m_header = false;
};

