#include "engine/options/USourceQueryOptions.h"
#include "engine/options/USourceSchemaOptions.h"
#include "engine/options/USourceTableOptions.h"
#include "foundation/UMyIniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DBSourceModels, KeysAndOlderNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("u.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("[Unload]\nSchema=sales\nTable=orders\nShowViews=1\n");
    f.close();

    TSourceSchemaOptions schema;
    schema.LoadFromFile(path, QStringLiteral("Unload"));
    EXPECT_EQ(schema.SourceSchema, QStringLiteral("sales"));
    EXPECT_TRUE(schema.ShowViews);
    TSourceTableOptions table;
    table.LoadFromFile(path, QStringLiteral("Unload"));
    EXPECT_EQ(table.SourceTable, QStringLiteral("orders"));

    schema.SourceSchema = QStringLiteral("public");
    schema.SaveToFile(path, QStringLiteral("Unload"));
    table.SaveToFile(path, QStringLiteral("Unload"));
    TMyIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Unload"), QStringLiteral("SourceSchema"), QString()), QStringLiteral("public"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Unload"), QStringLiteral("ShowViews"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Unload"), QStringLiteral("SourceTable"), QString()), QStringLiteral("orders"));
    TSourceSchemaOptions schemaBack;
    schemaBack.LoadFromFile(path, QStringLiteral("Unload"));
    EXPECT_TRUE(schemaBack.SameAs(&schema));
    schemaBack.ShowViews = false;
    EXPECT_FALSE(schemaBack.SameAs(&schema));
}

TEST(DBSourceModels, QueryOfSeveralLinesSurvivesSaveAndLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.ini"));
    TSourceQueryOptions query;
    query.Sql = QStringLiteral("select a,\r\n  b\r\nfrom t;");
    query.SaveToFile(path, QStringLiteral("Unload"));
    EXPECT_EQ(TMyIniFile(path).ReadString(QStringLiteral("Unload"), QStringLiteral("Sql"), QString()),
              QStringLiteral("select a,{<br>}  b{<br>}from t;"));
    TSourceQueryOptions back;
    back.LoadFromFile(path, QStringLiteral("Unload"));
    EXPECT_EQ(back.Sql, query.Sql);
    back.Sql += QStringLiteral("  \r\n");
    EXPECT_TRUE(back.SameAs(&query));  // compared trimmed

    query.Sql = QStringLiteral("select 1\nunion select 2");  // a line break typed here is kept as one
    query.SaveToFile(path, QStringLiteral("Unload"));
    back.LoadFromFile(path, QStringLiteral("Unload"));
    EXPECT_EQ(back.Sql, QStringLiteral("select 1\r\nunion select 2"));
}
