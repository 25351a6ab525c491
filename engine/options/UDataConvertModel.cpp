/*
 * Helpers that option models share for reading keys and judging type names. CountOf and FlagOf
 * turn a key's text into a value and pass on its place, so that a refusal can name it. IsSetType
 * and StripSet both look for "Set" with case.
 */
#include "engine/options/UDataConvertModel.h"

#include "foundation/UBooleanText.h"

#include <QDir>
#include <QFileInfo>

QStringList TDataConvertModel::Describe()
{
    return {QStringLiteral("DataConvertModel class ") + className()};
}

QString TDataConvertModel::AbsoluteFileName(const QString& fileName)
{
    if (fileName.isEmpty())
        return fileName;
    return QFileInfo(fileName).absoluteFilePath();
}

int TDataConvertModel::CountOf(const QString& key, const QString& text, int least, const QString& fileName,
                               const QString& section, const QString& note)
{
    bool ok = false;
    // toInt also fails on overflow, so "2147483648" is refused here and only the lower bound needs
    // a test of its own.
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < least)
        throw Exception(QStringLiteral("%1 \"%2\" in %3 is not a whole number from %4 to %5%6")
                            .arg(key, text.trimmed(), KeyPlace(fileName, section), QString::number(least),
                                 QString::number(MaxCount), note));
    return n;
}

bool TDataConvertModel::FlagOf(const TIniFile& ini, const QString& fileName, const QString& section, const QString& key,
                               bool defaultValue)
{
    return FlagOfKeyText(ini.ReadString(section, key, QString()), defaultValue, key, KeyPlace(fileName, section));
}

bool IsSetType(const QString& typeName)
{
    return typeName.contains(QStringLiteral("Set"));
}

QString StripSet(const QString& typeName)
{
    // The result is also empty for a name that begins with "Set", so empty does not prove that
    // "Set" is absent.
    const qsizetype at = typeName.indexOf(QStringLiteral("Set"));
    return at < 0 ? QString() : typeName.left(at);
}

QString ItemsWord(const QString& setTypeName)
{
    if (setTypeName == QLatin1String("TableSet"))
        return QStringLiteral("tables");
    if (setTypeName == QLatin1String("MongoCollectionSet"))
        return QStringLiteral("collections");
    return QStringLiteral("files");
}
