// Delimited text and SQL files byte for byte: quoting, line breaks inside values, numeric
// columns, trailing separators, UTF-16 with FF FE, the ".bak" copy, appending, placeholders in
// the file name, and values that look like parameters.
#include "dataaccess/db/UTableStruct.h"
#include "dataaccess/io/USqlWriter.h"
#include "dataaccess/io/UTxtWriter.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "platform/Exceptions.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray ReadAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed ASSERT_TRUE leaves only this helper; the calling test goes on without the file.
void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Sends one record in the order the writers expect: begin, set the values by zero-based column,
// write.
void Row(TDataWriter& w, const QStringList& values)
{
    w.BeginRecord();
    for (int i = 0; i < values.size(); ++i)
        w.SetValue(i, values[i]);
    w.Write();
}

struct TxtCase {
    const char* name;
    bool header, trailing, quoteAll, unicode;
    QByteArray expected;
};

}  // namespace

TEST(TxtWriter, LinesByteForByte)
{
    // The expected row for the values 1, a"b and x, line break, y: the inner quote is doubled, and
    // the CR LF pair inside the third value becomes a single space, so a record stays on one line.
    const QByteArray line = "\"1\",\"a\"\"b\",\"x y\"\r\n";
    const TxtCase cases[] = {
        {"defaults", false, false, true, false, line},
        {"header", true, false, true, false, "\"n\",\"t\"\"q\",\"u\"\r\n" + line},
        {"trailing", true, true, true, false, "\"n\",\"t\"\"q\",\"u\",\r\n\"1\",\"a\"\"b\",\"x y\",\r\n"},
        {"bare numbers", false, false, false, false, "1,\"a\"\"b\",\"x y\"\r\n"},
    };
    QTemporaryDir dir;
    // Each case writes to the same name with a new writer, so the exact comparison also shows that
    // nothing of the previous case's file is left.
    for (const TxtCase& c : cases) {
        TTxtWriter w;
        w.SetFileName(dir.filePath(QStringLiteral("out.csv")));
        w.SetSeparator(QStringLiteral(","));
        w.SetQuoteChar(QStringLiteral("\""));
        w.SetWriteHeader(c.header);
        w.TrailingSeparator = c.trailing;
        w.QuoteAll = c.quoteAll;
        w.SetFieldNames({QStringLiteral("n"), QStringLiteral("t\"q"), QStringLiteral("u")});
        // The types matter once QuoteAll is off: the integer column then loses its quotes, while
        // the string and memo columns keep theirs.
        w.ColumnTypes = {{QStringLiteral("n"), ftInteger}, {QStringLiteral("t\"q"), ftString}, {QStringLiteral("u"), ftMemo}};
        // All settings are made before BeforeWork, and the file is compared only after AfterWork
        // has finished it.
        w.BeforeWork();
        Row(w, {QStringLiteral("1"), QStringLiteral("a\"b"), QStringLiteral("x\r\ny")});
        w.AfterWork();
        EXPECT_EQ(ReadAll(w.ExpandedFileName), c.expected) << c.name;
    }
}

TEST(TxtWriter, UnicodeEmptyRunsAndFailedProbes)
{
    QTemporaryDir dir;
    TTxtWriter w;
    w.SetFileName(dir.filePath(QStringLiteral("u.txt")));
    w.SetSeparator(QStringLiteral(";"));
    w.SetQuoteChar(QStringLiteral("'"));
    w.SetUnicode(true);
    w.SetFieldNames({QStringLiteral("a")});
    w.BeforeWork();
    Row(w, {QStringLiteral("é'")});
    w.AfterWork();
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // Two bytes of prefix and six characters of two bytes each (quote, é, two quotes, CR, LF) make
    // 14.
    EXPECT_EQ(ReadAll(w.ExpandedFileName), QByteArray("\xFF\xFE'\0\xE9\0'\0'\0\r\0\n\0", 14));

    // A run without header and rows leaves one empty line.
    TTxtWriter empty;
    empty.SetFileName(dir.filePath(QStringLiteral("e.txt")));
    // ExpandedFileName is already filled by SetFileName, so the old content can be put there
    // before the run that must replace it.
    WriteFile(empty.ExpandedFileName, "old content");
    empty.BeforeWork();
    empty.AfterWork();
    EXPECT_EQ(ReadAll(empty.ExpandedFileName), QByteArray("\r\n"));

    // The probe's own message comes from BeforeWork.
    WriteFile(dir.filePath(QStringLiteral("plain")), "x");
    // A plain file stands where the path needs a folder, so creating the file below it fails
    // whatever rights the user has.
    TTxtWriter bad;
    bad.SetFileName(dir.filePath(QStringLiteral("plain/sub.txt")));
    try {
        bad.BeforeWork();
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("plain/sub.txt"))) << e.message().toStdString();
    }
}

class SqlWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The PostgreSQL classes and the date parser are registered before the table struct is
        // told its database by name.
        RegisterPostgresDBClasses();
        TPostgresDateFormatParser::RegisterClass();
        st.SetDBName(QStringLiteral("Postgres"));
        st.Reset();
        st.Schema = QStringLiteral("public");
        st.TableName = QStringLiteral("t");
        // "k" is also the beginning of "k 1", so filling in statement parameters by simple text
        // replacement would damage the longer name.
        st.SetFieldNames({QStringLiteral("k"), QStringLiteral("k 1"), QStringLiteral("n"), QStringLiteral("d")});
        st.FieldTypes = {{QStringLiteral("k"), ftInteger}, {QStringLiteral("k 1"), ftString},
                         {QStringLiteral("n"), ftFloat}, {QStringLiteral("d"), ftDateTime}};
        // The date format and the null text each belong to one field: "-" means null in "k 1"
        // only.
        st.DateFormats.SetValue(QStringLiteral("d"), QStringLiteral("yyyy-mm-dd"));
        st.NullTexts.SetValue(QStringLiteral("k 1"), QStringLiteral("-"));
    }
    // Writes the same two records in the given mode and returns the bytes of the finished file;
    // the description is kept in desc, as the writer is gone after the call.
    QByteArray run(const QString& mode, bool unicode, const QString& name = QStringLiteral("out.sql"))
    {
        st.WriteMode = mode;
        TSqlWriter w;
        w.SetTableStruct(&st);
        w.SetUnicode(unicode);
        w.SetFileName(dir.filePath(name));
        w.BeforeWork();
        // The second value contains text shaped like the parameters of other fields and must
        // arrive unchanged except for the doubled apostrophe. The number in parentheses is read as
        // negative: (2.50) becomes -2.50.
        Row(w, {QStringLiteral("1"), QStringLiteral(":p_k it's :p_n"), QStringLiteral("(2.50)"), QStringLiteral("2020-01-31")});
        // Three different ways to null: the field's own null text, a text that is no number in a
        // float field, and the date 1899-12-30.
        Row(w, {QStringLiteral("2"), QStringLiteral("-"), QStringLiteral("N/A"), QStringLiteral("1899-12-30")});
        w.AfterWork();
        desc = w.GetDesc();
        return ReadAll(w.ExpandedFileName);
    }
    TTableStruct st;
    QTemporaryDir dir;
    QString desc;
};

TEST_F(SqlWriterTest, ReplaceKeepsABackupAndWritesEveryValueInItsPlace)
{
    WriteFile(dir.filePath(QStringLiteral("out.sql")), "previous");
    // An older backup is in the way on purpose: the replace must overwrite it, so that the backup
    // holds "previous" afterwards and "older" is gone.
    WriteFile(dir.filePath(QStringLiteral("out.sql.bak")), "older");
    const QByteArray head = "insert into \"public\".\"t\" (\"k\",\"k 1\",\"n\",\"d\") \r\n  values (";
    // The delete stands once at the head of the file, before the inserts, and does not repeat for
    // each record.
    EXPECT_EQ(run(QStringLiteral("REPLACE"), false),
              "delete from \"public\".\"t\";\r\n" + head + "1,':p_k it''s :p_n',-2.50,'2020-01-31 00:00:00') ;\r\n" +
                  head + "2,null,null,null) ;\r\n");
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("out.sql.bak"))), QByteArray("previous"));
}

