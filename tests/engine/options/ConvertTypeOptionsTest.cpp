/*
 * Checks the option models of a conversion session: the convert type with its source and dest
 * types, the log and error limit, and the selection of rows. Most tests write a small session file
 * into a temporary directory, load a section of it into a model and compare the fields or the
 * exact refusal; others set the fields in memory. Saving and loading back must give a model that
 * SameAs accepts, and that comparison is stricter about letter case than the rules that interpret
 * the values. Bad row counts are caught at two points, by LoadFromFile for a session file and by
 * SelectionProblem for a model filled in memory.
 */
#include "engine/options/UConvertMiscOptions.h"
#include "engine/options/UConvertRowsSelectOptions.h"
#include "engine/options/UConvertTypeOptions.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testenv::writeFile;

}  // namespace

TEST(ConvertTypeOptions, SplitsTheConvertTypeAtTheFirstTo)
{
    struct Case {
        const char* convertType;
        const char* source;
        const char* dest;
        bool oneToOne, nTo1, nToN;
    };
    // The first "To" is the separator and whatever follows belongs to the dest: "TxtToTableToX"
    // splits into "Txt" and "TableToX". The Set endings then decide the kind: none is 1-to-1,
    // source only is N-to-1, both is N-to-N. A set on the dest side alone, as in
    // "ExcelToTableSet", answers false to all three questions, so callers can't take one of them
    // for granted.
    const Case cases[] = {
        {"ExcelToTable", "Excel", "Table", true, false, false},
        {"ExcelSetToTable", "ExcelSet", "Table", false, true, false},
        {"ExcelSetToTableSet", "ExcelSet", "TableSet", false, false, true},
        {"ExcelToTableSet", "Excel", "TableSet", false, false, false},
        {"Excel", "", "", true, false, false},  // no "To": empty types count as 1-to-1
        {"TxtToTableToX", "Txt", "TableToX", true, false, false},
    };
    for (const Case& c : cases) {
        auto o = TConvertTypeOptions::CreateFromConvertType(QLatin1String(c.convertType));
        EXPECT_EQ(o->SourceType, QLatin1String(c.source)) << c.convertType;
        EXPECT_EQ(o->DestType, QLatin1String(c.dest)) << c.convertType;
        // The convert type says nothing about where the source is stored, so the field is left
        // empty for the caller to fill.
        EXPECT_TRUE(o->SourceStoreType.isEmpty());
        EXPECT_EQ(o->Is1To1(), c.oneToOne) << c.convertType;
        EXPECT_EQ(o->IsNTo1(), c.nTo1) << c.convertType;
        EXPECT_EQ(o->IsNToN(), c.nToN) << c.convertType;
    }
    // StripSet returns an empty string, not its input, when there is no Set ending. The ending is
    // matched with its capital S, so "Excelset" is no set type.
    EXPECT_EQ(StripSet(QStringLiteral("ExcelSet")), QStringLiteral("Excel"));
    EXPECT_EQ(StripSet(QStringLiteral("Excel")), QString());
    EXPECT_FALSE(IsSetType(QStringLiteral("Excelset")));
}

TEST(ConvertTypeOptions, ItemsWordAndFormatText)
{
    EXPECT_EQ(ItemsWord(QStringLiteral("TableSet")), QStringLiteral("tables"));
    // The type is matched by exact case: "tableset" is not taken for "TableSet" and falls to the
    // word "files", which "ExcelSet" gets too.
    EXPECT_EQ(ItemsWord(QStringLiteral("tableset")), QStringLiteral("files"));
    EXPECT_EQ(ItemsWord(QStringLiteral("MongoCollectionSet")), QStringLiteral("collections"));
    EXPECT_EQ(ItemsWord(QStringLiteral("ExcelSet")), QStringLiteral("files"));
    auto o = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable"));
    o->SourceStoreType = QStringLiteral("Url");
    EXPECT_EQ(o->FormatText(), QStringLiteral("ConvertType: ExcelToTable, SourceType: Excel, DestType: Table, SourceStoreType: Url"));
}

