// The field-type maps: a row per kind of each table, the special cases of the conversion
// and the structure mapper's defaults, indexes and keys.
#include "dataaccess/db/UDBFieldTypeMap.h"
#include "dataaccess/db/UFieldTypeNameMap.h"
#include "dataaccess/db/UTableCreateHelper.h"
#include "dataaccess/db/UTableInfoMapper.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

// Each row runs on a map of its own, so a selection made for one kind cannot help the next row
// pass. The rows also pin how a kind may be spelled: "PostgreSQL", "Postgres" and "postgres" all
// have to find a table.
TEST(TFieldTypeNameMap, ColumnTypesPerKind)
{
    struct Case {
        const char* db;
        const char* fieldType;
        const char* column;
    };
    // A field type need not keep its nature in the target: under Postgres ftWideMemo and ftGuid
    // both end as varchar(255), although ftMemo becomes text in the helper check below.
    const Case cases[] = {
        {"Access", "ftBoolean", "yesno"},        {"SQL Server", "ftGuid", "uniqueidentifier"},
        {"Oracle", "ftString", "varchar2(255)"}, {"MySQL", "ftMemo", "longtext"},
        {"DB2", "ftBytes", "graphic(127)"},      {"PostgreSQL", "ftDateTime", "timestamp"},
        {"Postgres", "ftFloat", "numeric"},      {"Postgres", "ftWideMemo", "varchar(255)"},
        {"Postgres", "ftGuid", "varchar(255)"},  {"SQLite", "ftBytes", "string"},
        {"postgres", "ftLargeint", "bigint"},
    };
    for (const Case& c : cases) {
        TFieldTypeNameMap map;
        map.SelectDB(QString::fromLatin1(c.db));
        EXPECT_EQ(map.GetColumnType(QString::fromLatin1(c.fieldType)), QString::fromLatin1(c.column)) << c.db << " " << c.fieldType;
    }
    // Without a selection the lookup gives an empty string instead of an error. An unknown kind
    // such as Informix is ignored, so the Postgres table chosen before it still answers.
    TFieldTypeNameMap none;
    EXPECT_EQ(none.GetColumnType(QStringLiteral("ftString")), QString());
    none.SelectDB(QStringLiteral("Postgres"));
    none.SelectDB(QStringLiteral("Informix"));
    EXPECT_EQ(none.GetColumnType(QStringLiteral("ftString")), QStringLiteral("varchar(255)")) << "selection kept";

    TTableCreateHelper helper;
    // The helper takes "name=type" entries and replaces the part after the equals sign; names and
    // order stay, so "note=ftMemo" comes out as "note=text".
    helper.MapFieldTypes(TStringList{QStringLiteral("id=ftInteger"), QStringLiteral("note=ftMemo")}, QStringLiteral("Postgres"));
    EXPECT_EQ(helper.FieldTypes.join(u','), QStringLiteral("id=integer,note=text"));
}

