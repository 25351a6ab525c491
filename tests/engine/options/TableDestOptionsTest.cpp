// The table destination's keys and texts without a database.
#include "engine/options/UTableDestOptions.h"
#include "foundation/UMyIniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Loads a [Load] section of the lines into o; the message it is refused with, else "".
QString loadMessage(const QString& file, const QByteArray& lines, TTableDestOptions& o)
{
    // Truncate drops the lines of an earlier case in the same file, and the file is closed before
    // loading so that the text has reached the disk.
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + file;
    f.write("[Load]\n" + lines);
    f.close();
    try {
        o.LoadFromFile(file, QStringLiteral("Load"));
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

}  // namespace

TEST(TableDestOptions, KeysTextsAndLoadTypes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.xlf"));
    TTableDestOptions o;
    // A blank schema counts as none and the blanks around the table name are not shown, so
    // DestText gives "Table: items" with no leading dot.
    o.DestSchema = QStringLiteral(" ");
    o.DestTable = QStringLiteral(" items ");
    // With no load type set, saving fills in Replace on the object itself and writes it as 1.
    o.LoadType.clear();
    o.AddFieldEntry(QStringLiteral("day"), QStringLiteral("yyyy-mm-dd"), QStringLiteral("none"));
    o.SaveToFile(file, QStringLiteral("Load"));
    EXPECT_EQ(o.LoadType, QStringLiteral("Replace"));
    TMyIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Load"), QStringLiteral("LoadType"), QString()), QStringLiteral("1"));
    // The field has no database type, so the second of the four parts is empty and two stars stand
    // side by side.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Load"), QStringLiteral("DestFields"), QString()), QStringLiteral("day**yyyy-mm-dd*none"));
    EXPECT_EQ(o.DestText(), QStringLiteral("DB: , Table: items"));
    o.DestSchema = QStringLiteral("stage");
    EXPECT_EQ(o.DestText(), QStringLiteral("DB: , Table: stage.items"));
    o.DestSchema.clear();
    // The file was saved before the schema became "stage". Schema and table are set back here so
    // that the SameAs check below compares like with like.
    o.DestTable = QStringLiteral("items");
    EXPECT_EQ(o.DestName(), QStringLiteral("items"));

    TTableDestOptions back;
    back.LoadFromFile(file, QStringLiteral("Load"));
    EXPECT_EQ(back.FieldFormat(0), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(back.FieldNullIf(0), QStringLiteral("none"));
    EXPECT_TRUE(back.SameAs(&o));
    // ContinueLoadType switches to Append for the moment, and RestoreLoadType brings back the type
    // that was loaded, here Replace.
    back.ContinueLoadType();
    EXPECT_EQ(back.LoadType, QStringLiteral("Append"));
    back.RestoreLoadType();
    EXPECT_EQ(back.LoadType, QStringLiteral("Replace"));
}

TEST(TableDestOptions, ALoadTypeOtherThanTheThreeIsRefused)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.xlf"));
    struct Case {
        const char* trap;
        const char* value;  // nullptr: no key
        const char* loaded; // nullptr: refused
    };
    const Case cases[] = {
        {"a typo once meant Replace and emptied the table", "7", nullptr},
        {"3", "3", nullptr},
        {"negative", "-1", nullptr},
        {"text once meant Append", "abc", nullptr},
        {"a decimal once meant Append", "1.0", nullptr},
        {"append", "0", "Append"},
        {"replace", "1", "Replace"},
        {"update", "2", "Update"},
        {"no key: append", nullptr, "Append"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        // A new object for each case, so the load type found afterwards comes from this case's
        // file and not from the one before.
        TTableDestOptions o;
        // A null value writes no LoadType line at all, which tests a missing key rather than an
        // empty one.
        const QString message =
            loadMessage(file, QByteArray("DestTable=t\n") + (c.value ? QByteArray("LoadType=") + c.value + "\n" : QByteArray()), o);
        if (c.loaded) {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(o.LoadType, QLatin1String(c.loaded));
        } else {
            EXPECT_EQ(message, QStringLiteral("LoadType \"%1\" in [Load] of %2 is not 0 (append), 1 (replace) or 2 (update by key)")
                                   .arg(QLatin1String(c.value), file));
        }
    }
    // A destination without a table is named with its file, section and key when the run starts.
    TTableDestOptions o;
    // Loading accepts a section without DestTable; the refusal comes from PrepareWriter. The
    // ASSERT makes sure the load itself raised nothing, since the message checked below must come
    // from the later step.
    ASSERT_EQ(loadMessage(file, "LoadType=1\n", o), QString());
    try {
        o.PrepareWriter();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("DestTable is missing in [Load] of ") + file);
    }
}

// A field list a newcomer writes ("a|b", names alone) is refused naming the file, the key and
// the field, with the form it needs.
TEST(TableDestOptions, AFieldListOfNamesAloneNamesFileKeyAndField)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("g.xlf"));
    // The list is read from DestFields or from Fields, and the message names the key that was
    // used. Field numbers count from one, so in "a***|b" the faulty entry is field 2.
    const struct {
        const char* lines;
        const char* message;  // after "<file>"; nullptr: loaded
    } cases[] = {
        {"DestFields=a|b", "DestFields in [Load] of %1: field 1 \"a\" has 1 part; each field is written "
                           "name*type*format*nullif (a*** for a field a alone)"},
        {"Fields=a***|b", "Fields in [Load] of %1: field 2 \"b\" has 1 part; each field is written "
                          "name*type*format*nullif (b*** for a field b alone)"},
        {"DestFields=a***|b***", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        TTableDestOptions o;
        EXPECT_EQ(loadMessage(file, QByteArray("DestTable=t\n") + c.lines + "\n", o),
                  c.message ? QString::fromUtf8(c.message).arg(file) : QString());
        if (!c.message)
            EXPECT_EQ(o.FieldCount(), 2);
    }
}

#include "dataaccess/db/UTableCreateHelper.h"
#include "engine/options/UDestTableCreator.h"
#include "engine/options/UExcelSourceOptions.h"
#include "support/TestEnv.h"

TEST(DestTableCreator, ProposesTheSourceColumnsUnderItsDisplayName)
{
    TExcelSourceOptions source;
    source.SetDataFile(testenv::dataFile(QStringLiteral("engine/items.xlsx")));
    // The header setting is made before ReadSample, so the sample is taken with the first row as
    // column names; the creator's proposal relies on them.
    source.SetHeader(true);
    source.ReadSample();
    TDestTableCreator creator;
    creator.SetSource(&source).SetSchema(QStringLiteral("stage"));
    QString seenSchema, seenName;
    QStringList seenFields;
    // The command receives the proposal and sets the final name through its reference argument. It
    // copies what it saw into locals, which are checked after Execute has run it.
    creator.SetCreateTableCommand([&](const QString& schema, TTableCreateHelper& proposal, QString& name) {
        seenSchema = schema;
        seenName = proposal.TableName;
        seenFields = proposal.FieldNames;
        name = QStringLiteral("items_new");
        return true;
    });
    EXPECT_TRUE(creator.Execute());
    EXPECT_EQ(seenSchema, QStringLiteral("stage"));
    // The proposed name is the workbook's file name without folder and extension:
    // engine/items.xlsx becomes items.
    EXPECT_EQ(seenName, QStringLiteral("items"));
    EXPECT_EQ(seenFields, QStringList({"id", "name", "amount", "day"}));
    // The name set by the command wins over the proposed one.
    EXPECT_EQ(creator.TableName(), QStringLiteral("items_new"));
}
