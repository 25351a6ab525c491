/*
 * Checks the style tables of a workbook, which one TSmlDataStyleSheet holds together: number
 * formats, fonts, fills, borders, XFs, named cell styles and DXFs. A new sheet already has its
 * default items, so the tests use item 0 of a table without adding it. An XF points at items of
 * the other tables, and XFEditor counts uses on the XF and on the items behind it together. Clear
 * drops what was added and brings the defaults back.
 */
#include "spreadsheet/model/USmlStyleSheet.h"

#include "platform/LocaleSettings.h"

#include <gtest/gtest.h>

TEST(SmlStyleSheet, DefaultsAfterClear)
{
    TSmlDataStyleSheet ss;
    // Additions to three tables, so that the checks below show Clear removing them and not merely
    // an untouched sheet.
    ss.NumFmts.AddFormat(QStringLiteral("0.000"), 170);
    ss.Fonts.Add()->SetName(QStringLiteral("Arial"));
    ss.XFs.AddXF();
    ss.Clear();

    EXPECT_EQ(ss.NumFmts.Count(), 50);
    EXPECT_EQ(ss.NumFmts.Find(170), nullptr);
    ASSERT_EQ(ss.XFs.Count(), 1);
    ASSERT_EQ(ss.StyleXFs.Count(), 1);
    TSmlXF* xf = ss.XFs[0];
    EXPECT_TRUE(xf->Fixed);
    EXPECT_EQ(xf->Border, ss.Borders[0]);
    EXPECT_EQ(xf->Fill, ss.Fills[0]);
    EXPECT_EQ(xf->Font, ss.Fonts[0]);
    EXPECT_EQ(xf->NumFmt, ss.NumFmts.Find(0));
    // The default cell XF has no parent, although a style XF exists that could serve as one.
    EXPECT_EQ(xf->Parent(), nullptr);
    EXPECT_EQ(xf->Protection(), 0x01);
    EXPECT_EQ(xf->Alignment.VertAlignment, cvaBottom);

    ASSERT_EQ(ss.Fonts.Count(), 1);
    EXPECT_EQ(ss.Fonts[0]->Name(), QStringLiteral("Calibri"));
    EXPECT_EQ(ss.Fonts[0]->Size(), 11);
    EXPECT_EQ(ss.Fonts[0]->Color().Type, sctTheme);
    EXPECT_EQ(ss.Fonts[0]->Color().Index, cscDk1);
    ASSERT_EQ(ss.Fills.Count(), 2);
    EXPECT_EQ(ss.Fills[0]->Pattern(), efpNone);
    EXPECT_EQ(ss.Fills[1]->Pattern(), efpGray125);
    EXPECT_EQ(ss.Borders.Count(), 1);
    ASSERT_EQ(ss.CellStyles.Count(), 1);
    EXPECT_EQ(ss.CellStyles[0]->Name, QStringLiteral("Normal"));
    EXPECT_EQ(ss.DXFs.Count(), 0);
    EXPECT_EQ(ss.TableStyles.Count(), 0);
    EXPECT_EQ(ss.Fills.CountFixed(), 2);
}