TEST(ConvertTypeOptions, SessionFileSectionTagAndTypes)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* text;
        const char* expected;  // convert type, or null for no options
    };
    // Section names match in any case, and both CRLF and LF line ends are read. A Load or Convert
    // section is accepted, another name is not. In "e.xln" the convert type alone is not enough:
    // the types are not derived from it here, and the result is null.
    const Case cases[] = {
        {"a.xlf", "[LOAD]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n", "ExcelToTable"},
        // "[Unload]" does not hold "[load]": the Load section is the one read.
        {"b.xlf",
         "[Unload]\nConvertType=TableToTxt\nSourceType=Table\nDestType=Txt\n[load]\nConvertType=ExcelToTable\n"
         "SourceType=Excel\nDestType=Table\n",
         "ExcelToTable"},
        {"c.xlf", "[Convert]\nConvertType=ExcelSetToTable\nSourceType=ExcelSet\nDestType=Table\n", "ExcelSetToTable"},
        {"d.xlf", "[Other]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\n", nullptr},
        {"e.xln", "[Load]\nConvertType=ExcelSetToTable\n", nullptr},  // types missing
        {"f.xlf", "", nullptr},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(dir, QLatin1String(c.name), QByteArray(c.text));
        auto o = TConvertTypeOptions::CreateFromSessionFile(path);
        // Null is a regular answer for a file without usable options, so it is checked before
        // anything is dereferenced.
        if (!c.expected) {
            EXPECT_EQ(o, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->ConvertType, QLatin1String(c.expected)) << c.name;
    }
    // A file that does not exist raises, unlike the empty "f.xlf" above, which gives null.
    EXPECT_THROW(TConvertTypeOptions::CreateFromSessionFile(dir.filePath(QStringLiteral("missing.xlf"))), Exception);
}

TEST(ConvertTypeOptions, SaveLoadSameAsCloneAndUnloadType)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xlf"));
    auto o = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable"));
    o->SourceStoreType = QStringLiteral("File");
    // Saved under "Load" and read back under "load", so the round trip also relies on section
    // names matching in any case.
    o->SaveToFile(path, QStringLiteral("Load"));
    TConvertTypeOptions back;
    back.LoadFromFile(path, QStringLiteral("load"));
    EXPECT_TRUE(back.SameAs(o.get()));
    // SameAs compares the types with their case: "excel" against "Excel" already makes another
    // session.
    back.SourceType = QStringLiteral("excel");
    EXPECT_FALSE(back.SameAs(o.get()));

    // Only the convert type is set here. The clone comes back with both types filled from it, so
    // Clone is more than a copy of the fields: "ExcelSetToTable" yields "ExcelSet" and "Table".
    TConvertTypeOptions partial;
    partial.ConvertType = QStringLiteral("ExcelSetToTable");
    auto clone = TConvertTypeOptions::Clone(partial);
    EXPECT_EQ(clone->SourceType, QStringLiteral("ExcelSet"));
    EXPECT_EQ(clone->DestType, QStringLiteral("Table"));

    // Comparing with another class of options raises EInvalidCast instead of answering false, so
    // callers must pair models of the same class.
    TConvertMiscOptions misc;
    EXPECT_THROW(o->SameAs(&misc), EInvalidCast);

    // "SelectFile" is no format in itself, so FileType decides, and csv is reported as "Txt". With
    // a real format such as "Json" in DestType, the same FileType=csv has no say.
    writeFile(dir, QStringLiteral("u.xlf"), "[Unload]\nDestType=SelectFile\nFileType=csv\n");
    EXPECT_EQ(TConvertTypeOptions::ReadUnloadFileType(dir.filePath(QStringLiteral("u.xlf"))), QStringLiteral("Txt"));
    writeFile(dir, QStringLiteral("v.xlf"), "[Unload]\nDestType=Json\nFileType=csv\n");
    EXPECT_EQ(TConvertTypeOptions::ReadUnloadFileType(dir.filePath(QStringLiteral("v.xlf"))), QStringLiteral("Json"));
}

