/*
 * Fills the base factory's registries with the strings that tie a session file to its type, its
 * file settings and the classes of its source and destination, and picks the wizard's dialog
 * classes by name. The session type registered for an extension is also the key of its file
 * settings, so both must be spelled alike.
 */
#include "engine/session/UTollarkSessionObjectFactory.h"

void TTollarkSessionObjectFactory::RegisterExtensions()
{
    RegisterExtension(QStringLiteral(".xlf"), QStringLiteral("ExcelToTable"));
    RegisterExtension(QStringLiteral(".xln"), QStringLiteral("ExcelSetToTable"));
}

void TTollarkSessionObjectFactory::RegisterFileSettings()
{
    // The extension stands here without its point, whereas RegisterExtensions gives it with one.
    RegisterFileSetting(QStringLiteral("ExcelToTable"),
                        {QStringLiteral("SessionList"), QStringLiteral("1 To 1 Excel Load Session (*.xlf)|*.xlf"),
                         QStringLiteral("xlf"), QStringLiteral("Load")});
    RegisterFileSetting(QStringLiteral("ExcelSetToTable"),
                        {QStringLiteral("NTo1SessionList"), QStringLiteral("N To 1 Excel Load Session (*.xln)|*.xln"),
                         QStringLiteral("xln"), QStringLiteral("Load")});
}

void TTollarkSessionObjectFactory::RegisterTypeClasses()
{
    const QString excel = QStringLiteral("Excel");
    const QString table = QStringLiteral("Table");
    RegisterSourceTypeClass(excel, QLatin1String(SourceUIPackageRole), QStringLiteral("ExcelSourceUIPackage"));
    RegisterSourceTypeClass(excel, QLatin1String(SourceOptionsRole), QStringLiteral("ExcelSourceOptions"));
    RegisterSourceTypeClass(excel, QLatin1String(SourceControllerRole), QStringLiteral("ExcelSourceController"));
    RegisterDestTypeClass(table, QLatin1String(DestUIPackageRole), QStringLiteral("TableDestUIPackage"));
    RegisterDestTypeClass(table, QLatin1String(DestOptionsRole), QStringLiteral("TableDestOptions"));
    RegisterDestTypeClass(table, QLatin1String(DestControllerRole), QStringLiteral("TableDestController"));
    // The folder choice hangs on the "Excel" source type under roles of its own, next to the three
    // roles registered above, so neither set takes the other's place.
    RegisterSourceTypeClass(excel, QLatin1String(SourceSetChoiceUIPackageRole), QStringLiteral("FolderChoiceUIPackage"));
    RegisterSourceTypeClass(excel, QLatin1String(SourceSetChoiceOptionsRole), QStringLiteral("FolderChoiceOptions"));
    RegisterSourceTypeClass(excel, QLatin1String(SourceSetChoiceControllerRole), QStringLiteral("FolderChoiceController"));
}

QString TTollarkSessionObjectFactory::WizardDlgClassName(const QString& itemType, const QString& dlgType)
{
    // Both names are compared exactly, case included; a pair that matches none of these goes to
    // the base class.
    if (dlgType == QLatin1String("Source") && itemType == QLatin1String("Excel"))
        return QStringLiteral("TOpenExcelDlg");
    // The first source page of a folder session shares its dialog class with the single workbook:
    // "SourceFirst" with "ExcelSet" gives TOpenExcelDlg too.
    if (dlgType == QLatin1String("SourceFirst") && itemType == QLatin1String("ExcelSet"))
        return QStringLiteral("TOpenExcelDlg");
    if (dlgType == QLatin1String("SourceSet") && itemType == QLatin1String("ExcelSet"))
        return QStringLiteral("TOpenFolderDlg");
    if (dlgType == QLatin1String("Dest") && itemType == QLatin1String("Table"))
        return QStringLiteral("TSetTableDlg");
    return TConvertSessionObjectFactory::WizardDlgClassName(itemType, dlgType);
}
