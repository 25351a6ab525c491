/*
 * Checks how a source chooses its sample rows and columns, and how a destination stores, parses
 * and writes its field list. The source tests put a header and rows into the shared
 * fakes::Workbooks() under a path and then point a TFakeSourceOptions at it, so the sheet has to
 * be there before AfterLoad or PrepareConvert looks for it. PrepareConvert settles the column
 * selection, which the data reader and the table structure then both follow. The destination tests
 * need no workbook and work on the field entries and their text form.
 */
#include "dataaccess/db/UTableStruct.h"
#include "dataaccess/io/UDataReader.h"
#include "engine/session/FakeSessionTypes.h"
#include "foundation/UDateFormatMatcher.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each cell text carries its own position, counted from zero: r9c1 is the tenth row, second
// column. A shifted row or swapped column therefore shows up in a comparison.
QList<QStringList> rowsOf(int count, int columns)
{
    QList<QStringList> rows;
    for (int r = 0; r < count; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row.append(QStringLiteral("r%1c%2").arg(r).arg(c));
        rows.append(row);
    }
    return rows;
}

// Reads every row of the reader as "v|v|v" lines.
QStringList readAll(TDataReader* reader)
{
    QStringList lines;
    // The reader is opened before the first HasNext, and Next moves on after all columns of the
    // current row have been taken.
    reader->Open();
    while (reader->HasNext()) {
        QStringList row;
        for (int c = 0; c < reader->GetColumnCount(); ++c)
            row.append(reader->GetValue(c));
        lines.append(row.join(u'|'));
        reader->Next();
    }
    reader->Close();
    return lines;
}

}  // namespace

TEST(SourceOptions, SampleHoldsAtMostTenRows)
{
    fakes::Workbooks()[QStringLiteral("/m/25.xlsx")] = {{QStringLiteral("a"), QStringLiteral("b")}, rowsOf(25, 2)};
    fakes::Workbooks()[QStringLiteral("/m/3.xlsx")] = {{QStringLiteral("a"), QStringLiteral("b")}, rowsOf(3, 2)};
    TFakeSourceOptions source;
    source.DataFile = QStringLiteral("/m/25.xlsx");
    source.AfterLoad();
    EXPECT_EQ(source.ColumnNames, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The sheet has 25 rows and the sample stops after 10. ASSERT ends the test on a shorter
    // sample, because the next check indexes row 9.
    ASSERT_EQ(source.SampleRows.size(), 10);
    EXPECT_EQ(source.SampleRows[9], (QStringList{QStringLiteral("r9c0"), QStringLiteral("r9c1")}));
    source.DataFile = QStringLiteral("/m/3.xlsx");
    source.AfterLoad();
    // The same source object is loaded again, so this also shows that a new sample replaces the
    // old one: 3 rows, not 10 or 13.
    EXPECT_EQ(source.SampleRows.size(), 3);
    source.DataFile = QStringLiteral("/m/none.xlsx");
    // No workbook was registered under this path, and loading it raises instead of leaving an
    // empty sample.
    EXPECT_THROW(source.AfterLoad(), Exception);
}

TEST(SourceOptions, SelectionDecidesColumnsAndTheirOrder)
{
    fakes::Workbooks()[QStringLiteral("/m/three.xlsx")] = {
        {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")},
        {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}}};
    struct Case {
        QStringList selection;
        QStringList expectedSelection;  // after PrepareConvert
        const char* row;
    };
    // Selections are zero-based column indexes held as text, in output order. For the row 1, 2, 3
    // the selection "2", "0" reads z and then x, giving "3|1".
    const Case cases[] = {
        {{}, {"0", "1", "2"}, "1|2|3"},                  // nothing selected: all columns
        {{"0", "1", "2"}, {"0", "1", "2"}, "1|2|3"},     // all in order: the reader itself
        {{"2", "1", "0"}, {"2", "1", "0"}, "3|2|1"},     // all, reordered: never in source order
        {{"2", "0"}, {"2", "0"}, "3|1"},
    };
    for (const Case& c : cases) {
        TFakeSourceOptions source;
        source.DataFile = QStringLiteral("/m/three.xlsx");
        source.SelectedColumns = c.selection;
        // PrepareConvert writes the full list back into an empty selection, so code that runs
        // after it finds explicit indexes.
        source.PrepareConvert();
        EXPECT_EQ(source.SelectedColumns, c.expectedSelection) << c.selection.join(u',').toStdString();
        EXPECT_EQ(readAll(source.DataReader()), QStringList{QLatin1String(c.row)}) << c.selection.join(u',').toStdString();
        // Checked in both directions: the source's own reader is handed out when the selection is
        // every column in sheet order, and a different reader for any other selection, even one
        // that merely reorders all columns.
        EXPECT_EQ(source.DataReader() == source.Reader(), c.expectedSelection == QStringList({"0", "1", "2"}));
        // The source table structure lists the names in the same order as the reader's columns.
        QStringList names;
        for (const QString& i : c.expectedSelection)
            names.append(QStringList{"x", "y", "z"}[i.toInt()]);
        EXPECT_EQ(QStringList(source.TableStruct()->FieldNames), names);
    }
    // A column outside the sheet once cleared the selection and read every column in order.
    const struct {
        // The selection counts from zero but the message counts from one, so index 3 is reported
        // as column 4 and index -1 as column 0.
        QStringList selection;
        const char* error;
    } outside[] = {
        {{"1", "3"}, "/m/three.xlsx: Columns names column 4, but the sheet has 3 columns"},
        {{"-1", "1"}, "/m/three.xlsx: Columns names column 0, but the sheet has 3 columns"},
    };
    for (const auto& o : outside) {
        TFakeSourceOptions source;
        source.DataFile = QStringLiteral("/m/three.xlsx");
        source.SelectedColumns = o.selection;
        try {
            source.PrepareConvert();
            ADD_FAILURE() << o.error;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QLatin1String(o.error));
        }
    }
}