TEST(ConvertTypeOptions, SourceStoreTypeIsFileOrUrlInAnyCase)
{
    QTemporaryDir dir;
    const struct {
        const char* text;
        const char* read;  // null: refused
    } cases[] = {
        {"File", "File"}, {"url", "Url"}, {"URL", "Url"}, {" file ", "File"}, {"", ""},
        {"Bogus", nullptr},  // once run as a file without a word
        {"Urls", nullptr},
    };
    // Accepted values are trimmed and brought to one spelling, so " file " becomes "File" and
    // "URL" becomes "Url". Empty is accepted and stays empty. The whole word must match: "Urls" is
    // refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = writeFile(dir, QStringLiteral("s.xlf"),
                                       QByteArray("[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nSourceStoreType=") +
                                           c.text + '\n');
        TConvertTypeOptions o;
        if (!c.read) {
            // The refusal must quote the value as the file has it, with its section and path.
            // ADD_FAILURE covers a load that raises nothing, which would otherwise pass without a
            // check.
            try {
                o.LoadFromFile(path, QStringLiteral("Load"));
                ADD_FAILURE() << "taken";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("SourceStoreType \"%1\" in [Load] of %2 is not File (the workbook SourceFile) "
                                                      "or Url (the workbook downloaded from SourceUrl; also empty)")
                                           .arg(QLatin1String(c.text), path));
            }
            continue;
        }
        o.LoadFromFile(path, QStringLiteral("Load"));
        EXPECT_EQ(o.SourceStoreType, QLatin1String(c.read));  // the window asks for "Url" as written
    }
}

TEST(RowsAndMiscOptions, DefaultsLimitsAndComparisons)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("m.xlf"), "[Load]\nLogFile=/tmp/run.log\n");
    TConvertMiscOptions misc;
    EXPECT_EQ(misc.ErrorsToAllow, 0);  // a model made in memory: no limit
    misc.LoadFromFile(path, QStringLiteral("Load"));
    EXPECT_EQ(misc.ErrorsToAllow, 50);  // missing from the file
    EXPECT_EQ(misc.LogFile, QStringLiteral("/tmp/run.log"));
    // The 0 has to be written to the file: were the key left out on saving, the load would put the
    // default of 50 in its place and a run without limit would get one.
    misc.ErrorsToAllow = 0;
    misc.SaveToFile(path, QStringLiteral("Load"));
    TConvertMiscOptions back;
    back.LoadFromFile(path, QStringLiteral("Load"));
    EXPECT_EQ(back.ErrorsToAllow, 0);  // 0 stays "no limit"
    EXPECT_TRUE(back.SameAs(&misc));
    // The log file is compared with its case, so two paths that differ only in case are different
    // sessions.
    back.LogFile = QStringLiteral("/tmp/RUN.log");
    EXPECT_FALSE(back.SameAs(&misc));

    TConvertRowsSelectOptions rows;
    // LimitsRows accepts the word "Part" in any case but only as the whole value. It does not
    // trim: " part" set in memory selects no part, just as "All" or an empty type.
    for (const char* type : {"Part", "PART", "part"}) {
        rows.LoadRowsType = QLatin1String(type);
        EXPECT_TRUE(rows.LimitsRows()) << type;
    }
    for (const char* type : {"All", "", "Parts", " part"}) {
        rows.LoadRowsType = QLatin1String(type);
        EXPECT_FALSE(rows.LimitsRows()) << type;
    }
    rows.LoadRowsType = QStringLiteral("Part");
    // The counts are valid for a part, 20 rows after skipping 3; otherwise loading them back would
    // raise before the comparison.
    rows.LoadRows = 20;
    rows.SkipRows = 3;
    rows.SaveToFile(path, QStringLiteral("Load"));
    TConvertRowsSelectOptions rowsBack;
    rowsBack.LoadFromFile(path, QStringLiteral("Load"));
    EXPECT_TRUE(rowsBack.SameAs(&rows));
    rowsBack.LoadRowsType = QStringLiteral("PART");  // runs alike, but is not the same session
    EXPECT_FALSE(rowsBack.SameAs(&rows));
}

