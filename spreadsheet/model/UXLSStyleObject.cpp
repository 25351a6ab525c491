#include "spreadsheet/model/UXLSStyleObject.h"

namespace {

const char* const kBuiltinFormats[XLS_BUILTIN_NUMFMT_COUNT] = {
    "",                             // 0
    "0",                            // 1
    "0.00",                         // 2
    "#,##0",                        // 3
    "#,##0.00",                     // 4
    "", "", "", "",                 // 5-8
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
    "", "", "", "",                 // 41-44
    "mm:ss",                        // 45
    "[h]:mm:ss",                    // 46
    "mm:ss.0",                      // 47
    "##0.0E+0",                     // 48
    "@",                            // 49
};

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

QString XLSBuiltinNumberFormat(int id)
{
    if (id < 0 || id >= XLS_BUILTIN_NUMFMT_COUNT)
        return QString();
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

bool TSmlNumberFormat::Equal(TXLSStyleObject* other)
{
    auto* o = dynamic_cast<TSmlNumberFormat*>(other);
    return o && o->m_text == m_text;
}

QString TSmlNumberFormat::DebugText() const
{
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
    for (int id = 0; id < XLS_BUILTIN_NUMFMT_COUNT; ++id)
        create(id, XLSBuiltinNumberFormat(id), true);
}

TSmlNumberFormat* TSmlNumberFormats::AddFormat(const QString& text, int id)
{
    if (id < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(id));
    if (id < XLS_BUILTIN_NUMFMT_COUNT) {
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