TEST(SourceOptions, ColumnsKeyIsOneBased)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.xlf"));
    TFakeSourceOptions source;
    // Selection order is the order of the calls. Indexes 2 and 0 are saved one-based as "3|1", and
    // loading turns them back into 2 and 0.
    source.SelectColumn(2);
    source.SelectColumn(0);
    source.SaveToFile(path, QStringLiteral("Load"));
    EXPECT_EQ(TMyIniFile(path).ReadString(QStringLiteral("Load"), QStringLiteral("Columns"), QString()), QStringLiteral("3|1"));
    TFakeSourceOptions back;
    // A column selected beforehand shows that loading replaces the selection: index 7 is gone
    // afterwards.
    back.SelectColumn(7);
    back.LoadFromFile(path, QStringLiteral("Load"));
    EXPECT_EQ(back.SelectedColumns, (QStringList{QStringLiteral("2"), QStringLiteral("0")}));
    // The result is the position within the selection, not the column index: column 0 was selected
    // second, so it is at 1.
    EXPECT_EQ(back.SelectedIndexOf(0), 1);
    EXPECT_TRUE(back.IsColumnSelected(2));
    EXPECT_TRUE(back.SameAs(&source));

    // Empty keeps the selection as it was; an entry that is no column number raises, naming
    // the key and the entry.
    TIniFile(path).WriteString(QStringLiteral("Load"), QStringLiteral("Columns"), QString());
    back.LoadFromFile(path, QStringLiteral("Load"));
    EXPECT_EQ(back.SelectedColumns.size(), 2);
    // Each bad entry follows a valid "1", so the message has to pick out the faulty entry as well
    // as quote the whole list. "0" is refused because the key counts from one.
    for (const char* bad : {"b", "0", "-1", "1.5"}) {
        TIniFile(path).WriteString(QStringLiteral("Load"), QStringLiteral("Columns"), QStringLiteral("1|") + QLatin1String(bad));
        try {
            back.LoadFromFile(path, QStringLiteral("Load"));
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Columns \"1|%1\" in [Load] of %2: \"%1\" is not a column number (1 for the first "
                                                  "column, 2 for the second, ...)")
                                       .arg(QLatin1String(bad), path));
        }
    }
}

namespace {

// A matcher that reports the fields named "d..." as date fields.
class TDFieldMatcher : public TDateFormatMatcher {
    MORVANE_OBJECT(TDFieldMatcher)
public:
    bool IsEnabled() const override { return true; }
    bool IsDateField(const QString& name) const override { return name.startsWith(u'd'); }
};

}  // namespace

