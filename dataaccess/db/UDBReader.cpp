/*
 * Builds a reader's source description and the path of its bad-rows file from the public fields
 * its owner fills in, without asking the database for anything.
 */
#include "dataaccess/db/UDBReader.h"

#include "platform/Folders.h"

bool TDBReader::ReadDatesAsIsoText = false;

QString TDBReader::GetSourceDesc()
{
    if (Kind == QLatin1String("Table"))
        return QStringLiteral("From Table: ") + (Schema.isEmpty() ? TableName : Schema + u'.' + TableName);
    return QStringLiteral("From Query: ") + Sql;
}

QString TDBReader::GetBadFileName()
{
    const QString folder = userDocumentsFolder() + QStringLiteral("/Morvane");
    makeFolderPath(folder);
    return folder + u'/' + TableName.toLower() + QStringLiteral("_bad.csv");
}
