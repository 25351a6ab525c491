/*
 * Checks that database source options keep their values through an ini section, and that the table
 * and query sources turn them into column names, sample rows and a data reader. The model tests
 * work on the options alone with a temporary folder. The source tests register the Postgres
 * classes, build a TDBObjectFactory by name and hand its connection to the convert factory before
 * they construct a source. Only TableAndQueryReadTheSourceDatabase logs on; there AfterLoad or
 * PrepareConvert has to run before the column names, the table structure or the reader are used.
 */
#include "dataaccess/db/UDBConvertObjectFactory.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBTableStruct.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "engine/options/UBlobUnloadOptions.h"
#include "engine/options/UQuerySourceOptions.h"
#include "engine/options/USourceQueryOptions.h"
#include "engine/options/UTableSourceOptions.h"
#include "support/PgTestSchema.h"
#include "engine/options/USourceSchemaOptions.h"
#include "engine/options/USourceTableOptions.h"
#include "foundation/UMyIniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The file starts with the keys Schema and Table, which the load accepts for SourceSchema and
// SourceTable. A save writes the longer names, so the reads further down ask for those.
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

    // The value has to differ from the "sales" still held by the old Schema key; otherwise the
    // read of SourceSchema could not show which key the save wrote.
    schema.SourceSchema = QStringLiteral("public");
    schema.SaveToFile(path, QStringLiteral("Unload"));
    // Both models save into the same section, so this second save must leave the schema keys of
    // the first one in place.
    table.SaveToFile(path, QStringLiteral("Unload"));
    TMyIniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Unload"), QStringLiteral("SourceSchema"), QString()), QStringLiteral("public"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Unload"), QStringLiteral("ShowViews"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Unload"), QStringLiteral("SourceTable"), QString()), QStringLiteral("orders"));
    TSourceSchemaOptions schemaBack;
    schemaBack.LoadFromFile(path, QStringLiteral("Unload"));
    EXPECT_TRUE(schemaBack.SameAs(&schema));
    // Only ShowViews differs from here on, which proves that SameAs looks at it and not just at
    // the schema name.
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
    // An ini value takes a single line, so each CRLF is stored as the mark {<br>} and turned back
    // into CRLF by the load.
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
    // A bare line feed comes back as CRLF, so a query typed with "\n" is not identical character
    // for character after a round trip.
    EXPECT_EQ(back.Sql, QStringLiteral("select 1\r\nunion select 2"));
}

