#pragma once
// The first model of every session: the kind of conversion. The convert type joins the source
// type, "To" and the destination type ("ExcelToTable", "ExcelSetToTable"); a type holding
// "Set" names a set of items of the type before "Set".
#include "engine/options/UDataConvertModel.h"

#include <memory>

class TConvertTypeOptions : public TDataConvertModel {
    MORVANE_OBJECT(TConvertTypeOptions)
public:
    TConvertTypeOptions() = default;

    // ConvertType as given; SourceType the text before the first "To", DestType the text after
    // it (both empty when there is no "To"); SourceStoreType empty.
    static std::unique_ptr<TConvertTypeOptions> CreateFromConvertType(const QString& convertType);
    // The convert type stored in a session file: the section is the first of "[load]",
    // "[unload]", "[import]", "[export]", "[convert]" found anywhere in the lower-cased text;
    // null when none is found or when SourceType or DestType is empty. EFOpenError when the
    // file cannot be read.
    static std::unique_ptr<TConvertTypeOptions> CreateFromSessionFile(const QString& fileName);
    // The section that CreateFromSessionFile reads ("Load", ...); empty when the file has none.
    static QString OptionSectionOf(const QString& fileName);
    // A copy; an empty SourceType or DestType is derived again from ConvertType.
    static std::unique_ptr<TConvertTypeOptions> Clone(const TConvertTypeOptions& options);
    // "DestType" of the section "Unload", or its "FileType" when that is empty or exactly
    // "SelectFile"; "CSV" in any case gives "Txt".
    static QString ReadUnloadFileType(const QString& fileName);

    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;

    bool Is1To1() const;
    bool IsNTo1() const;
    bool IsNToN() const;
    // "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s".
    QString FormatText() const;

    QString ConvertType;
    QString SourceType;
    QString DestType;
    // "File" or "Url" for a one-workbook session made in the window; empty otherwise. A session
    // file's value is read in any case and kept as "File" or "Url"; any other text raises
    // "SourceStoreType "<text>" in [Load] of a.xlf is not File ... or Url ..." when it is loaded.
    QString SourceStoreType;
};
