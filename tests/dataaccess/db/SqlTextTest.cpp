// The table structure (write mode, date formats and date fields from sample rows, the
// parser of its kind, filling from the database) and the SQL text built from it.
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBTableStruct.h"
#include "dataaccess/db/USqlCreator.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "support/PgTestSchema.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh structure set up for PostgreSQL and a statement builder not yet tied to
// it; a test fills in the fields first and then calls SetTableStruct.
class SqlText : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPostgresDBClasses();
        TPostgresDateFormatParser::RegisterClass();
        st.SetDBName(QStringLiteral("Postgres"));
        st.Reset();
    }
    // Declared before sql, which gets a pointer to it, so it is destroyed after sql.
    TTableStruct st;
    TSqlCreator sql;
};

}  // namespace

TEST_F(SqlText, WriteModeParserAndFieldTypes)
{
    // Without SetDBName and Reset the write mode is empty; the fixture's structure, which had
    // both, starts with "Replace".
    TTableStruct fresh;
    EXPECT_EQ(fresh.WriteMode, QString());
    EXPECT_EQ(st.WriteMode, QStringLiteral("Replace"));
    TDateFormatParser* parser = &st.GetDateFormatParser();
    EXPECT_EQ(parser->className(), QStringLiteral("TPostgresDateFormatParser"));
    st.SetDBName(QStringLiteral("Postgres"));
    EXPECT_EQ(&st.GetDateFormatParser(), parser);  // the same kind again keeps the parser
    st.SetFieldNames({QStringLiteral("a"), QStringLiteral("d")});
    st.FieldTypes = {{QStringLiteral("a"), ftInteger}, {QStringLiteral("d"), ftDate}};
    EXPECT_EQ(st.GetFieldTypeNames().join(u','), QStringLiteral("a=ftInteger,d=ftDate"));
    EXPECT_TRUE(st.IsDateField(QStringLiteral("d")));
    EXPECT_FALSE(st.IsDateField(QStringLiteral("a")));
    // A name that is no field of the structure is an error, not a plain "no".
    EXPECT_THROW(st.IsDateField(QStringLiteral("x")), EConvertError);
}

TEST_F(SqlText, DateFormatsAndDateFieldsFromSampleRows)
{
    st.SetFieldNames({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")});
    st.DateFormats.SetValue(QStringLiteral("d"), QStringLiteral("Auto Detect"));
    st.DateFormats.SetValue(QStringLiteral("gone"), QStringLiteral("auto detect"));  // not written: left alone
    EXPECT_TRUE(st.HasAutoDetectDateFormat());
    try {
        // Sample values belong to fields by position: "d" is the third field, and a row of two
        // values has nothing at index 2.
        st.DetectDateFormats({{"1", "2"}});
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field \"d\" is field 3 of the destination, but the source has 2 columns: there is no "
                                              "column to detect its date format from."));
    }
    st.DetectDateFormats({{"1", "2", "2020-01-31"}, {"3", "4", "2021-12-01"}});
    // The expected format comes from the parser itself, asked about column 2, so this checks that
    // the right column is passed on and not how a format is spelled.
    EXPECT_EQ(st.DateFormats.Value(QStringLiteral("d")), st.GetDateFormatParser().DetectColumnFormat({{"", "", "2020-01-31"}}, 2));
    EXPECT_EQ(st.DateFormats.Value(QStringLiteral("gone")), QStringLiteral("auto detect"));

    st.SetFieldNames({QStringLiteral("iso"), QStringLiteral("serial")});
    st.DetectDateFields({{"2020-01-31", "43861"}, {"2020-02-29", "43890.5"}});
    // A column of bare numbers is not taken for dates: only "iso" gets a type and a format, and
    // the formats set for "d" and "gone" above are no longer there.
    EXPECT_EQ(st.FieldTypes.keys(), QList<QString>{QStringLiteral("iso")});
    EXPECT_EQ(st.DateFormats.size(), 1);
    EXPECT_EQ(st.FieldTypes.value(QStringLiteral("iso")), ftDateTime);

    // One day-first value decides the column; the field's null text is no sample; values of
    // no single layout leave each value to be read by itself.
    st.SetFieldNames({QStringLiteral("a"), QStringLiteral("d")});
    st.DateFormats.SetValue(QStringLiteral("d"), QStringLiteral("auto detect"));
    st.NullTexts.SetValue(QStringLiteral("d"), QStringLiteral("none"));
    // 05/03/2023 fits day-first and month-first alike, but 31/12/1999 can only be day-first, as
    // there is no month 31. "NONE" matches the null text "none" in spite of its case and is passed
    // over; counted as a sample, it would fit no date layout.
    st.DetectDateFormats({{"1", "05/03/2023"}, {"2", "NONE"}, {"3", "31/12/1999"}});
    EXPECT_EQ(st.DateFormats.Value(QStringLiteral("d")), QStringLiteral("DD/MM/YYYY"));
    // Detection replaced "auto detect" with the format it found, so it has to be asked for again.
    st.DateFormats.SetValue(QStringLiteral("d"), QStringLiteral("auto detect"));
    st.DetectDateFormats({{"1", "05/03/2023"}, {"2", "2023-03-05"}});
    EXPECT_EQ(st.DateFormats.Value(QStringLiteral("d")), QStringLiteral("detect per record"));
}