TEST(TDBFieldTypeMap, ConvertsBetweenKinds)
{
    struct Case {
        const char* from;
        const char* to;
        const char* type;
        const char* result;
    };
    // Several rows pin edge cases. Empty brackets are dropped, so "numeric(,)" becomes "numeric".
    // A length that is zero or no number falls back to 255, as in "varchar2(0)" and "character
    // varying(x)". A scale of 0 makes an integer type, so "number(10,0)" gives bigint while
    // "number(10,2)" keeps its decimals. An unknown type such as geometry becomes varchar(255).
    const Case cases[] = {
        {"Postgres", "MsSql", "numeric(,)", "numeric"},
        {"Postgres", "MsSql", "character varying(50)", "nvarchar(50)"},
        {"Postgres", "MsSql", "numeric(10,2)", "numeric(10,2)"},
        {"Postgres", "Oracle", "text", "clob"},
        {"Postgres", "MsSql", "geometry", "varchar(255)"},
        {"MsSql", "Postgres", "decimal(18,0)", "bigint"},
        {"MsSql", "Postgres", "nvarchar(MAX)", "text"},
        {"MsSql", "Postgres", "int", "bigint"},
        {"Oracle", "Postgres", "number(10,0)", "bigint"},
        {"Oracle", "Postgres", "number(10,2)", "decimal(10,2)"},
        {"Oracle", "Postgres", "timestamp(6)", "timestamp"},
        {"Oracle", "Postgres", "varchar2(0)", "varchar(255)"},
        {"Mysql", "MsSql", "varchar(5000)", "nvarchar(MAX)"},
        {"Postgres", "MsSql", "varchar(5000)", "nvarchar(MAX)"},
        {"Mysql", "Oracle", "varchar(5000)", "nclob"},
        {"MsSql", "MsSql", "varchar(5000)", "varchar(MAX)"},
        {"MsSql", "Oracle", "varchar(5000)", "clob"},
        {"Sqlite", "Oracle", "varchar(5000)", "clob"},
        {"Sqlite", "Postgres", "varchar(100)", "varchar(100)"},
        {"DB2", "Access", "varchar(300)", "longchar"},
        {"Access", "DB2", "longchar", "dbclob"},
        {"Postgres", "DB2", "character varying(x)", "nvarchar(255)"},
        {"Postgres", "Mysql", "text", "longtext"},
        {"Access", "Mysql", "currency", "decimal"},
        {"Postgres", "Sqlite", "bytea", "blob"},
        {"MsSql", "Sqlite", "nchar(10)", "nchar(10)"},
    };
    for (const Case& c : cases) {
        // The varchar(5000) rows show that the source matters as much as the target: towards
        // Oracle it becomes nclob from Mysql but clob from MsSql and Sqlite, and towards MsSql it
        // becomes nvarchar(MAX) from Mysql but stays varchar(MAX) from MsSql itself.
        TDBFieldTypeMap map;
        map.SetSourceDBType(QString::fromLatin1(c.from));
        map.SetDestDBType(QString::fromLatin1(c.to));
        EXPECT_EQ(map.ConvertType(QString::fromLatin1(c.type)), QString::fromLatin1(c.result))
            << c.from << " " << c.type << " -> " << c.to;
    }
    TDBFieldTypeMap old;
    old.SetSourceDBType(QStringLiteral("Postgres"));
    old.SetDestDBType(QStringLiteral("MsSql"));
    // The destination's version text can change the result: with major version 8 a Postgres text
    // maps to TEXT, and the comparison is case-sensitive, so the capitals count.
    old.DestServerVersion = QStringLiteral("Microsoft SQL Server 8.00.2039");
    EXPECT_EQ(old.ConvertType(QStringLiteral("text")), QStringLiteral("TEXT"));
    // With "X" where the version number belongs, the conversion raises EConvertError; it does not
    // quietly assume some version.
    old.DestServerVersion = QStringLiteral("Microsoft SQL Server X");
    EXPECT_THROW(old.ConvertType(QStringLiteral("text")), EConvertError);
    // With neither side selected the result is empty, not the type that was passed in, so a caller
    // cannot take the output for a usable type.
    TDBFieldTypeMap unselected;
    EXPECT_EQ(unselected.ConvertType(QStringLiteral("int")), QString());
}

TEST(TDBFieldTypeMap, SameDatabaseOnlyCorrects)
{
    // With the same kind on both sides, incomplete types are completed and the rest is left alone:
    // "character varying()" gains the length 255 but keeps its long name, and int4 is not
    // rewritten to another spelling.
    TDBFieldTypeMap map;
    map.SetSourceDBType(QStringLiteral("Postgres"));
    map.SetDestDBType(QStringLiteral("Postgres"));
    const TStringList in{QStringLiteral("a=numeric(,)"), QStringLiteral("b=character varying()"),
                         QStringLiteral("c=numeric(10,2)"), QStringLiteral("d=int4")};
    EXPECT_EQ(map.ConvertTypes(in).join(u','),
              QStringLiteral("a=numeric,b=character varying(255),c=numeric(10,2),d=int4"));
}

