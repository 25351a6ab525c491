/*
 * Registers the PostgreSQL database classes with TRttiUtil, each under a fixed text. That text is
 * not the class name: TPostgresTableCreator goes in as "UPostgresTableCreator", so a change to a
 * text here also changes what a lookup has to ask for.
 */
#include "dataaccess/postgres/UPostgresDBClassInit.h"

#include "dataaccess/postgres/UPostgresDBDictionary.h"
#include "dataaccess/postgres/UPostgresDBHelper.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "dataaccess/postgres/UPostgresTableCreator.h"
#include "foundation/URttiUtil.h"
#include "platform/UniProvider.h"

void RegisterPostgresDBClasses()
{
    TRttiUtil::RegisterType<TPostgreSQLUniProvider>(QStringLiteral("PostgreSQLUniProvider"));
    TRttiUtil::RegisterType<TPostgresTableCreator>(QStringLiteral("UPostgresTableCreator"));
    TRttiUtil::RegisterType<TPostgresDBHelper>(QStringLiteral("UPostgresDBHelper"));
    TRttiUtil::RegisterType<TPostgresDBDictionary>(QStringLiteral("UPostgresDBDictionary"));
    TRttiUtil::RegisterType<TPostgresDBLogonOption>(QStringLiteral("UPostgresDBLogonOption"));
}