TEST_F(SqlText, ParameterNamesAndStatements)
{
    st.Schema = QStringLiteral("public");
    st.TableName = QStringLiteral("t");
    const QString longName = QString(40, u'x');
    // The two long names differ only in their 41st character, which the shortened parameter names
    // lose, so they collide.
    st.SetFieldNames({QStringLiteral("a b"), QStringLiteral("a.b"), QStringLiteral("a-b"), longName, longName + u'y', QStringLiteral("ID"),
                      QStringLiteral("tz")});
    st.FieldTypes = {{QStringLiteral("tz"), ftDateTime}};
    st.FieldDBTypes.SetValue(QStringLiteral("tz"), QStringLiteral("timestamp with time zone"));
    st.DateFormats.SetValue(QStringLiteral("tz"), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
    sql.SetTableStruct(&st);
    const QString base = QStringLiteral("p_") + QString(24, u'x');
    // Characters such as blank, dot and hyphen become underscores, so three fields want p_a_b; a
    // taken name gets "_1" added until it is free, which makes the third p_a_b_1_1. Long names are
    // cut to 30 characters ("p_" and 28 x); on a clash the name is cut to 26 before "_1" is added,
    // so the suffix survives within the limit.
    EXPECT_EQ(sql.ParamNames.join(u','),
              QStringLiteral("p_a_b,p_a_b_1,p_a_b_1_1,%1xxxx,%1_1,p_ID,p_tz").arg(base));
    // Column names stay whole and quoted; only the parameter names are shortened. They must match
    // ParamNames one for one, in field order.
    EXPECT_EQ(sql.GetInsertSql(),
              QStringLiteral("insert into \"public\".\"t\" (\"a b\",\"a.b\",\"a-b\",\"%1\",\"%1y\",\"ID\",\"tz\") \r\n"
                             "  values (:p_a_b,:p_a_b_1,:p_a_b_1_1,:%2xxxx,:%2_1,:p_ID,:p_tz) ")
                  .arg(longName, base));
    st.WriteMode = QStringLiteral("UPDATE");
    st.KeyField = QStringLiteral("id");
    st.SetFieldNames({QStringLiteral("ID"), QStringLiteral("v")});
    st.FieldTypes.clear();
    // Passed again because the field list changed: the parameter names have to follow the new
    // fields.
    sql.SetTableStruct(&st);
    // The key field "id" finds the column "ID" regardless of case; that column goes into the where
    // clause and is left out of the set list.
    EXPECT_EQ(sql.GetWriteSql(), QStringLiteral("update \"public\".\"t\" set \"v\"=:p_v\r\nwhere \"ID\"=:p_ID "));
    st.Schema = QStringLiteral("  ");
    // A schema of blanks counts as none, so no prefix is written. The change shows without another
    // SetTableStruct, since the builder reads the structure through its pointer.
    EXPECT_EQ(sql.GetDeleteSql(), QStringLiteral("delete from \"t\""));
}

TEST_F(SqlText, LiteralValues)
{
    st.TableName = QStringLiteral("t");
    st.SetFieldNames({QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("d"), QStringLiteral("b")});
    st.FieldTypes = {{QStringLiteral("s"), ftString}, {QStringLiteral("n"), ftFloat}, {QStringLiteral("d"), ftDate},
                     {QStringLiteral("b"), ftBoolean}};
    st.DateFormats.SetValue(QStringLiteral("d"), QStringLiteral("yyyy-mm-dd"));
    st.NullTexts.SetValue(QStringLiteral("s"), QStringLiteral("nil"));
    sql.SetTableStruct(&st);
    // The NULL test is the table writer's: exactly "null" or "(null)", or the field's NULL text
    // in any case; a literal keeps the text's line breaks.
    struct Case {
        // Index into the field names set above: 0 is the string, 1 the number, 2 the date, 3 the
        // boolean.
        int field;
        const char* value;
        const char* literal;
    } cases[] = {
        {0, "null", "null"},        {0, "(null)", "null"},       {0, "Null", "'Null'"},
        {0, " NuLL ", "' NuLL '"},  {0, "NIL", "null"},          {0, "it's", "'it''s'"},
        {0, "a'&b", "'a''&b'"},     {0, "x\r\ny", "'x\r\ny'"},    {1, "N/A", "null"},
        {1, "", "null"},            {1, "(15)", "-15"},             {1, "12345678901234567890.5", "12345678901234567890.5"},
        {2, "1899-12-30", "null"},  {2, "", "null"},               {2, "2020-01-31", "'2020-01-31'"},
        {3, "", "null"},            {3, "true", "true"},
    };
    // In the string field "null" becomes NULL but "Null" stays text, while "NIL" matches the
    // field's own null text "nil" in any case. Quotes inside a text are doubled. In the number
    // field "(15)" is read as a negative, -15, and the 21-digit value keeps all its digits, which
    // a double could not hold.
    for (const Case& c : cases)
        EXPECT_EQ(sql.GetLiteralValueExpr(c.field, QString::fromUtf8(c.value)), QString::fromUtf8(c.literal)) << c.value;
    // Text that is no number throws, so it reaches the statement neither as null nor unquoted.
    EXPECT_THROW(sql.GetLiteralValueExpr(1, QStringLiteral("abc")), EConvertError);
}

TEST(DBTableStruct, FillStructInTableOrder)
{
    REQUIRE_PG(pg);
    RegisterPostgresDBClasses();
    ScopedPgSchema schema(pg, QStringLiteral("fill"));
    TDBObjectFactory factory(QStringLiteral("Postgres"));
    testenv::configure(*factory.GetConnection(), pg);
    factory.GetConnection()->Connect();
    // The columns run backwards through the alphabet, so a list sorted by name would come out as
    // a,b,c,d,e and fail the checks below.
    factory.GetConnection()->ExecSQL(
        QStringLiteral("create table %1.five (e int, d text, c numeric(30,10), b timestamptz, a bytea)").arg(schema.quoted()));
    TDBTableStruct st;
    st.SetFactory(&factory);
    st.Reset();
    // The bare name goes here, while the SQL text above needs the quoted form.
    st.Schema = schema.name();
    st.TableName = QStringLiteral("five");
    st.FillStruct();
    EXPECT_EQ(st.AllFieldNames.join(u','), QStringLiteral("e,d,c,b,a"));
    EXPECT_EQ(st.FieldNames.join(u','), QStringLiteral("e,d,c,b,a"));
    EXPECT_EQ(st.GetFieldTypeNames().join(u','), QStringLiteral("e=ftInteger,d=ftMemo,c=ftFloat,b=ftDateTime,a=ftBlob"));
    // The server's own type name is kept beside the field type, as ftDateTime alone does not tell
    // whether the column has a time zone.
    EXPECT_EQ(st.FieldDBTypes.Value(QStringLiteral("b")), QStringLiteral("timestamp with time zone"));
}
