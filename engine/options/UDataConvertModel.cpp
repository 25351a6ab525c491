#include "engine/options/UDataConvertModel.h"

#include <QDir>
#include <QFileInfo>

QString TDataConvertModel::Describe()
{
    return QStringLiteral("DataConvertModel class ") + className();
}

QString TDataConvertModel::AbsoluteFileName(const QString& fileName)
{
    if (fileName.isEmpty())
        return fileName;
    return QFileInfo(fileName).absoluteFilePath();
}

bool IsSetType(const QString& typeName)
{
    return typeName.contains(QStringLiteral("Set"));
}

QString StripSet(const QString& typeName)
{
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
