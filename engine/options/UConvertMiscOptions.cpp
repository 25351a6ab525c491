#include "engine/options/UConvertMiscOptions.h"

#include "foundation/UMyIniFile.h"

void TConvertMiscOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("ErrorsToAllow"), QString::number(ErrorsToAllow));
    ini.WriteString(section, QStringLiteral("LogFile"), LogFile);
}

void TConvertMiscOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TMyIniFile ini(AbsoluteFileName(fileName));
    ErrorsToAllow = ini.ReadInteger(section, QStringLiteral("ErrorsToAllow"), DefaultErrorsToAllow);
    LogFile = ini.ReadString(section, QStringLiteral("LogFile"), QString());
}

bool TConvertMiscOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TConvertMiscOptions>(other);
    return ErrorsToAllow == o->ErrorsToAllow && LogFile == o->LogFile;
}
