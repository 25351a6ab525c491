/*
 * Splits a convert type into its source and destination type, keeps them in a section of a session
 * file, and answers which kind of conversion they describe. CreateFromSessionFile first finds the
 * section with OptionSectionOf, then loads the keys from it. CreateFromConvertType and Clone need
 * no file and use splitConvertType instead. The search for "To" and for "Set" regards case.
 */
#include "engine/options/UConvertTypeOptions.h"

#include "foundation/UFileUtil.h"
#include "foundation/UMyIniFile.h"

namespace {

const QString kConvertType = QStringLiteral("ConvertType");
const QString kSourceType = QStringLiteral("SourceType");
const QString kDestType = QStringLiteral("DestType");
const QString kSourceStoreType = QStringLiteral("SourceStoreType");

// The first "To" decides: in "ExcelSetToTable" it is at 8, so left(8) gives "ExcelSet" and mid(10)
// gives "Table". A source type that itself held "To" would be cut there.
void splitConvertType(const QString& convertType, QString& sourceType, QString& destType)
{
    const qsizetype at = convertType.indexOf(QStringLiteral("To"));
    if (at < 0) {
        sourceType.clear();
        destType.clear();
        return;
    }
    sourceType = convertType.left(at);
    destType = convertType.mid(at + 2);
}

}  // namespace

// Checks nothing: a text without "To" still gives an object, with both types empty, where
// CreateFromSessionFile would give null.
std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromConvertType(const QString& convertType)
{
    auto options = std::make_unique<TConvertTypeOptions>();
    options->ConvertType = convertType;
    splitConvertType(convertType, options->SourceType, options->DestType);
    return options;
}

QString TConvertTypeOptions::OptionSectionOf(const QString& fileName)
{
    const QString text = LoadTextFile(fileName).toLower();
    // The order of this table decides, not the order in the file: with [Export] above [Load] the
    // result is "Load". The opening bracket belongs to each tag, since "load]" alone would also be
    // found in "[unload]".
    static const std::pair<const char*, const char*> tags[] = {
        {"[load]", "Load"}, {"[unload]", "Unload"}, {"[import]", "Import"}, {"[export]", "Export"}, {"[convert]", "Convert"}};
    for (const auto& [tag, name] : tags) {
        if (text.contains(QLatin1String(tag)))
            return QLatin1String(name);
    }
    return QString();
}

std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::CreateFromSessionFile(const QString& fileName)
{
    const QString section = OptionSectionOf(fileName);
    if (section.isEmpty())
        return nullptr;
    auto options = std::make_unique<TConvertTypeOptions>();
    options->LoadFromFile(fileName, section);
    // LoadFromFile reads the two types from their own keys and does not derive them from
    // ConvertType, so a section holding ConvertType alone ends here with null. An exception from
    // the load, such as for an unknown SourceStoreType, passes through to the caller.
    if (options->SourceType.isEmpty() || options->DestType.isEmpty())
        return nullptr;
    return options;
}

// Copies the four settings only. The origin set by SetOrigin stays behind, so the copy's key
// messages name no file.
std::unique_ptr<TConvertTypeOptions> TConvertTypeOptions::Clone(const TConvertTypeOptions& options)
{
    auto copy = std::make_unique<TConvertTypeOptions>();
    copy->ConvertType = options.ConvertType;
    copy->SourceType = options.SourceType;
    copy->DestType = options.DestType;
    copy->SourceStoreType = options.SourceStoreType;
    // One empty type is enough to derive both again, so the filled one is overwritten too; without
    // "To" in ConvertType both end up empty.
    if (copy->SourceType.isEmpty() || copy->DestType.isEmpty())
        splitConvertType(copy->ConvertType, copy->SourceType, copy->DestType);
    return copy;
}

QString TConvertTypeOptions::ReadUnloadFileType(const QString& fileName)
{
    TMyIniFile ini(AbsoluteFileName(fileName));
    const QString section = QStringLiteral("Unload");
    QString type = ini.ReadString(section, kDestType, QString());
    if (type.isEmpty() || type == QLatin1String("SelectFile"))
        type = ini.ReadString(section, QStringLiteral("FileType"), QString());
    // Applies to the text of either key: DestType "SelectFile" with FileType "csv" gives "Txt".
    // Other texts keep their spelling, and with both keys missing the result is empty.
    if (type.toUpper() == QLatin1String("CSV"))
        type = QStringLiteral("Txt");
    return type;
}

void TConvertTypeOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteString(section, kConvertType, ConvertType);
    ini.WriteString(section, kSourceType, SourceType);
    ini.WriteString(section, kDestType, DestType);
    ini.WriteString(section, kSourceStoreType, SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TMyIniFile ini(AbsoluteFileName(fileName));
    ConvertType = ini.ReadString(section, kConvertType, QString());
    SourceType = ini.ReadString(section, kSourceType, QString());
    DestType = ini.ReadString(section, kDestType, QString());
    // "File" or "Url" in any case, kept in that spelling; empty or missing: none. Anything else
    // would be run as a file without a word: a typo must not decide where the workbook comes from.
    const QString store = ini.ReadString(section, kSourceStoreType, QString()).trimmed();
    // Cleared first, so that a value still empty after the loop shows that no known word matched.
    // " url " is trimmed, matches "Url" and is kept as "Url"; "Link" matches neither and raises.
    SourceStoreType.clear();
    for (const QLatin1String known : {QLatin1String("File"), QLatin1String("Url")})
        if (store.compare(known, Qt::CaseInsensitive) == 0)
            SourceStoreType = known;
    if (!store.isEmpty() && SourceStoreType.isEmpty())
        throw Exception(QStringLiteral("SourceStoreType \"%1\" in %2 is not File (the workbook SourceFile) or Url (the "
                                       "workbook downloaded from SourceUrl; also empty)")
                            .arg(store, KeyPlace(fileName, section)));
}

bool TConvertTypeOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TConvertTypeOptions>(other);
    return ConvertType == o->ConvertType && SourceType == o->SourceType && DestType == o->DestType &&
           SourceStoreType == o->SourceStoreType;
}

// The three tests don't cover every pair: a single source with a set as destination, such as
// "ExcelToTableSet", is false in all of them.
bool TConvertTypeOptions::Is1To1() const
{
    return !IsSetType(SourceType) && !IsSetType(DestType);
}

bool TConvertTypeOptions::IsNTo1() const
{
    return IsSetType(SourceType) && !IsSetType(DestType);
}

bool TConvertTypeOptions::IsNToN() const
{
    return IsSetType(SourceType) && IsSetType(DestType);
}

QString TConvertTypeOptions::FormatText() const
{
    // The four texts go in with one arg call, so a "%1" inside a value is not taken for a
    // placeholder.
    return QStringLiteral("ConvertType: %1, SourceType: %2, DestType: %3, SourceStoreType: %4")
        .arg(ConvertType, SourceType, DestType, SourceStoreType);
}