TEST(TTableInfoMapper, DefaultsIndexesAndKeys)
{
    // Simplifying peels nested brackets, reduces nextval to the sequence name, drops the cast and
    // the quotes around a literal, and turns a doubled quote back into one. The brackets of now()
    // belong to the call and have to survive.
    EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(QStringLiteral("((0))")), QStringLiteral("0"));
    EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(QStringLiteral("nextval('t_id_seq'::regclass)")), QStringLiteral("t_id_seq"));
    EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(QStringLiteral("'abc'::character varying")), QStringLiteral("abc"));
    EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(QStringLiteral("'it''s'::text")), QStringLiteral("it's"));
    EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(QStringLiteral("now()")), QStringLiteral("now()"));

    // MapTableInfo changes the structure it is given, so each block below fills a new one. The
    // lists are tied together by name: defaults and autoincrements by field, index columns and
    // kinds by index.
    auto make = [](TTableInfo& info) {
        info.FieldNames << QStringLiteral("id") << QStringLiteral("n") << QStringLiteral("memo") << QStringLiteral("z");
        info.FieldTypes << QStringLiteral("id=integer") << QStringLiteral("n=numeric(,)") << QStringLiteral("memo=text")
                        << QStringLiteral("z=character varying(10)");
        // The three defaults cover a sequence, an explicit NULL and a quoted literal with a cast;
        // memo has no entry at all.
        info.DefaultValues << QStringLiteral("id=nextval('t_id_seq'::regclass)") << QStringLiteral("n=NULL")
                           << QStringLiteral("z='x'::character varying");
        info.AutoIncrements << QStringLiteral("id=-1");
        info.IndexColumns << QStringLiteral("ix_memo=memo") << QStringLiteral("ix_z=z");
        info.IndexKinds << QStringLiteral("ix_memo=NON_UNIQUE") << QStringLiteral("ix_z=UNIQUE");
    };
    {
        TTableInfo info;
        make(info);
        TTableInfoMapper m;
        // Between different kinds the mapper does more than convert types: it also drops defaults
        // and indexes that do not carry over, and fills in a key.
        m.MapTableInfo(info, QStringLiteral("Postgres"), QStringLiteral("Oracle"));
        EXPECT_EQ(info.FieldTypes.join(u','), QStringLiteral("id=number,n=number,memo=clob,z=nvarchar2(10)"));
        EXPECT_EQ(info.DefaultValues.join(u','), QStringLiteral("z=x")) << "sequence and null defaults gone";
        EXPECT_EQ(info.IndexColumns.join(u','), QStringLiteral("ix_z=z")) << "no index on a clob";
        // The structure had no primary key before the call. The entry comes from the autoincrement
        // field id, and its value -1 is carried along.
        EXPECT_EQ(info.PrimaryKeys.join(u','), QStringLiteral("id=-1"));
    }
    {
        TTableInfo info;
        make(info);
        TTableInfoMapper m;
        // The two spellings name one kind, so this counts as a copy within the same database.
        // Defaults are still simplified, but the sequence and the NULL stay in the list, and so
        // does the index on the text field.
        m.MapTableInfo(info, QStringLiteral("PostgreSQL"), QStringLiteral("Postgres"));
        EXPECT_EQ(info.DefaultValues.join(u','), QStringLiteral("id=t_id_seq,n=NULL,z=x")) << "same kind keeps null";
        EXPECT_EQ(info.FieldTypes.Value(QStringLiteral("n")), QStringLiteral("numeric"));
        EXPECT_EQ(info.IndexKinds.size(), 2);
    }
    {
        TTableInfo info;
        make(info);
        // An autoincrement value that cannot be converted, here "maybe", stops the mapping with
        // EConvertError instead of being read as no.
        info.AutoIncrements.SetValue(QStringLiteral("n"), QStringLiteral("maybe"));
        TTableInfoMapper m;
        EXPECT_THROW(m.MapTableInfo(info, QStringLiteral("Postgres"), QStringLiteral("MsSql")), EConvertError);
    }
}