TEST(SmlStyleSheet, BuiltinFormats)
{
    // In force before the sheet is built, because the currency texts expected below, such as those
    // of ids 5, 8 and 44, are the US ones.
    ScopedLocaleSettings locale(LocaleSettings::enUS());
    TSmlDataStyleSheet ss;
    struct Case {
        int id;
        const char* text;
    } cases[] = {
        {0, ""},        {1, "0"},          {2, "0.00"},
        {5, "\"$\"#,##0_);\\(\"$\"#,##0\\)"},  {8, "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
        {12, "# ?/?"},  {13, "# ??" "/??"}, {14, "m/d/yy"},       {15, "d-mmm-y"},  {17, "mmm-yy"},
        {21, "h:mm:SS"}, {22, "m/d/yy h:mm"}, {23, ""},            {36, ""},         {37, "#,##0_);(#,##0)"},
        {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
        {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
        {46, "[h]:mm:ss"},     {47, "mm:ss.0"},  {48, "##0.0E+0"},
        {49, "@"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(ss.NumFmts.Find(c.id), nullptr) << c.id;
        EXPECT_EQ(ss.NumFmts.Find(c.id)->FormatText(), QString::fromLatin1(c.text)) << c.id;
        EXPECT_EQ(ss.NumFmts.Find(c.id)->Index, c.id);
        EXPECT_TRUE(ss.NumFmts.Find(c.id)->Fixed);
    }
    // The BIFF4 formats have a numbering of their own: 16 is a fraction here, and 9 is a kr format
    // even under US settings.
    EXPECT_EQ(XLSBIFF4NumberFormat(16), QStringLiteral("#\" \"?/?"));
    EXPECT_EQ(XLSBIFF4NumberFormat(9), QStringLiteral("#,##0\\ \"kr\";\\-#,##0\\ \"kr\""));
}

TEST(SmlStyleSheet, AddFormatReplacesAndStaysSparse)
{
    TSmlDataStyleSheet ss;
    // Id 2 is built in, so its item is overwritten and marked as replaced, and the count stays at
    // 50.
    TSmlNumberFormat* f2 = ss.NumFmts.AddFormat(QStringLiteral("0.0"), 2);
    EXPECT_EQ(f2->FormatText(), QStringLiteral("0.0"));
    EXPECT_TRUE(f2->Replaced);
    EXPECT_EQ(ss.NumFmts.Count(), 50);

    TSmlNumberFormat* f164 = ss.NumFmts.AddFormat(QStringLiteral("yyyy-mm-dd"), 164);
    EXPECT_EQ(f164->Index, 164);
    // The subscript is the format's id, not its position: the table has only 51 items at this
    // point.
    EXPECT_EQ(ss.NumFmts[164]->FormatText(), QStringLiteral("yyyy-mm-dd"));
    ss.NumFmts.AddFormat(QStringLiteral("0.000"), 300);
    EXPECT_EQ(ss.NumFmts.Count(), 52);  // no filler items
    // One past the highest id, so it bounds a walk over ids, while Count() gives the number of
    // items: 301 against 52.
    EXPECT_EQ(ss.NumFmts.IdBound(), 301);

    // An XF naming a format no file defined shows as General.
    TSmlXF* xf = ss.XFs.AddXF();
    // Items() gives a usable item for an undefined id, where Find() gives null. The item keeps the
    // id asked for, so the XF still reports 57 and not 0.
    xf->NumFmt = ss.NumFmts.Items(57);
    EXPECT_TRUE(xf->NumFmt->FormatText().isEmpty());
    EXPECT_EQ(xf->NumFmtId(), 57);
    EXPECT_EQ(ss.NumFmtOfXF(xf->Index)->Index, 57);
    EXPECT_EQ(ss.NumFmtOfXF(999)->Index, 0);  // missing XF: General
    xf->NumFmt = ss.NumFmts[23];
    EXPECT_TRUE(xf->NumFmt->FormatText().isEmpty());
}

TEST(SmlStyleSheet, XFParentHashAndUseCounts)
{
    TSmlDataStyleSheet ss;
    TSmlXF* a = ss.XFs.AddXF();
    // Making an XF its own parent raises no error and leaves it without a parent.
    a->SetParent(a);
    EXPECT_EQ(a->Parent(), nullptr);
    a->SetParent(ss.StyleXFs[0]);
    EXPECT_EQ(a->Parent(), ss.StyleXFs[0]);

    TSmlXF* b = ss.XFs.AddXF();
    b->SetParent(ss.StyleXFs[0]);
    EXPECT_TRUE(a->Equal(b));
    // XFs with equal content must hash alike, or a look-up by hash would miss one of them. Index
    // and identity play no part in Equal, but protection does, as the next change shows.
    EXPECT_EQ(a->GetHash(), b->GetHash());
    b->SetProtection(0x03);
    EXPECT_FALSE(a->Equal(b));

    ss.XFEditor.UseXF(a->Index);
    ss.XFEditor.UseXF(a->Index);
    ss.XFEditor.UseXF(12345);  // outside the list: counts nothing, no failure
    EXPECT_EQ(a->UseCount, 2);
    // Two uses of a give two uses of its font. The default XF and b point at the same font and add
    // nothing, so only UseXF counts, not the pointer itself.
    EXPECT_EQ(ss.Fonts[0]->UseCount, 2);
    ss.XFEditor.ReleaseXF(a);
    EXPECT_EQ(a->UseCount, 1);
    // ReleaseXF also reaches the items behind the XF: number format 0 goes from 2 to 1 along with
    // a.
    EXPECT_EQ(ss.NumFmts[0]->UseCount, 1);
}

TEST(SmlStyleSheet, FontsEqualIgnoringNameCase)
{
    TSmlDataStyleSheet ss;
    TSmlFont* f = ss.Fonts.Add();
    f->Assign(*ss.Fonts[0]);
    f->SetName(QStringLiteral("CALIBRI"));
    EXPECT_TRUE(f->Equal(ss.Fonts[0]));
    // f is in the table too and equals itself, but the earlier match is the one returned.
    EXPECT_EQ(ss.Fonts.FindEqual(f), ss.Fonts[0]);
    f->SetStyle(xfsBold);
    EXPECT_FALSE(f->Equal(ss.Fonts[0]));
    TSmlFont probe;
    probe.SetName(QStringLiteral("Nothing"));
    EXPECT_THROW(ss.XFEditor.FindFont(&probe), EXLSError);
    try {
        // Called a second time because EXPECT_THROW checks only the type and gives no access to
        // the message.
        ss.XFEditor.FindFont(&probe);
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can not find font"));
    }
}

TEST(SmlStyleSheet, PaletteStepAndDXFs)
{
    TSmlDataStyleSheet ss;
    TSmlFont* f = ss.Fonts.Add();
    TSmlColor c;
    c.SetIndexed(10, ss.Palette);
    f->SetColor(c);
    // The entry changes after the font took its colour, so ResolveIndexedColors has to run to
    // carry the new value into the font.
    ss.Palette.SetEntry(10, 0x00FF00);
    ss.ResolveIndexedColors();
    EXPECT_EQ(f->Color().Value, 0x00FF00u);
    ss.Clear();
    EXPECT_EQ(ss.Palette.Entry(10), 0x0000FFu);

    TSmlDXF* dxf = ss.DXFs.Add();
    dxf->AddFont();
    // A DXF takes one font at most. Equal throws for DXFs, even when one is compared with itself.
    EXPECT_THROW(dxf->AddFont(), EXLSError);
    EXPECT_THROW(dxf->Equal(dxf), EXLSError);
}

// Named cell styles are found by name without regard to case, the first of a name winning, as
// many as a bloated workbook holds; a style added past FindOrAdd, or a cleared list, is seen.
TEST(SmlStyleSheet, CellStylesByName)
{
    TSmlDataStyleSheet ss;
    TSmlCellStyles& styles = ss.CellStyles;
    // Finds the default style Normal and adds nothing, which the count of 5002 below relies on:
    // Normal, the umlaut style and 5000 more. Style i therefore sits at index i + 2.
    EXPECT_EQ(styles.FindOrAdd(QStringLiteral("NORMAL")), styles[0]);
    TSmlCellStyle* umlaut = styles.FindOrAdd(QStringLiteral("Ärger 1"));
    EXPECT_EQ(styles.FindOrAdd(QStringLiteral("ärger 1")), umlaut);
    EXPECT_EQ(styles.FindByName(QStringLiteral("äRGER 1")), umlaut);
    for (int i = 0; i < 5000; ++i)
        styles.FindOrAdd(QStringLiteral("Style %1").arg(i));
    ASSERT_EQ(styles.Count(), 5002);
    for (int i = 0; i < 5000; i += 499)
        EXPECT_EQ(styles.FindByName(QStringLiteral("style %1").arg(i)), styles[i + 2]) << i;
    EXPECT_EQ(styles.FindByName(QStringLiteral("Style 5000")), nullptr);
    TSmlCellStyle* added = styles.Add();
    // The name is set on the item after Add has returned, so the look-up cannot rely on names
    // recorded at the time of adding.
    added->Name = QStringLiteral("Added");
    EXPECT_EQ(styles.FindByName(QStringLiteral("added")), added);
    ss.Clear();
    // A name index that outlived Clear would still answer with a style no longer in the list.
    EXPECT_EQ(styles.FindByName(QStringLiteral("Style 1")), nullptr);
    EXPECT_EQ(styles.FindByName(QStringLiteral("normal")), styles[0]);
}
