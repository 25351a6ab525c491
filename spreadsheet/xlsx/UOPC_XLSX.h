#pragma once
// The package layer of an .xlsx file: content types, the relationship tree built from the
// relationship parts, and part lookup by relationship type or id.
#include "spreadsheet/xlsx/UXLSZipArchive.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class TOPC_XLSX;

// Relationship types (last path segment; both the transitional and the strict namespaces
// are recognised).
namespace opcrel {
inline constexpr const char* OfficeDocument = "officeDocument";
inline constexpr const char* Worksheet = "worksheet";
inline constexpr const char* Chartsheet = "chartsheet";
inline constexpr const char* Dialogsheet = "dialogsheet";
inline constexpr const char* Styles = "styles";
inline constexpr const char* SharedStrings = "sharedStrings";
inline constexpr const char* Connections = "connections";
inline constexpr const char* Comments = "comments";
inline constexpr const char* Drawing = "drawing";
inline constexpr const char* VmlDrawing = "vmlDrawing";
inline constexpr const char* Table = "table";
inline constexpr const char* PivotTable = "pivotTable";
inline constexpr const char* PivotCacheDefinition = "pivotCacheDefinition";
inline constexpr const char* PivotCacheRecords = "pivotCacheRecords";
inline constexpr const char* ExternalLink = "externalLink";
inline constexpr const char* Image = "image";
inline constexpr const char* CalcChain = "calcChain";
}  // namespace opcrel

// The full relationship-type URI of the transitional namespace for a type name.
QString OpcRelType(const char* type);
// Whether a relationship-type URI is the named type (transitional or strict namespace).
bool OpcRelTypeIs(const QString& relType, const char* type);

class TOPCItem {
public:
    TOPCItem* Parent = nullptr;
    int Index = -1;
    QString Id;
    QString RelType;
    QString Folder, FileName;   // the target as written, split at its last "/"
    int TargetMode = 1;         // 1 internal, 0 external
    QString Text;
    // The reader took the part: the workbook model holds what it says. A part only looked
    // into (checked to exist, or parsed and dropped) is not handled, and is kept as it is.
    bool Handled = false;
    QString Path;               // the resolved part name in the archive (internal targets)
    // Set by CollectUnhandled: where the part's bytes lie (null for an external target, or a
    // part the archive lacks), and its content type.
    std::shared_ptr<const TXLSZipEntryData> Data;
    QString ContentType;

    int ChildCount() const { return int(FChildren.size()); }
    TOPCItem* GetItems(int index) const { return FChildren[size_t(index)].get(); }
    QString GetId() const { return Id; }
    // Folder, "/" and file name as written, or the file name alone.
    QString GetTarget() const { return Folder.isEmpty() ? FileName : Folder + QLatin1Char('/') + FileName; }
    QString GetTargetOf(const QString& id) const;
    // The child with this Id (compared without case), nullptr when none.
    TOPCItem* FindChild(const QString& id) const;
    // The type is the named one (transitional or strict namespace).
    bool IsType(const char* type) const;

private:
    friend class TOPC_XLSX;
    std::vector<std::unique_ptr<TOPCItem>> FChildren;
    QHash<QString, TOPCItem*> FById;   // lower-cased Id
};

class TOPC_ContentTypes {
public:
    TOPC_ContentTypes() { Clear(); }
    void Clear();
    void AddDefault(const QString& extension, const QString& type);
    void AddOverride(const QString& partName, const QString& type);
    QString DefaultOf(const QString& extension) const { return FDefaults.value(extension); }
    QString OverrideOf(const QString& partName) const;
    // The content type of a part: its override, else the default of its extension (compared
    // without regard to ASCII case); empty when neither is given.
    QString ContentTypeOf(const QString& partName) const;
    int Count() const { return int(FDefaults.size() + FOverrides.size()); }

private:
    QHash<QString, QString> FDefaults, FOverrides;
};

class TOPC_XLSX {
public:
    TOPC_XLSX();
    ~TOPC_XLSX();
    // Opens the package: archive directory, content types, the relationship tree and the
    // workbook part. Part streams and the data of unhandled parts keep the source.
    void OpenRead(std::shared_ptr<const TXLSRandomSource> source);
    // The same over a source the caller keeps alive as long as anything of the package is used.
    void OpenRead(const TXLSRandomSource* source);
    void Close();
    bool IsOpen() const { return FState != 0; }

    TOPCItem* Root() { return FRoot.get(); }
    TOPCItem* WorkbookItem() { return FWorkbook; }
    const TOPC_ContentTypes& ContentTypes() const { return FContentTypes; }
    TXLSZipArchive& Archive() { return FArchive; }

    // Single child of a type among the workbook's relationships: nullptr when there is none,
    // "OPC: only one item of type %s excpected" when there are several.
    TOPCItem* FindSingle(TOPCItem* parent, const char* type);
    // Child by Id: nullptr when none; "OPC Item is not of excpected type \"%s\"" when the
    // child has another type (type may be nullptr: any type).
    TOPCItem* FindById(TOPCItem* parent, const QString& id, const char* type);
    // Opens the part of a node (raises "Can not find file %s in ZIP" when missing). take: the
    // reader takes what the part holds into the model, so the node is handled; false for a
    // part only parsed to check it.
    std::unique_ptr<TXLSInStream> OpenPart(TOPCItem* item, bool take = true);
    bool PartExists(const TOPCItem* item) const;

    std::unique_ptr<TXLSInStream> GetWorkbook();
    // The workbook's styles and shared-strings parts: nullptr when it relates to none, or to
    // one the package lacks (other readers and the spreadsheet application open such a
    // package as if the part were empty).
    std::unique_ptr<TXLSInStream> GetStyles();
    std::unique_ptr<TXLSInStream> GetSharedStrings();
    // The package's core-properties part and the workbook's connections part: nullptr when
    // there is none; "OPC: only one item of type %s excpected" when there are several.
    TOPCItem* GetCoreProperties();
    TOPCItem* GetConnections();
    bool IsChartsheet(const QString& id);
    // Raises "Can not find worksheet in OPC" when the workbook has no relationship id (naming
    // the workbook's relationships part when the package lacks it).
    std::unique_ptr<TXLSInStream> GetWorksheet(const QString& id);
    TOPCItem* SheetItem(const QString& id);

    // Existence checks of related parts (the part must be in the archive, else message,
    // with %1 replaced by the relationship id). The part stays unhandled.
    void CheckRelated(TOPCItem* parent, const QString& id, const char* type, const QString& message);

    // The parts nobody handled: every node below the root, parents before children, that is
    // not handled and has a target, appended to list. An internal node whose part the archive
    // holds gets its Data (where the bytes lie: nothing is read) and its ContentType; an
    // external one, or one whose part is missing, gets neither.
    void CollectUnhandled(std::vector<TOPCItem*>& list);

private:
    void ReadContentTypes();
    // A ZIP archive without content types: says what it is when it tells (an OpenDocument
    // file), else that the content types are missing.
    [[noreturn]] void RefuseOtherPackage();
    void ReadRelationships(TOPCItem* node, int depth);
    static QString RelsName(const QString& partPath);

    int FState = 0;
    TXLSZipArchive FArchive;
    TOPC_ContentTypes FContentTypes;
    std::unique_ptr<TOPCItem> FRoot;
    TOPCItem* FWorkbook = nullptr;
};
