#include "engine/options/UConvertRowsSelectOptions.h"

#include "platform/IniFile.h"

void TConvertRowsSelectOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("LoadRowsType"), LoadRowsType);
    ini.WriteString(section, QStringLiteral("LoadRows"), QString::number(LoadRows));
    ini.WriteString(section, QStringLiteral("SkipRows"), QString::number(SkipRows));
}

void TConvertRowsSelectOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TIniFile ini(AbsoluteFileName(fileName));
    LoadRowsType = ini.ReadString(section, QStringLiteral("LoadRowsType"), QString()).trimmed();
    // Without a part the counts are not used; the window shows them as they were saved.
    LoadRows = ini.ReadInteger(section, QStringLiteral("LoadRows"), 0);
    SkipRows = ini.ReadInteger(section, QStringLiteral("SkipRows"), 0);
    // A type that is neither would load every row: a typo ("Parts") must not replace a table
    // with the whole workbook.
    if (!LoadRowsType.isEmpty() && !LimitsRows() && LoadRowsType.compare(QLatin1String("all"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("LoadRowsType \"%1\" in %2 is not Part (some rows) or All (every row; also empty)")
                            .arg(LoadRowsType, KeyPlace(fileName, section)));
    if (!LimitsRows())
        return;
    // A part of the rows must be a real part: a count that is no number, or one below the
    // least, would load nothing while a replace still empties the table.
    const QString note = QStringLiteral(" (LoadRowsType is %1)").arg(LoadRowsType);
    const QString rows = ini.ReadString(section, QStringLiteral("LoadRows"), QString());
    LoadRows = CountOf(QStringLiteral("LoadRows"), rows, 1, fileName, section, note);
    const QString skip = ini.ReadString(section, QStringLiteral("SkipRows"), QString());
    SkipRows = skip.trimmed().isEmpty() ? 0 : CountOf(QStringLiteral("SkipRows"), skip, 0, fileName, section, note);
}

QString TConvertRowsSelectOptions::SelectionProblem() const
{
    if (!LimitsRows())
        return QString();
    if (LoadRows < 1)
        return QStringLiteral("Load rows (%1) must be 1 or more").arg(LoadRows);
    if (SkipRows < 0)
        return QStringLiteral("Skip rows (%1) must be 0 or more").arg(SkipRows);
    return QString();
}

bool TConvertRowsSelectOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TConvertRowsSelectOptions>(other);
    return LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}
