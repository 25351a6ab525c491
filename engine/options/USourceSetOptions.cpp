/*
 * Owns the source options that the factory makes for the item type, and answers whether a path is
 * the current item's data file.
 */
#include "engine/options/USourceSetOptions.h"

#include "engine/session/UConvertSessionObjectFactory.h"
#include "foundation/UFileUtil.h"

TSourceSetOptions::TSourceSetOptions(TConvertSessionObjectFactory* factory, const QString& sourceType)
    : m_factory(factory), m_sourceType(sourceType), m_sourceOptions(factory->NewSourceOptions(sourceType))
{
}

TSourceSetOptions::~TSourceSetOptions() = default;

QString TSourceSetOptions::ReadFileAt(const QString& path)
{
    QString dataFile;
    // An option the source does not know leaves dataFile empty.
    if (m_sourceOptions)
        m_sourceOptions->GetOption(QStringLiteral("datafile"), dataFile);
    return IsSameFile(path, dataFile) ? dataFile : QString();
}