TEST(RowsAndMiscOptions, APartOfTheRowsNeedsCountsThatSelectRows)
{
    QTemporaryDir dir;
    struct Case {
        const char* trap;
        const char* keys;
        const char* error;  // nullptr: loads
    };
    // The message repeats the count and the type as the file spells them, hence "LoadRowsType is
    // part" in the second case; %1 becomes the path. LoadRows must be at least 1 while SkipRows
    // may be 0 or missing. The upper limit is the largest 32-bit int, so 2147483648 is refused for
    // being one too many. The counts are checked only for a part: with "All" or an empty type even
    // SkipRows=x loads.
    const Case cases[] = {
        {"a negative count would load nothing after a replace emptied the table", "LoadRowsType=Part\nLoadRows=-3\n",
         "LoadRows \"-3\" in [Load] of %1 is not a whole number from 1 to 2147483647 (LoadRowsType is Part)"},
        {"zero rows", "LoadRowsType=part\nLoadRows=0\n",
         "LoadRows \"0\" in [Load] of %1 is not a whole number from 1 to 2147483647 (LoadRowsType is part)"},
        {"no count at all", "LoadRowsType=Part\n",
         "LoadRows \"\" in [Load] of %1 is not a whole number from 1 to 2147483647 (LoadRowsType is Part)"},
        {"a count that is no number", "LoadRowsType=Part\nLoadRows=ten\n",
         "LoadRows \"ten\" in [Load] of %1 is not a whole number from 1 to 2147483647 (LoadRowsType is Part)"},
        {"negative skip", "LoadRowsType=Part\nLoadRows=5\nSkipRows=-1\n",
         "SkipRows \"-1\" in [Load] of %1 is not a whole number from 0 to 2147483647 (LoadRowsType is Part)"},
        {"a part from the first row", "LoadRowsType=Part\nLoadRows=5\n", nullptr},
        {"all rows ignore the counts", "LoadRowsType=All\nLoadRows=-3\nSkipRows=x\n", nullptr},
        {"empty is all rows", "LoadRowsType=\nLoadRows=-3\n", nullptr},
        {"a count past the largest", "LoadRowsType=Part\nLoadRows=2147483648\n",
         "LoadRows \"2147483648\" in [Load] of %1 is not a whole number from 1 to 2147483647 (LoadRowsType is Part)"},
        {"a type of no meaning once loaded every row", "LoadRowsType=Parts\nLoadRows=3\nSkipRows=5\n",
         "LoadRowsType \"Parts\" in [Load] of %1 is not Part (some rows) or All (every row; also empty)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString path = writeFile(dir, QStringLiteral("r.xlf"), QByteArray("[Load]\n") + c.keys);
        TConvertRowsSelectOptions rows;
        // Stays empty when the load raises nothing, so the one comparison below covers both the
        // refused and the accepted cases.
        QString message;
        try {
            rows.LoadFromFile(path, QStringLiteral("Load"));
        } catch (const Exception& e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.error ? QString::fromLatin1(c.error).arg(path) : QString());
        if (!c.error) {
            // What the load accepts must also pass the check made at the start of a run.
            EXPECT_EQ(rows.SelectionProblem(), QString());
        }
    }
    // A model set in memory is checked when the run starts.
    TConvertRowsSelectOptions rows;
    // One model goes through both problems in turn. LoadRows is set to 1 before SkipRows becomes
    // negative, so that the second message can only come from the skip. These texts name the value
    // alone, as there is no file or section to point to.
    rows.LoadRowsType = QStringLiteral("Part");
    rows.LoadRows = 0;
    EXPECT_EQ(rows.SelectionProblem(), QStringLiteral("Load rows (0) must be 1 or more"));
    rows.LoadRows = 1;
    rows.SkipRows = -2;
    EXPECT_EQ(rows.SelectionProblem(), QStringLiteral("Skip rows (-2) must be 0 or more"));
}
