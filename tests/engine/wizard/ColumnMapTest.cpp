// The column map's rules without a widget: automatic mapping by name and by position, the
// messages that keep the destination page open, the update key, and the way the map goes
// into and comes back from the session's options (also from a field list shorter than the
// selection).
#include "engine/options/UExcelSourceOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "engine/wizard/UColumnMap.h"

#include <gtest/gtest.h>

namespace {

// Skipping empty parts makes "" an empty list instead of a list with one empty name. It would also
// close up "a,,c", so the tests where an empty place means a row split the text themselves.
QStringList split(const char* text)
{
    return QString::fromLatin1(text).split(u',', Qt::SkipEmptyParts);
}

// "field/format" of each row, '-' for a row left out.
QString mapped(const TColumnMap& map)
{
    QStringList rows;
    // An included row without a field adds an empty text, which differs from the '-' of a row left
    // out. So ",," stands for three included rows with no field, and "id," for two rows of which
    // only the first is mapped.
    for (const TColumnMapRow& r : map.Rows())
        rows << (r.Included ? r.Field + (r.Format.isEmpty() ? QString() : u'/' + r.Format) : QStringLiteral("-"));
    return rows.join(u',');
}

}  // namespace

// Each column looks for its name first and falls back to its position only when there are as many
// columns as fields. With columns "y,B" and fields "x,y", the first column finds y by name and B
// takes the second field, also y. Automatic mapping can thus produce a duplicate, which Problem()
// reports for included rows.
TEST(ColumnMap, AutoMapByTrimmedNameIgnoringCaseElseByPosition)
{
    const struct {
        const char* trap;
        const char* columns;
        const char* fields;
        const char* expected;
    } cases[] = {
        {"names match whatever their case", "ID,Name,Created", "id,name,created", "id,name,created/yyyy-mm-dd"},
        {"blanks around a column name", " ID ,Name", "name,id,extra", "id,name"},
        {"no name matches: by position when the counts agree", "A,B", "x,y", "x,y"},
        {"no name matches, more columns than fields: nothing", "A,B,C", "x,y", ",,"},
        {"a name match wins over the position", "y,B", "x,y", "y,y"},
        {"some names match, counts differ: the rest stay empty", "id,Other", "id,name,created", "id,"},
        {"a table without fields maps nothing", "A,B", "", ","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        TColumnMap map;
        map.Reset(split(c.columns));
        map.SetFieldList(split(c.fields));
        // A text set beforehand on every row shows that AutoMap overwrites it and does not merely
        // fill in blanks.
        for (int i = 0; i < map.RowCount(); ++i)
            map.SetNullIf(i, QStringLiteral("typed"));
        // The callback supplies the format for a field. Only "created" gets one here, so only that
        // row shows a part after the slash.
        map.AutoMap([](const QString& field, int) { return field == QLatin1String("created") ? QStringLiteral("yyyy-mm-dd") : QString(); });
        EXPECT_EQ(mapped(map), QLatin1String(c.expected));
        // The NULL text is expected even where no row found a field, as with three columns and two
        // fields. For a table without fields the test makes no statement about it.
        if (!split(c.fields).isEmpty())
            for (const TColumnMapRow& r : map.Rows())
                EXPECT_EQ(r.NullIf, QStringLiteral("NULL")) << "every row mapped afresh gets the NULL text";
    }
}

// Row counts from 0 while the text counts from 1, so "please config field #2" comes with row 1. A
// row of -1 appears both when all is well and when nothing is included, so the text, not the row,
// tells whether there is a problem.
TEST(ColumnMap, ProblemsNameTheRowToFocus)
{
    const struct {
        const char* trap;
        // One entry for each row; the loop below indexes it by row, so it must be as long as the
        // split field list.
        QList<bool> included;
        const char* fields;  // per row, '' for none
        const char* text;
        int row;
    } cases[] = {
        {"nothing included", {false, false}, "a,b", "please select table fields.", -1},
        {"an included row without a field", {true, true, true}, "a,,c", "please config field #2", 1},
        {"a left-out row needs no field", {true, false}, "a,", "", -1},
        {"a duplicate names the later row first", {true, true, true}, "a,b,a", "field #3 should not same as field #1 please change it.", 2},
        {"a duplicate of a left-out row does not count", {true, false, true}, "a,b,b", "", -1},
        {"fields compare exactly", {true, true}, "a,A", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        TColumnMap map;
        // Empty parts are kept here, because "a,,c" has to give three rows with the middle one
        // lacking a field.
        const QStringList fields = QString::fromLatin1(c.fields).split(u',');
        map.Reset(QStringList(fields.size(), QStringLiteral("col")));
        // The list holds both "a" and "A". For the "a,A" case to pass, SetField has to take the
        // exact spelling when there is one, since settling on the first match that ignores case
        // would map both rows to "a".
        map.SetFieldList({"a", "A", "b", "c"});
        for (int i = 0; i < map.RowCount(); ++i) {
            map.SetIncluded(i, c.included[i]);
            if (!fields[i].isEmpty())
                map.SetField(i, fields[i]);
        }
        const TColumnMapProblem p = map.Problem();
        EXPECT_EQ(p.Text, QLatin1String(c.text));
        EXPECT_EQ(p.Row, c.row);
    }
}

TEST(ColumnMap, FieldsComeFromTheListAndTheUpdateKeyMustBeMappedAndIncluded)
{
    TColumnMap map;
    map.Reset({"ID", "Name"});
    map.SetFieldList({"id", "name"});
    map.SetField(0, QStringLiteral("ID"));
    map.SetField(1, QStringLiteral("nope"));
    EXPECT_EQ(map.Row(0).Field, QStringLiteral("id")) << "spelt as the table spells it";
    EXPECT_EQ(map.Row(1).Field, QString()) << "a name the table lacks maps nowhere";
    map.SetField(1, QStringLiteral("name"));
    // The key is compared with the mapped field, not with the column: the column is called "ID",
    // yet the key "ID" is refused because its field is "id". Load types other than Update skip the
    // check.
    const struct {
        const char* trap;
        bool idIncluded;
        const char* loadType;
        const char* key;
        const char* text;
    } cases[] = {
        {"the key's row included", true, "Update", "id", ""},
        {"the key's row left out", false, "Update", "id", "Please check Update Key: id"},
        {"the key compares exactly", true, "Update", "ID", "Please check Update Key: ID"},
        {"an empty key never blocks", false, "Update", "", ""},
        {"a key kept from an earlier Update binds no append", false, "Append", "id", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        // The map is shared by all cases, so the inclusion is set anew each time and not left over
        // from the case before.
        map.SetIncluded(0, c.idIncluded);
        EXPECT_EQ(map.UpdateKeyProblem(QLatin1String(c.loadType), QLatin1String(c.key)), QLatin1String(c.text));
    }
}

TEST(ColumnMap, SavedAndLoadedThroughTheSessionOptions)
{
    TExcelSourceOptions source;
    source.ColumnNames = {"A", "B", "C"};
    TTableDestOptions dest;
    TColumnMap map;
    map.Reset(source.ColumnNames);
    map.SetFieldList({"x", "y", "z"});
    map.SetField(0, QStringLiteral("x"));
    map.SetField(2, QStringLiteral("z"));
    map.SetNullIf(2, QStringLiteral("-"));
    // The middle row has no field and is left out, so saving has to close the gap between the
    // outer two.
    map.SetIncluded(1, false);
    map.SaveTo(source, dest);
    // The selection stores row numbers from 0 as text, while the field list is packed: its entry i
    // belongs to the i-th selected row, not to row i. Field z of row 2 is therefore entry 1, which
    // is also where its NULL text is read back.
    EXPECT_EQ(source.SelectedColumns, QStringList({"0", "2"})) << "rows 0 and 2 of 3";
    EXPECT_EQ(dest.FieldNames, QStringList({"x", "z"}));
    EXPECT_EQ(dest.FieldNullIf(1), QStringLiteral("-"));

    const struct {
        const char* trap;
        QStringList selection;
        QStringList fields;
        const char* expected;
        const char* problem;
        bool fromTable;  // the fields came from the table, not from the options
        // The default suits all cases but the last, which names two fields to make the table
        // narrower than the sheet's three columns.
        QStringList table = {"x", "y", "z"};
    } cases[] = {
        {"the stored selection and fields", {"0", "2"}, {"x", "z"}, "x,-,z", "", false},
        {"no stored selection: every row, the fields in order", {}, {"z", "y", "x"}, "z,y,x", "", false},
        {"a shorter field list: the rest included without a field", {}, {"x"}, "x,,", "please config field #2", false},
        {"a selection longer than the fields", {"1", "2"}, {"y"}, "-,y,", "please config field #3", false},
        {"a stored field the table lacks", {"0"}, {"gone"}, ",-,-", "please config field #1", false},
        // A session without DestFields runs the columns it reads into the table's first
        // fields: the map shows that, rather than rows without a field.
        {"no stored fields: the table's fields in order", {}, {}, "x,y,z", "", true},
        {"no stored fields, a selection: its columns into the first fields", {"0", "2"}, {}, "x,-,y", "", true},
        {"no stored fields, a sheet wider than the table", {}, {}, "x,y,", "please config field #3", true, {"x", "y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        source.SelectedColumns = c.selection;
        // The options are reused from case to case, and AddFieldEntry appends, so the entries of
        // the case before have to go first.
        dest.ClearFields();
        for (const QString& f : c.fields)
            dest.AddFieldEntry(f, QString(), QString());
        TColumnMap back;
        // The table's fields must be known before loading, because stored names are checked
        // against them: "gone" is not among them and leaves its row empty. No Reset is needed, as
        // LoadFrom takes the rows from the source's three columns.
        back.SetFieldList(c.table);
        // True means the options held no fields and the table's own were used. With selection 1
        // and 2 and the single stored field y, it is false: row 0 is left out, row 1 gets y, and
        // row 2 stays included without a field, which Problem() then reports as #3.
        EXPECT_EQ(back.LoadFrom(source, dest), c.fromTable);
        EXPECT_EQ(mapped(back), QLatin1String(c.expected));
        EXPECT_EQ(back.Problem().Text, QLatin1String(c.problem));
        if (c.fromTable)
            for (int row : back.IncludedRows())
                EXPECT_EQ(back.Row(row).NullIf, QString()) << "no NULL text the session did not name";
    }
}
