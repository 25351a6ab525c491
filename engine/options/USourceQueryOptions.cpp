#include "engine/options/USourceQueryOptions.h"

#include "foundation/UMyIniFile.h"

namespace {
const QString kBreak = QStringLiteral("{<br>}");
}

void TSourceQueryOptions::SaveToFile(const QString& fileName, const QString& section)
{
    // CR LF first; then a lone LF or CR (a query typed on this system) is a line break too,
    // and an ini value cannot hold one.
    QString text = Sql;
    text.replace(QStringLiteral("\r\n"), kBreak).replace(u'\n', kBreak).replace(u'\r', kBreak);
    TIniFile(fileName).WriteString(section, QStringLiteral("Sql"), text);
}

void TSourceQueryOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    Sql = TMyIniFile(AbsoluteFileName(fileName)).ReadString(section, QStringLiteral("Sql"), QString());
    Sql.replace(kBreak, QStringLiteral("\r\n"));
}

bool TSourceQueryOptions::SameAs(TDataConvertModel* other)
{
    return Sql.trimmed() == SameClass<TSourceQueryOptions>(other)->Sql.trimmed();
}