TEST(DBSourceOptions, QueryTextsAndSelectedFieldLists)
{
    // The classes have to be registered before the factory is asked for "Postgres" by name.
    RegisterPostgresDBClasses();
    TDBObjectFactory db(QStringLiteral("Postgres"));  // not connected
    TDBConvertObjectFactory convert;
    convert.SetConnection(db.GetConnection());

    TQuerySourceOptions query(&db, &convert);
    EXPECT_EQ(query.DisplayName, QStringLiteral("Data"));
    // "select " has 7 characters and the filler 77, which makes 84, the longest text that
    // SourceText is shown to return whole.
    const QString q84 = QStringLiteral("select ") + QString(77, u'x');
    ASSERT_EQ(q84.size(), 84);
    query.QueryOptions()->Sql = q84;
    EXPECT_EQ(query.SourceText(), q84);
    // The 85th character triggers the cut: the first 80 characters stay and " ..." is added, so
    // the shortened text is 84 long again.
    query.QueryOptions()->Sql = q84 + u'y';
    EXPECT_EQ(query.SourceText(), q84.left(80) + QStringLiteral(" ..."));
    // The blanks around the query go and one closing semicolon is dropped, so ";;" leaves a single
    // one behind.
    query.QueryOptions()->Sql = QStringLiteral("  select 1;;  ");
    EXPECT_EQ(query.RunnableSql(), QStringLiteral("select 1;"));

    // Commas inside double quotes belong to the name, a doubled quote stands for one quote, and
    // the blank after a comma is skipped.
    EXPECT_EQ(TTableSourceOptions::ParseFieldList(QStringLiteral("id, \"full name\",\"a,b\",\"say \"\"hi\"\"\"")),
              (QStringList{"id", "full name", "a,b", "say \"hi\""}));
    // Formatting quotes a name only when it holds a blank, a comma or a quote; id is written bare.
    // The blank after the first comma is not restored.
    EXPECT_EQ(TTableSourceOptions::FormatFieldList({"id", "full name", "a,b", "say \"hi\""}),
              QStringLiteral("id,\"full name\",\"a,b\",\"say \"\"hi\"\"\""));
    // Empty text means no names at all, not a list with one empty name.
    EXPECT_TRUE(TTableSourceOptions::ParseFieldList(QString()).isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    TTableSourceOptions table(&db, &convert);
    EXPECT_EQ(table.SchemaOptions()->SourceSchema, QStringLiteral("public"));
    table.SchemaOptions()->SourceSchema = QStringLiteral("sales");
    table.TableOptions()->SourceTable = QStringLiteral("orders");
    table.SelectedFields = {QStringLiteral("id"), QStringLiteral("full name")};
    // One object writes both sections, so what the two loads below get differs because of the
    // section they name and not because of the values saved.
    for (const char* section : {"Unload", "Load"})
        table.SaveToFile(path, QLatin1String(section));
    TTableSourceOptions unload(&db, &convert);
    // The lower case section name still finds "[Unload]", and the field list is read for it as
    // well.
    unload.LoadFromFile(path, QStringLiteral("unload"));
    EXPECT_EQ(unload.SelectedFields, table.SelectedFields);
    // The test sets the schema only through SchemaOptions; after a load the table options must
    // carry it too.
    EXPECT_EQ(unload.TableOptions()->Schema, QStringLiteral("sales"));
    EXPECT_TRUE(unload.SameAs(&table));
    TTableSourceOptions load(&db, &convert);
    load.LoadFromFile(path, QStringLiteral("Load"));  // the field list is read from "Unload" only
    EXPECT_TRUE(load.SelectedFields.isEmpty());
    EXPECT_EQ(load.ItemName(), QStringLiteral("orders"));
}

TEST(DBSourceOptions, TableAndQueryReadTheSourceDatabase)
{
    REQUIRE_PG(pg);
    RegisterPostgresDBClasses();
    ScopedPgSchema schema(pg, QStringLiteral("srcopt"));
    TDBObjectFactory db(QStringLiteral("Postgres"));
    // Everything below needs the connection, so a failed logon ends the test here.
    ASSERT_TRUE(db.GetDBLogon()->LogonByParams(
        {QStringLiteral("postgres_username=") + pg.user, QStringLiteral("postgres_password=") + pg.password,
         QStringLiteral("postgres_server=") + pg.host, QStringLiteral("postgres_port=") + pg.port,
         QStringLiteral("postgres_database=") + pg.database, QStringLiteral("postgres_unicode=TRUE")}));
    TDBConvertObjectFactory convert;
    convert.SetConnection(db.GetConnection());
    db.GetConnection()->ExecSQL(QStringLiteral("create table %1.t (id int, \"full name\" text, amount numeric)").arg(schema.quoted()));
    // Row g holds g, "n" followed by g, and g * 1.5. Twelve rows are two more than the sample
    // takes, so its limit shows.
    db.GetConnection()->ExecSQL(
        QStringLiteral("insert into %1.t select g, 'n' || g, g * 1.5 from generate_series(1, 12) g").arg(schema.quoted()));

    TTableSourceOptions table(&db, &convert);
    // The options take the plain schema name, while the SQL text written by hand needs the quoted
    // one.
    table.SchemaOptions()->SourceSchema = schema.name();
    table.TableOptions()->SourceTable = QStringLiteral("t");
    table.AfterLoad();
    EXPECT_EQ(table.ColumnNames, (QStringList{"id", "full name", "amount"}));
    EXPECT_EQ(table.SampleRows.size(), 10);
    // Columns are picked by their zero-based place in ColumnNames, and the order of the calls is
    // kept: 2 then 1 gives amount, then "full name".
    table.SelectColumn(2);
    table.SelectColumn(1);
    table.PrepareConvert();
    EXPECT_EQ(QStringList(table.TableStruct()->FieldNames), (QStringList{"amount", "full name"}));
    TDataReader* reader = table.DataReader();
    reader->Open();
    ASSERT_TRUE(reader->HasNext());
    EXPECT_EQ(reader->GetColumnCount(), 2);
    // The reader counts columns in the selected order, so 1 is "full name" here, not the table's
    // second column by position.
    EXPECT_EQ(reader->GetValue(1), QStringLiteral("n1"));
    // The total covers the whole table, neither the ten sample rows nor the rows read so far.
    EXPECT_EQ(reader->GetTotalRows(), 12);
    reader->Close();
    EXPECT_EQ(table.SourceText(), QStringLiteral("DB: ") + db.GetDBLogon()->GetEntryName() + QStringLiteral(", Table: ") +
                                      schema.name() + QStringLiteral(".t"));

    TQuerySourceOptions query(&db, &convert);
    query.QueryOptions()->Sql = QStringLiteral("select id, amount\r\nfrom %1.t where id > 9 order by id;").arg(schema.quoted());
    // No AfterLoad comes first for the query: PrepareConvert alone has to fill both ColumnNames
    // and the table structure.
    query.PrepareConvert();
    EXPECT_EQ(query.ColumnNames, (QStringList{"id", "amount"}));
    EXPECT_EQ(QStringList(query.TableStruct()->FieldNames), (QStringList{"id", "amount"}));
    reader = query.DataReader();
    reader->Open();
    QStringList ids;
    // HasNext only tells whether a current row is there; Next moves on, and without it the loop
    // would not end.
    while (reader->HasNext()) {
        ids.append(reader->GetValue(0));
        reader->Next();
    }
    reader->Close();
    EXPECT_EQ(ids, (QStringList{"10", "11", "12"}));
    EXPECT_TRUE(query.Describe().join(u'\n').contains(QStringLiteral("amount=")));
}

TEST(DBSourceModels, BlobUnloadFoldersAndKeys)
{
    QTemporaryDir dir;
    TBlobUnloadOptions blob;
    EXPECT_EQ(blob.FolderFileCount, 1000);
    blob.FolderRoot = dir.filePath(QStringLiteral("blobs"));
    blob.FolderFileCount = 100;
    blob.ToSeparateFile = true;
    blob.ExportBlob = true;
    // The folder number is the item number divided by FolderFileCount, 1234 / 100 = 12, and both
    // parts are padded to eight digits.
    EXPECT_EQ(blob.GetFilePath(1234), blob.FolderRoot + QStringLiteral("/00000012/00001234"));
    // The root "blobs" does not exist yet either, so ForceFolders has to create the whole path.
    blob.ForceFolders(1234);
    EXPECT_TRUE(QDir(blob.FolderRoot + QStringLiteral("/00000012")).exists());
    blob.FolderFileCount = 0;  // a hand-edited file: no division by zero
    // A count of 0 gives folder 1, the same number the default of 1000 would give for item 1234.
    EXPECT_EQ(blob.GetFilePath(1234), blob.FolderRoot + QStringLiteral("/00000001/00001234"));

    const QString path = dir.filePath(QStringLiteral("b.ini"));
    // 50 is not the default, so a count lost on the way through the file cannot pass for a loaded
    // one.
    blob.FolderFileCount = 50;
    blob.SaveToFile(path, QStringLiteral("Unload"));
    TBlobUnloadOptions back;
    back.LoadFromFile(path, QStringLiteral("Unload"));
    EXPECT_TRUE(back.SameAs(&blob));
    EXPECT_TRUE(back.UnloadToSeparateFile());
    TBlobUnloadOptions copy;
    copy.Assign(blob);
    EXPECT_TRUE(copy.SameAs(&blob));
    TLobConvertOptions lob;
    // The same section is read by the other model: it picks up ExportBlob, yet answers false for
    // separate files although the blob options were saved with ToSeparateFile on.
    lob.LoadFromFile(path, QStringLiteral("Unload"));
    EXPECT_TRUE(lob.ExportBlob);
    EXPECT_FALSE(lob.ExportClob);
    EXPECT_FALSE(lob.UnloadToSeparateFile());
}
