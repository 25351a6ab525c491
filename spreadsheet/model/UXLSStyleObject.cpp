/*
 * Turns number format ids into format texts and keeps a workbook's number formats in a map by id.
 * Two fixed tables hold the built-in and the BIFF4 texts, while the currency and accounting ids
 * are composed from the locale's settings. Building or clearing a TSmlNumberFormats fills ids 0-49
 * from these sources; a file's formats then overwrite them or are added above them. Find only
 * looks an id up, while Items also creates an empty format for a missing one.
 */
#include "spreadsheet/model/UXLSStyleObject.h"

namespace {

const char* const kBuiltinFormats[XLS_BUILTIN_NUMFMT_COUNT] = {
    "",                             // 0
    "0",                            // 1
    "0.00",                         // 2
    "#,##0",                        // 3
    "#,##0.00",                     // 4
    "", "", "", "",                 // 5-8: the locale's currency (currencyFormat)
    "0%",                           // 9
    "0.00%",                        // 10
    "0.00E+00",                     // 11
    "# ?/?",                        // 12
    "# ??" "/??",                   // 13
    "m/d/yy",                       // 14
    "d-mmm-y",                      // 15
    "d-mmm",                        // 16
    "mmm-yy",                       // 17
    "h:mm AM/PM",                   // 18
    "h:mm:ss AM/PM",                // 19
    "h:mm",                         // 20
    "h:mm:SS",                      // 21
    "m/d/yy h:mm",                  // 22
    "", "", "", "", "", "", "", "", "", "", "", "", "", "",  // 23-36
    "#,##0_);(#,##0)",              // 37
    "#,##0_);[Red](#,##0)",         // 38
    "#,##0.00_);(#,##0.00)",        // 39
    "#,##0.00_);[Red](#,##0.00)",   // 40
    "", "", "", "",                 // 41-44: the locale's accounting formats (currencyFormat)
    "mm:ss",                        // 45
    "[h]:mm:ss",                    // 46
    "mm:ss.0",                      // 47
    "##0.0E+0",                     // 48
    "@",                            // 49
};

// Indexed by the position in the BIFF4 table, which is not the built-in id: "0%" is 13 here and 9
// above.
const char* const kBIFF4Formats[XLS_BIFF4_NUMFMT_COUNT] = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "#,##0\\ _$;\\-#,##0\\ _$",
    "#,##0\\ _$;[Red]\\-#,##0\\ _$",
    "#,##0.00\\ _$;\\-#,##0.00\\ _$",
    "#,##0.00\\ _$;[Red]\\-#,##0.00\\ _$",
    "#,##0\\ \"kr\";\\-#,##0\\ \"kr\"",
    "#,##0\\ \"kr\";[Red]\\-#,##0\\ \"kr\"",
    "#,##0.00\\ \"kr\";\\-#,##0.00\\ \"kr\"",
    "#,##0.00\\ \"kr\";[Red]\\-#,##0.00\\ \"kr\"",
    "0%",
    "0.00%",
    "0.00E+00",
    "#\" \"?/?",
    "#\" \"??" "/??",
    "yyyy/mm/dd",
    "dd/mmm/yy",
    "dd/mmm",
    "mmm/yy",
    "h:mm\\ AM/PM",
    "h:mm:ss\\ AM/PM",
    "hh:mm",
    "hh:mm:ss",
    "yyyy/mm/dd\\ hh:mm",
    "##0.0E+0",
    "mm:ss",
    "@",
    "_-* #,##0\\ \"$\"_-;\\-* #,##0\\ \"$\"_-;_-* \"-\"\\ \"$\"_-;_-@_-",
    "_-* #,##0\\ _$_-;\\-* #,##0\\ _$_-;_-* \"-\"\\ _$_-;_-@_-",
    "_-* #,##0.00\\ \"kr\"_-;\\-* #,##0.00\\ \"kr\"_-;_-* \"-\"??\\ \"kr\"_-;_-@_-",
    "_-* #,##0.00\\ _$_-;\\-* #,##0.00\\ _$_-;_-* \"-\"??\\ _$_-;_-@_-",
};

}  // namespace

