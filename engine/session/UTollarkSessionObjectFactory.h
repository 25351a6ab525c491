#pragma once
// This product's session object factory: one workbook into one table (".xlf",
// "ExcelToTable") and the workbooks of a folder into one table (".xln", "ExcelSetToTable").
#include "engine/session/UConvertSessionObjectFactory.h"

class TTollarkSessionObjectFactory : public TConvertSessionObjectFactory {
    MORVANE_OBJECT(TTollarkSessionObjectFactory)
public:
    // The filter choices of the folder page.
    static QString FolderFilters() { return QStringLiteral("*.*;*.xls;*.xlsx"); }

    TTollarkSessionObjectFactory() { Init(); }

    void RegisterExtensions() override;
    void RegisterFileSettings() override;
    void RegisterFormClasses() override {}
    // The nine roles of the Excel source, the table destination and the folder choice.
    void RegisterTypeClasses() override;
    QString WizardDlgClassName(const QString& itemType, const QString& dlgType) override;
};
