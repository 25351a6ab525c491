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
    LoadRowsType = ini.ReadString(section, QStringLiteral("LoadRowsType"), QString());
    LoadRows = ini.ReadInteger(section, QStringLiteral("LoadRows"), 0);
    SkipRows = ini.ReadInteger(section, QStringLiteral("SkipRows"), 0);
    if (!LimitsRows())
        return;  // the counts are not used
    // A part of the rows must be a real part: a count that is no number, or one below the
    // least, would load nothing while a replace still empties the table.
    const struct {
        const char* key;
        int least;
        int* value;
    } counts[] = {{"LoadRows", 1, &LoadRows}, {"SkipRows", 0, &SkipRows}};
    for (const auto& c : counts) {
        const QString text = ini.ReadString(section, QLatin1String(c.key), QString()).trimmed();
        bool ok = false;
        const int n = text.toInt(&ok);
        if (text.isEmpty() && c.least == 0)
            continue;
        if (!ok || n < c.least)
            throw Exception(QStringLiteral("%1 \"%2\" in %3 is not a whole number of %4 or more (LoadRowsType is %5)")
                                .arg(QLatin1String(c.key), text, KeyPlace(fileName, section), QString::number(c.least), LoadRowsType));
        *c.value = n;
    }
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
