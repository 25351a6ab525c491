/*
 * Derives file extensions, dialog filters and file names from a type text or a source name. The
 * functions work on strings alone and never look at the disk; FileNameOfType takes its extension
 * from FileExtOfType.
 */
#include "engine/wizard/UFileTypeNames.h"

#include <QFileInfo>

QString FileExtOfType(const QString& type)
{
    const QString t = type.toLower();
    if (t == QLatin1String("xls (excel)"))
        return QStringLiteral("xls");
    if (t == QLatin1String("xlsx (excel 2007)"))
        return QStringLiteral("xlsx");
    if (t == QLatin1String("sql loader file"))
        return QStringLiteral("ctl");
    return t;
}

QString FileFilterOfType(const QString& type)
{
    static const struct {
        const char* type;
        const char* filter;
    } filters[] = {
        {"txt", "Text file (*.txt)|*.txt"},
        {"csv", "CSV file (*.csv)|*.csv"},
        {"tsv", "TSV file (*.tsv)|*.tsv"},
        {"sql", "Sql file (*.sql)|*.sql"},
        {"xls (excel)", "Excel file (*.xls)|*.xls"},
        {"html", "Html file (*.html)|*.html"},
        {"xml", "Xml file (*.xml)|*.xml"},
        {"sql loader file", "Control file (*.ctl)|*.ctl"},
        {"xlsx (excel 2007)", "Excel 2007 file (*.xlsx)|*.xlsx"},
    };
    // The table's type texts are in lower case, so the argument is lowered before the comparison.
    const QString t = type.toLower();
    for (const auto& f : filters)
        if (t == QLatin1String(f.type))
            return QLatin1String(f.filter);
    return {};
}

QString FileBaseName(const QString& name, const QString& currentFile, const QString& documentsFolder,
                     const QString& defaultExt)
{
    QString base = name;
    // Slashes are replaced before the folder is put in front, so a name cannot add a folder level:
    // "A/B*" with current file "/d/old.csv" and extension "csv" gives "/d/a_b_.csv".
    for (const QChar c : {QChar(u'*'), QChar(u'\\'), QChar(u'/')})
        base.replace(c, u'_');
    base = base.toLower();
    QString folder;
    const qsizetype slash = currentFile.lastIndexOf(u'/');
    if (slash >= 0)
        folder = currentFile.left(slash + 1);
    else
        folder = documentsFolder.endsWith(u'/') ? documentsFolder : documentsFolder + u'/';
    return defaultExt.isEmpty() ? folder + base : folder + base + u'.' + defaultExt;
}

QString FileNameOfType(const QString& currentFile, const QString& type)
{
    // For "/d/x.csv" the point is at 4 and the last slash at 2, so the extension is replaced; in
    // "/a.b/data" the point at 2 lies before the slash at 4.
    const qsizetype point = currentFile.lastIndexOf(u'.');
    // A point that begins the name (".hidden") or lies in a folder's name is no extension.
    if (point <= currentFile.lastIndexOf(u'/') + 1)
        return currentFile;
    return currentFile.left(point + 1) + FileExtOfType(type);
}