TEST(DestOptions, FieldListsFormatsAndNullTexts)
{
    TFakeDestOptions dest;
    TDFieldMatcher matcher;
    dest.DateFormatMatcher = &matcher;
    // AddField asks the matcher about the field name. "name" does not start with d, so its date
    // format is dropped while its NULLIF text is kept.
    dest.AddField(QStringLiteral("name"), QStringLiteral("yyyy-mm-dd"), QStringLiteral("N/A"));
    dest.AddField(QStringLiteral("d_sold"), QStringLiteral("auto detect"), QString());
    dest.AddField(QStringLiteral("a=b"), QString(), QStringLiteral("-"));
    EXPECT_EQ(dest.FieldCount(), 3);
    EXPECT_EQ(dest.FieldFormat(0), QString());  // not a date field: the format is dropped
    EXPECT_EQ(dest.FieldNullIf(0), QStringLiteral("N/A"));
    EXPECT_EQ(dest.FieldFormat(1), QStringLiteral("auto detect"));
    EXPECT_EQ(dest.FieldNullIf(1), QString());
    EXPECT_EQ(dest.FieldNullIf(2), QStringLiteral("-"));  // a name holding "=" is found again

    // Names that differ only in case share one entry.
    dest.AddFieldEntry(QStringLiteral("NAME"), QStringLiteral("dd.mm.yyyy"), QStringLiteral("null"));
    // AddFieldEntry keeps the format as given, without the date field test that emptied it in
    // AddField, and overwrites the entry stored for "name".
    EXPECT_EQ(dest.FieldFormat(0), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(dest.FieldNullIf(0), QStringLiteral("null"));
    // The two entries are "name", now holding "null", and "a=b". The empty text given for d_sold
    // adds no entry.
    EXPECT_EQ(dest.NullIfs.Count(), 2);

    TFakeDestOptions other;
    EXPECT_FALSE(other.SameAs(&dest));
    other.ClearFields();
    dest.ClearFields();
    EXPECT_TRUE(other.SameAs(&dest));
}

TEST(DestOptions, StoredFieldLists)
{
    struct Case {
        const char* text;
        const char* parsed;  // name/format/nullif entries joined by ";", or the error
    };
    // Parts are name, type, format and NULLIF text. "sold*date*auto detect*" yields "sold/auto
    // detect/": the type is left out of the compared text, and the missing NULLIF stays empty.
    const Case cases[] = {
        {"id*int4**|sold*date*auto detect*|amount*numeric**N/A", "id//;sold/auto detect/;amount//N/A"},
        {"id,,|amount,,N/A", "id//;amount//N/A"},             // older files: "," between the parts
        {"id#int#fmt#x", "id/fmt/x"},                          // or "#"
        {"a,b,c", "a//c"},                                     // three parts: name and NULLIF text
        {" a * t * f * n  |  b*t*f*n ", "a/f/n;b/f/n"},        // trimmed: trailing blanks of a NULLIF are lost
        {"a*t*f*n*extra", "a/f/n"},
        {"a*t", "field 1 \"a*t\" has 2 parts; each field is written name*type*format*nullif (a*** for a field a alone)"},
        {"id***| x ", "field 2 \"x\" has 1 part; each field is written name*type*format*nullif (x*** for a field x alone)"},
        {"a***||", "field 2 \"\" has 1 part; each field is written name*type*format*nullif (name*** for a field name alone)"},
    };
    for (const Case& c : cases) {
        // An expected text starting with "field " marks a list that must be refused; the rest is
        // then the exact error message. No parsed result in the table starts that way.
        if (QByteArray(c.parsed).startsWith("field ")) {
            try {
                TDestOptions::ParseTableFieldsText(QLatin1String(c.text));
                ADD_FAILURE() << c.text;
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.parsed)) << c.text;
            }
            continue;
        }
        QStringList got;
        for (const TDestFieldEntry& e : TDestOptions::ParseTableFieldsText(QLatin1String(c.text)))
            got.append(e.Name + u'/' + e.Format + u'/' + e.NullIf);
        EXPECT_EQ(got.join(u';'), QLatin1String(c.parsed)) << c.text;
    }

    TFakeDestOptions dest;
    dest.AddFieldEntry(QStringLiteral("id"), QString(), QString());
    dest.AddFieldEntry(QStringLiteral("sold"), QStringLiteral("auto detect"), QString());
    dest.AddFieldEntry(QStringLiteral("amount"), QString(), QStringLiteral("N/A"));
    dest.DBTypes.Set(QStringLiteral("id"), QStringLiteral("int4"));
    // Types are looked up by field name in the list passed in. Only id has one, so sold and amount
    // are written with an empty second part, which keeps the four parts in place.
    EXPECT_EQ(dest.FieldsText(dest.DBTypes), QStringLiteral("id*int4**|sold**auto detect*|amount***N/A"));
}