namespace {

// The currency (5-8) and accounting (41-44) formats the spreadsheet application makes from the
// locale's currency: the symbol quoted before or after the amount, a negative amount in
// brackets (the amount padded by the width of ")") or after a minus (the padding "_-").
QString currencyFormat(int id, const LocaleSettings& locale)
{
    // The quotes make the symbol literal text, so the letters of a symbol like kr are not read as
    // format codes.
    const QString symbol = u'"' + locale.currencySymbol + u'"';
    const QString blank = locale.currencySpace ? QStringLiteral(" ") : QString();
    const bool cents = id == 7 || id == 8 || id == 43 || id == 44;
    const QString amount = cents ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0");
    const bool brackets = locale.currencyNegativeInBrackets;
    if (id >= 5 && id <= 8) {
        const QString money = locale.currencyAfter ? amount + blank + symbol : symbol + blank + amount;
        const QString red = id == 6 || id == 8 ? QStringLiteral("[Red]") : QString();
        // With kr after the amount, a space and no brackets, id 8 gives #,##0.00
        // "kr";[Red]\-#,##0.00 "kr". In the bracket form the positive part ends in _) so that its
        // digits line up with those of a bracketed negative.
        return brackets ? money + QStringLiteral("_);") + red + QStringLiteral("\\(") + money + QStringLiteral("\\)")
                        : money + u';' + red + QStringLiteral("\\-") + money;
    }
    // 41 and 43 without the symbol, 42 and 44 with it; the zero shows "-" (and room for the
    // cents), a text its own text between the same paddings.
    const bool withSymbol = id == 42 || id == 44;
    const QString open = brackets ? QStringLiteral("_(") : QStringLiteral("_-");
    const QString close = brackets ? QStringLiteral("_)") : QStringLiteral("_-");
    const QString dash = cents ? QStringLiteral("\"-\"??") : QStringLiteral("\"-\"");
    const QString before = withSymbol && !locale.currencyAfter ? symbol + blank : QString();
    const QString after = withSymbol && locale.currencyAfter ? blank + symbol : QString();
    // The bracketed negative ends in a real bracket instead of the _) padding, and the minus form
    // starts with the minus instead of the _- padding, so the amounts stay aligned. Id 41 with
    // brackets gives _(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_).
    const QString negative = brackets ? open + before + QStringLiteral("* \\(") + amount + after + QStringLiteral("\\)")
                                      : QStringLiteral("\\-") + before + QStringLiteral("* ") + amount + after + close;
    return open + before + QStringLiteral("* ") + amount + after + close + u';' + negative + u';' +  //
           open + before + QStringLiteral("* ") + dash + after + close + u';' + open + QStringLiteral("@") + close;
}

}  // namespace

QString XLSBuiltinNumberFormat(int id, const LocaleSettings& locale)
{
    if (id < 0 || id >= XLS_BUILTIN_NUMFMT_COUNT)
        return QString();
    if ((id >= 5 && id <= 8) || (id >= 41 && id <= 44))
        return currencyFormat(id, locale);
    return QString::fromLatin1(kBuiltinFormats[id]);
}

QString XLSBIFF4NumberFormat(int number)
{
    if (number < 0 || number >= XLS_BIFF4_NUMFMT_COUNT)
        return QString();
    return QString::fromLatin1(kBIFF4Formats[number]);
}

void TSmlNumberFormat::CalcHash()
{
    SetHash(XLSCrc32Text(m_text));
}

// Compares what CalcHash hashes, the text alone, so equal formats have equal hashes and two ids
// with the same text are equal. A null or an object of another kind fails the cast and gives
// false.
bool TSmlNumberFormat::Equal(TXLSStyleObject* other)
{
    auto* o = dynamic_cast<TSmlNumberFormat*>(other);
    return o && o->m_text == m_text;
}

QString TSmlNumberFormat::DebugText() const
{
    // The text is inserted last, so a percent sign in it, as in "0%", is not taken for a
    // placeholder.
    return QStringLiteral("NumFmt %1: \"%2\"").arg(Index).arg(m_text);
}

TSmlNumberFormat* TSmlNumberFormats::create(int id, const QString& text, bool fixed)
{
    auto fmt = std::make_unique<TSmlNumberFormat>();
    fmt->Index = id;
    fmt->Owner = this;
    fmt->Fixed = fixed;
    fmt->SetFormatText(text);
    TSmlNumberFormat* p = fmt.get();
    // An existing item with this id is destroyed here and pointers to it dangle, which is why
    // AddFormat changes a format it finds in place.
    m_items[id] = std::move(fmt);
    return p;
}

void TSmlNumberFormats::Clear()
{
    m_items.clear();
    SetDefault();
}

void TSmlNumberFormats::SetDefault()
{
    // The locale is read once per call and the texts are stored, so a later change of locale shows
    // only after another Clear or SetDefault.
    const LocaleSettings& locale = LocaleSettings::current();
    for (int id = 0; id < XLS_BUILTIN_NUMFMT_COUNT; ++id)
        create(id, XLSBuiltinNumberFormat(id, locale), true);
}

TSmlNumberFormat* TSmlNumberFormats::AddFormat(const QString& text, int id)
{
    if (id < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(id));
    if (id < XLS_BUILTIN_NUMFMT_COUNT) {
        // The item exists already, because the constructor fills ids 0-49. It keeps its Fixed
        // flag, and Replaced records that the text is no longer the built-in one.
        TSmlNumberFormat* fmt = Items(id);
        fmt->SetFormatText(text);
        fmt->Replaced = true;
        return fmt;
    }
    if (TSmlNumberFormat* fmt = Find(id)) {
        fmt->SetFormatText(text);
        return fmt;
    }
    return create(id, text, false);
}

TSmlNumberFormat* TSmlNumberFormats::Find(int id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.get();
}

TSmlNumberFormat* TSmlNumberFormats::Items(int id)
{
    if (TSmlNumberFormat* fmt = Find(id))
        return fmt;
    if (id < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(id));
    return create(id, QString(), false);
}
