#include "engine/options/UDestFileOptions.h"

#include "foundation/UMyIniFile.h"

bool TDestFileOptions::TextToBool(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int value = t.toInt(&ok);
    if (ok)
        return value != 0;
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void TDestFileOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("DestFile"), DestFile);
    ini.WriteString(section, QStringLiteral("UseUnicode"), BoolToText(UseUnicode));
}

void TDestFileOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TMyIniFile ini(AbsoluteFileName(fileName));
    DestFile = ini.ReadString(section, QStringLiteral("DestFile"), QString());
    if (DestFile.isEmpty())
        DestFile = ini.ReadString(section, QStringLiteral("DataFile"), QString());
    UseUnicode = TextToBool(ini.ReadString(section, QStringLiteral("UseUnicode"), QStringLiteral("0")));
}

bool TDestFileOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TDestFileOptions>(other);
    return DestFile == o->DestFile && UseUnicode == o->UseUnicode;
}