TEST_F(SqlWriterTest, UpdatePutsTheKeyLastWithoutDisturbingSimilarNames)
{
    // The key is given as "K" while the field is "k", so the match ignores case. The key is the
    // first field of the record but the last value of the statement, so values have to be matched
    // by field, not by position.
    st.KeyField = QStringLiteral("K");
    EXPECT_EQ(run(QStringLiteral("Update"), false),
              QByteArray("update \"public\".\"t\" set \"k 1\"=':p_k it''s :p_n',\"n\"=-2.50,\"d\"='2020-01-31 00:00:00'\r\n"
                         "where \"k\"=1 ;\r\n"
                         "update \"public\".\"t\" set \"k 1\"=null,\"n\"=null,\"d\"=null\r\nwhere \"k\"=2 ;\r\n"));
    // A key that is no field of the table raises an error, so no update without a usable where
    // clause is written.
    st.KeyField = QStringLiteral("nosuch");
    EXPECT_THROW(run(QStringLiteral("Update"), false), EConvertError);
}

TEST_F(SqlWriterTest, AppendAddsWithoutPrefixAndTheNameIsExpanded)
{
    // The mode is spelled "append" here and "Append" below; both must act alike, as "REPLACE" and
    // "Replace" do.
    const QByteArray once = run(QStringLiteral("append"), true, QStringLiteral("a_#yyyy#.sql"));
    const QString expanded = dir.filePath(QStringLiteral("a_%1.sql").arg(QDate::currentDate().year()));
    EXPECT_EQ(desc, QStringLiteral("To File: ") + expanded);
    ASSERT_TRUE(QFile::exists(expanded));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a_#yyyy#.sql"))));
    EXPECT_FALSE(once.startsWith("\xFF\xFE"));
    // Without the prefix, the even size is the sign that characters still take two bytes each.
    EXPECT_EQ(once.size() % 2, 0);
    const QByteArray twice = run(QStringLiteral("Append"), true, QStringLiteral("a_#yyyy#.sql"));
    // The second run adds its statements behind the first run's, with no prefix in the middle of
    // the file.
    EXPECT_EQ(twice, once + once);
    // The literal is split because a hex escape takes every hex digit that follows: joined, the
    // "d" would become part of \xFE.
    EXPECT_TRUE(run(QStringLiteral("Replace"), true).startsWith("\xFF\xFE" "d\0e\0l\0"));
}

// A symbolic link at the SQL file's name once had the file it points to replaced (append: the
// statements written at its end); the link was moved aside to ".bak" by a replace.
TEST_F(SqlWriterTest, ALinkAtTheNameIsRefusedInEveryModeAndNothingIsWritten)
{
    WriteFile(dir.filePath(QStringLiteral("victim.txt")), "victim content");
    for (const char* mode : {"Replace", "Append"}) {
        SCOPED_TRACE(mode);
        // One target exists and the other does not: a link that leads nowhere must be refused too,
        // and must not cause its target to be created.
        for (const QString& target : {dir.filePath(QStringLiteral("victim.txt")), dir.filePath(QStringLiteral("nowhere.sql"))}) {
            const QString link = dir.filePath(QStringLiteral("out.sql"));
            // Removes the link of the previous round, not its target; QFile::link fails when the
            // name is taken.
            QFile::remove(link);
            ASSERT_TRUE(QFile::link(target, link));
            st.WriteMode = QString::fromLatin1(mode);
            TSqlWriter w;
            w.SetTableStruct(&st);
            w.SetFileName(link);
            try {
                w.BeforeWork();
                // ADD_FAILURE does not leave the test, unlike FAIL, so the remaining modes and
                // targets are still tried.
                ADD_FAILURE() << "no refusal";
            } catch (const EInOutError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("SQL file: %1 is a symbolic link to %2; the run writes no file through "
                                                      "a link: name the file itself or another one.")
                                           .arg(link, target));
            }
            // isSymLink looks at the link itself, so this holds for the target that does not exist
            // as well.
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            EXPECT_FALSE(QFile::exists(link + QStringLiteral(".bak")));
        }
    }
    // Compared after all four rounds, so a write through the link in either mode would show here.
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("victim.txt"))), QByteArray("victim content"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nowhere.sql"))));
}
