/*
 * Turns the relationship parts of a zip package into a tree of items under a root that stands for
 * the package itself, and finds parts in it by id or by relationship type. OpenRead fills the
 * content-type table, walks the relationships from the root and picks the workbook among the
 * root's children. Readers then open parts through the tree, which by default marks them as
 * handled, and CollectUnhandled lists what is left. The item pointers handed out belong to the
 * tree and last until OpenRead builds a new one or the package object is destroyed.
 */
#include "spreadsheet/xlsx/UOPC_XLSX.h"

#include "spreadsheet/xlsx/UXrdReadXML.h"

#include <QUrl>

namespace {

// Both prefixes must keep their final "/": the type name is appended to them directly, and
// OpcRelTypeIs compares everything before the name with them.
const QString kTransitional = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString kStrict = QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships/");
const QString kCoreProperties =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties");

// The root is read at depth 0, so relationships are read at depths 0 to 31. An item found at the
// last of these stays in the tree, without children.
constexpr int kMaxDepth = 32;

// Reads the relationships of one .rels part.
class TRelsReader : public TXrdReadXML {
public:
    struct Rel {
        QString Id, Type, Target, Text;
        // 1 is internal, which also holds when TargetMode is absent. "Internal" in any case gives
        // 1, any other value 0.
        int Mode = 1;
    };
    std::vector<Rel> Rels;

protected:
    void BeginTag() override
    {
        // Elements without a namespace are accepted beside those of the package relationships
        // namespace.
        if (TagName() != "Relationship" || (TagNs() != xnsPkgRel && TagNs() != xnsNone))
            return;
        Rel r;
        const TXrdXMLAttributeList& a = Attributes();
        for (int i = 0; i < a.Count(); ++i) {
            const TXrdXmlAttribute& at = a.Item(i);
            if (at.Ns != xnsNone)
                continue;
            if (at.Local == "Id")
                r.Id = XrdToQString(at.Value);
            else if (at.Local == "Type")
                r.Type = XrdToQString(at.Value);
            else if (at.Local == "Target")
                r.Target = XrdToQString(at.Value);
            else if (at.Local == "TargetMode")
                r.Mode = (at.Value.size() == 8 && QString::fromUtf8(at.Value.data(), 8).compare(QLatin1String("Internal"), Qt::CaseInsensitive) == 0) ? 1 : 0;
        }
        // Stored at the start tag, because the text content is known only at the end tag; m_inRel
        // tells EndTag that the last entry still waits for it.
        Rels.push_back(std::move(r));
        m_inRel = true;
    }
    void EndTag() override
    {
        // The flag matters: a Relationship element of a foreign namespace adds no entry, so
        // without it its end tag could reach back() on an empty vector or overwrite the text of an
        // earlier entry.
        if (m_inRel && TagName() == "Relationship") {
            Rels.back().Text = GetContent();
            m_inRel = false;
        }
    }

private:
    bool m_inRel = false;
};

// Tracks the depth so that only Default/Override inside Types count.
class TContentTypesParser : public TXrdReadXML {
public:
    explicit TContentTypesParser(TOPC_ContentTypes& target) : m_target(target) {}

protected:
    void BeginTag() override
    {
        // The root element is depth 1 and its direct children depth 2. EndTag has to undo this for
        // every element, ignored ones included, or later siblings would be taken for deeper ones.
        ++m_depth;
        if (m_depth != 2 || m_root != "Types")
            {
                if (m_depth == 1)
                    m_root.assign(TagName());
                return;
            }
        const bool isDefault = TagName() == "Default";
        if (!isDefault && TagName() != "Override")
            return;
        QString key, type;
        const TXrdXMLAttributeList& a = Attributes();
        for (int i = 0; i < a.Count(); ++i) {
            const TXrdXmlAttribute& at = a.Item(i);
            if (at.Ns != xnsNone)
                continue;
            // A Default is keyed by file extension, an Override by part name; the type is in
            // ContentType for both.
            if (at.Local == (isDefault ? "Extension" : "PartName"))
                key = XrdToQString(at.Value);
            else if (at.Local == "ContentType")
                type = XrdToQString(at.Value);
        }
        if (isDefault)
            m_target.AddDefault(key, type);
        else
            m_target.AddOverride(key, type);
    }
    void EndTag() override { --m_depth; }

private:
    TOPC_ContentTypes& m_target;
    int m_depth = 0;
    std::string m_root;
};

// Resolves "." and ".." segments; ".." above the package root is dropped.
QString normalizePath(const QString& path)
{
    // Skipping empty segments also removes a leading "/", which gives the form used for archive
    // lookups: "/xl/worksheets/../media/a.png" becomes "xl/media/a.png".
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList out;
    for (const QString& p : parts) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(p);
    }
    return out.join(QLatin1Char('/'));
}

QString folderOf(const QString& path)
{
    // "xl/workbook.xml" gives "xl"; a name without "/" lies at the package root and gives an empty
    // folder.
    const qsizetype i = path.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? QString() : path.left(i);
}

// The one child of parent that match takes: nullptr when there is none (or no parent),
// "OPC: only one item of type <typeUri> excpected" when there are several.
template <class Match>
TOPCItem* singleChild(const TOPCItem* parent, Match match, const QString& typeUri)
{
    TOPCItem* found = nullptr;
    for (int i = 0; parent && i < parent->ChildCount(); ++i) {
        TOPCItem* c = parent->GetItems(i);
        if (match(*c)) {
            if (found)
                throw EXLSXReadError(QStringLiteral("OPC: only one item of type %1 excpected").arg(typeUri));
            found = c;
        }
    }
    return found;
}

}  // namespace

QString OpcRelType(const char* type) { return kTransitional + QLatin1String(type); }

// ---------------------------------------------------------------------------------------------

QString TOPCItem::GetTargetOf(const QString& id) const
{
    const TOPCItem* c = FindChild(id);
    return c ? c->GetTarget() : QString();
}

// Keys are lower-cased when ReadRelationships inserts them, so the id must be lower-cased here
// too.
TOPCItem* TOPCItem::FindChild(const QString& id) const { return FById.value(id.toLower(), nullptr); }

bool OpcRelTypeIs(const QString& relType, const char* type)
{
    const QLatin1String t(type);
    if (relType.endsWith(t)) {
        // A matching end is not enough: for "styles", a URI ending in "/relationships/xstyles"
        // leaves a head that ends in "x" and is refused, since the head must equal one of the two
        // prefixes exactly.
        const qsizetype base = relType.size() - t.size();
        const QStringView head = QStringView(relType).left(base);
        return head == kTransitional || head == kStrict;
    }
    return false;
}

bool TOPCItem::IsType(const char* type) const { return OpcRelTypeIs(RelType, type); }

void TOPC_ContentTypes::Clear()
{
    // The table is never left empty: these built-in defaults are in place before a package's own
    // entries are added.
    FDefaults.clear();
    FOverrides.clear();
    AddDefault(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    AddDefault(QStringLiteral("xml"), QStringLiteral("application/xml"));
    AddDefault(QStringLiteral("vml"), QStringLiteral("application/vnd.openxmlformats-officedocument.vmlDrawing"));
    AddDefault(QStringLiteral("bin"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings"));
    AddDefault(QStringLiteral("jpeg"), QStringLiteral("image/jpeg"));
    AddDefault(QStringLiteral("png"), QStringLiteral("image/png"));
    AddDefault(QStringLiteral("wmf"), QStringLiteral("image/x-wmf"));
    AddDefault(QStringLiteral("emf"), QStringLiteral("image/x-emf"));
}

void TOPC_ContentTypes::AddDefault(const QString& extension, const QString& type)
{
    // The first type given for an extension stays, so an entry made by Clear is not replaced by a
    // later one. AddOverride treats repeated part names the same way.
    if (!FDefaults.contains(extension))
        FDefaults.insert(extension, type);
}

namespace {
// A part name as the overrides are keyed: with a leading "/", and "\" as "/" (as in the
// archive's entry names).
QString overrideKey(const QString& partName)
{
    QString key = partName;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key.startsWith(QLatin1Char('/')) ? key : QLatin1Char('/') + key;
}
}  // namespace

void TOPC_ContentTypes::AddOverride(const QString& partName, const QString& type)
{
    const QString key = overrideKey(partName);
    if (!FOverrides.contains(key))
        FOverrides.insert(key, type);
}

QString TOPC_ContentTypes::OverrideOf(const QString& partName) const
{
    return FOverrides.value(overrideKey(partName));
}

QString TOPC_ContentTypes::ContentTypeOf(const QString& partName) const
{
    const QString over = OverrideOf(partName);
    if (!over.isEmpty())
        return over;
    const qsizetype dot = partName.lastIndexOf(QLatin1Char('.'));
    // A dot followed by a "/" belongs to a folder name: "xl/a.b/item" has no extension and so no
    // default type.
    if (dot < 0 || partName.indexOf(QLatin1Char('/'), dot) >= 0)
        return QString();
    // The extension as written, then in lower case, then in any case.
    const QString ext = partName.mid(dot + 1);
    for (const QString& key : {ext, ext.toLower()})
        if (const auto it = FDefaults.constFind(key); it != FDefaults.cend())
            return it.value();
    // Reached for keys written with capitals that the part name does not share, such as a default
    // for "PNG" and a part ending in ".png".
    for (auto it = FDefaults.cbegin(); it != FDefaults.cend(); ++it)
        if (it.key().compare(ext, Qt::CaseInsensitive) == 0)
            return it.value();
    return QString();
}

// ---------------------------------------------------------------------------------------------

TOPC_XLSX::TOPC_XLSX() = default;
TOPC_XLSX::~TOPC_XLSX() = default;

void TOPC_XLSX::OpenRead(const TXLSRandomSource* source)
{
    // Borrowed: a pointer that owns nothing.
    OpenRead(std::shared_ptr<const TXLSRandomSource>(std::shared_ptr<void>(), source));
}

void TOPC_XLSX::OpenRead(std::shared_ptr<const TXLSRandomSource> source)
{
    if (FState != 0)
        throw EXLSXReadError(QStringLiteral("OPC is allready open"));
    // Clears what an earlier package left, overrides above all; the new root below likewise frees
    // the old tree and with it every item pointer taken from it.
    FContentTypes.Clear();
    FRoot = std::make_unique<TOPCItem>();
    // The root's Path stays empty, which makes RelsName yield the package's own "_rels/.rels".
    FRoot->RelType = QStringLiteral("__ROOT__");
    FWorkbook = nullptr;
    FArchive.OpenRead(std::move(source));
    // Set only after the archive has opened, so a failure there leaves the object closed and
    // OpenRead can be called again.
    FState = 1;
    try {
        ReadContentTypes();
        ReadRelationships(FRoot.get(), 0);
        TOPCItem* wb = nullptr;
        int count = 0;
        // Only direct children of the root are candidates; an officeDocument relationship deeper
        // in the tree is not counted.
        for (const auto& c : FRoot->FChildren) {
            if (c->IsType(opcrel::OfficeDocument)) {
                wb = c.get();
                ++count;
            }
        }
        if (count == 0)
            throw EXLSXReadError(QStringLiteral("Can not find workbook in OPC"));
        if (count > 1)
            throw EXLSXReadError(QStringLiteral("More than one workbook in OPC"));
        FWorkbook = wb;
    } catch (...) {
        // Puts the state back to closed, so that another OpenRead is not refused as already open.
        Close();
        throw;
    }
}

void TOPC_XLSX::Close()
{
    // The tree and the archive are left in place: items obtained earlier stay valid after closing,
    // until the next OpenRead replaces the root.
    FState = 0;
    FWorkbook = nullptr;
}

void TOPC_XLSX::ReadContentTypes()
{
    const QString name = QStringLiteral("[Content_Types].xml");
    // Tested before opening, so that a zip of another kind gets a message saying what it is.
    if (FArchive.IndexOf(name) < 0)
        RefuseOtherPackage();
    std::unique_ptr<TXLSInStream> s = FArchive.OpenFile(name);
    TContentTypesParser p(FContentTypes);
    p.LoadFromStream(*s);
}

void TOPC_XLSX::RefuseOtherPackage()
{
    // An OpenDocument package starts with its media type, stored as the entry "mimetype".
    QByteArray type;
    if (FArchive.IndexOf(QStringLiteral("mimetype")) >= 0) {
        std::unique_ptr<TXLSInStream> s = FArchive.OpenFile(QStringLiteral("mimetype"));
        char buffer[128];
        type = QByteArray(buffer, int(s->Read(buffer, sizeof buffer))).trimmed();
    }
    // Must come before the general OpenDocument test, whose shorter prefix matches spreadsheets as
    // well. Being a prefix test, it also takes spreadsheet templates.
    if (type.startsWith("application/vnd.oasis.opendocument.spreadsheet"))
        throw EXLSXReadError(QStringLiteral("The file is an OpenDocument spreadsheet (.ods), which this program does not "
                                            "read; save it as an Excel workbook (.xlsx) and import again."));
    if (type.startsWith("application/vnd.oasis.opendocument."))
        throw EXLSXReadError(QStringLiteral("The file is an OpenDocument file (%1), not an Excel workbook")
                                 .arg(QString::fromLatin1(type)));
    throw EXLSXReadError(QStringLiteral("Can not find file [Content_Types].xml in ZIP"));
}

QString TOPC_XLSX::RelsName(const QString& partPath)
{
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". A part at the top level has no folder,
    // so the name starts with a "/" that is removed below.
    const QString folder = folderOf(partPath);
    const QString file = partPath.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    QString r = folder + QStringLiteral("/_rels/") + file + QStringLiteral(".rels");
    if (r.startsWith(QLatin1Char('/')))
        r.remove(0, 1);
    return r;
}

void TOPC_XLSX::ReadRelationships(TOPCItem* node, int depth)
{
    // Relationships that lead back to a part on the path from the root (a cycle), or a
    // chain deeper than any real package, end the walk there.
    if (depth >= kMaxDepth)
        return;
    const QString relsName = RelsName(node->Path);
    if (FArchive.IndexOf(relsName) < 0)
        return;
    TRelsReader reader;
    {
        // The inner block closes this stream before the recursion below, so the walk does not hold
        // one open stream for each level.
        std::unique_ptr<TXLSInStream> s = FArchive.OpenFile(relsName);
        reader.LoadFromStream(*s);
    }
    // Relative targets start from the folder of the part that owns the relationships: from
    // "xl/worksheets/sheet1.xml", "../drawings/drawing1.xml" leads to "xl/drawings/drawing1.xml".
    const QString base = folderOf(node->Path);
    for (TRelsReader::Rel& r : reader.Rels) {
        auto child = std::make_unique<TOPCItem>();
        child->Parent = node;
        // The position the child is about to take, so it must be read before the push_back below.
        child->Index = int(node->FChildren.size());
        child->Id = r.Id;
        child->RelType = r.Type;
        child->TargetMode = r.Mode;
        child->Text = r.Text;
        if (r.Mode == 1) {
            // Folder and FileName keep the target as written, escapes included, so that GetTarget
            // can give it back; only Path is decoded and resolved.
            const qsizetype slash = r.Target.lastIndexOf(QLatin1Char('/'));
            child->Folder = slash < 0 ? QString() : r.Target.left(slash);
            child->FileName = slash < 0 ? r.Target : r.Target.mid(slash + 1);
            // Targets are URIs: percent-escapes stand for the bytes of the part name. A "\"
            // (some writers' path separator; no part name holds one) is a "/".
            QString target = QUrl::fromPercentEncoding(r.Target.toUtf8());
            target.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (target.startsWith(QLatin1Char('/')))
                child->Path = normalizePath(target);
            else
                child->Path = normalizePath(base.isEmpty() ? target : base + QLatin1Char('/') + target);
        } else {
            // An external target stays whole in FileName, "/" included. Path stays empty, so the
            // item is neither followed nor looked up in the archive.
            child->FileName = r.Target;
        }
        // Taken before the move below empties child. The item itself stays at its address when
        // FChildren grows, so this pointer and those in FById remain good.
        TOPCItem* c = child.get();
        const QString key = r.Id.toLower();
        // With a repeated id, lookup by id finds the first item. The later ones are still
        // children, so searches by type and CollectUnhandled see them.
        if (!node->FById.contains(key))
            node->FById.insert(key, c);
        node->FChildren.push_back(std::move(child));
        if (c->TargetMode == 1 && !c->Path.isEmpty()) {
            bool cycle = false;
            // Starts at node itself, so a part that refers to itself is caught too. In sheet,
            // drawing, same sheet, the second sheet item is kept but gets no children. Only
            // ancestors count: a part reached along two branches has two items, each with its own
            // children and Handled flag.
            for (TOPCItem* a = node; a; a = a->Parent)
                if (a->Path == c->Path)
                    cycle = true;
            if (!cycle)
                ReadRelationships(c, depth + 1);
        }
    }
}

TOPCItem* TOPC_XLSX::FindSingle(TOPCItem* parent, const char* type)
{
    // The match accepts both namespaces; the transitional URI passed last only serves the error
    // message.
    return singleChild(parent, [type](const TOPCItem& c) { return c.IsType(type); }, OpcRelType(type));
}

TOPCItem* TOPC_XLSX::FindById(TOPCItem* parent, const QString& id, const char* type)
{
    if (!parent)
        return nullptr;
    TOPCItem* c = parent->FindChild(id);
    if (c && type && !c->IsType(type))
        throw EXLSXReadError(QStringLiteral("OPC Item is not of excpected type \"%1\"").arg(OpcRelType(type)));
    return c;
}

bool TOPC_XLSX::PartExists(const TOPCItem* item) const
{
    // The null test lets callers pass the result of FindSingle directly; an external item never
    // exists as a part.
    return item && item->TargetMode == 1 && FArchive.IndexOf(item->Path) >= 0;
}

std::unique_ptr<TXLSInStream> TOPC_XLSX::OpenPart(TOPCItem* item, bool take)
{
    // This mark is what keeps the item out of CollectUnhandled's list; a caller that only checks
    // the part passes false so that it is still listed.
    if (take)
        item->Handled = true;
    return FArchive.OpenFile(item->Path);
}

std::unique_ptr<TXLSInStream> TOPC_XLSX::GetWorkbook()
{
    if (!FWorkbook)
        throw EXLSXReadError(QStringLiteral("Can not find workbook in OPC"));
    return OpenPart(FWorkbook);
}

std::unique_ptr<TXLSInStream> TOPC_XLSX::GetStyles()
{
    // Several styles parts raise here, while none at all, or one absent from the archive, ends as
    // nullptr on the next line.
    TOPCItem* i = FindSingle(FWorkbook, opcrel::Styles);
    return PartExists(i) ? OpenPart(i) : nullptr;
}

std::unique_ptr<TXLSInStream> TOPC_XLSX::GetSharedStrings()
{
    TOPCItem* i = FindSingle(FWorkbook, opcrel::SharedStrings);
    return PartExists(i) ? OpenPart(i) : nullptr;
}

// Searches the root's children, not the workbook's, since these properties belong to the package.
// kCoreProperties is compared whole because IsType knows only the two officeDocument prefixes.
TOPCItem* TOPC_XLSX::GetCoreProperties()
{
    // The package-metadata type; some writers use the officeDocument namespace instead.
    return singleChild(
        FRoot.get(),
        [](const TOPCItem& c) { return c.RelType == kCoreProperties || c.IsType("metadata/core-properties"); },
        kCoreProperties);
}

TOPCItem* TOPC_XLSX::GetConnections() { return FindSingle(FWorkbook, opcrel::Connections); }

bool TOPC_XLSX::IsChartsheet(const QString& id)
{
    // An unknown id gives false rather than an error; SheetItem is the one that raises for it.
    TOPCItem* c = FWorkbook ? FWorkbook->FindChild(id) : nullptr;
    return c && c->IsType(opcrel::Chartsheet);
}

TOPCItem* TOPC_XLSX::SheetItem(const QString& id)
{
    // The item is returned whatever its type, so a caller that needs a certain kind of sheet must
    // test it, as GetWorksheet does.
    TOPCItem* c = FWorkbook ? FWorkbook->FindChild(id) : nullptr;
    if (c)
        return c;
    const QString rels = FWorkbook ? RelsName(FWorkbook->Path) : QString();
    if (!rels.isEmpty() && FArchive.IndexOf(rels) < 0)
        throw EXLSXReadError(QStringLiteral("Can not find worksheet in OPC: the package lacks the workbook's relationships "
                                            "part %1, which names the parts of its sheets")
                                 .arg(rels));
    throw EXLSXReadError(QStringLiteral("Can not find worksheet in OPC"));
}

std::unique_ptr<TXLSInStream> TOPC_XLSX::GetWorksheet(const QString& id)
{
    TOPCItem* c = SheetItem(id);
    // The id of a chartsheet raises here, so IsChartsheet has to be asked before this method is
    // called for a sheet of unknown kind.
    if (!c->IsType(opcrel::Worksheet))
        throw EXLSXReadError(QStringLiteral("OPC Item is not of excpected type \"%1\"").arg(OpcRelType(opcrel::Worksheet)));
    return OpenPart(c);
}

void TOPC_XLSX::CheckRelated(TOPCItem* parent, const QString& id, const char* type, const QString& message)
{
    TOPCItem* c = parent ? parent->FindChild(id) : nullptr;
    // The placeholder is looked for first because QString::arg prints a warning when the text has
    // none.
    if (!c)
        throw EXLSXReadError(message.contains(QLatin1String("%1")) ? message.arg(id) : message);
    if (!c->IsType(type))
        throw EXLSXReadError(QStringLiteral("OPC Item is not of excpected type \"%1\"").arg(OpcRelType(type)));
    // External targets pass once id and type are right, as they have no part in the archive.
    if (c->TargetMode == 1 && !PartExists(c))
        throw EXLSXReadError(QStringLiteral("Can not find file %1 in ZIP").arg(c->Path));
}

void TOPC_XLSX::CollectUnhandled(std::vector<TOPCItem*>& list)
{
    if (!FRoot)
        return;
    // The caller's list may already hold items; only those appended from here on are filled in
    // below.
    const size_t first = list.size();
    // Depth first, parents before children, without recursion (the tree may be deep).
    std::vector<TOPCItem*> stack{FRoot.get()};
    while (!stack.empty()) {
        TOPCItem* node = stack.back();
        stack.pop_back();
        // An item without a file name is left out, but the walk still goes on to its children.
        if (node != FRoot.get() && !node->Handled && !node->FileName.isEmpty())
            list.push_back(node);
        // Pushed in reverse because the stack gives back the last one first: for children A and B,
        // B goes in before A, so A and all below it are listed before B.
        for (auto it = node->FChildren.rbegin(); it != node->FChildren.rend(); ++it)
            stack.push_back(it->get());
    }
    for (size_t i = first; i < list.size(); ++i) {
        TOPCItem* node = list[i];
        // An earlier call may have filled these, and the early exits below must leave them empty.
        node->Data.reset();
        node->ContentType.clear();
        if (node->TargetMode != 1)
            continue;
        // Nothing is read here: a damaged entry shows when its data is read.
        const int entry = FArchive.IndexOf(node->Path);
        // The item stays in the list with null Data, which is how a caller can tell an internal
        // part that the archive lacks.
        if (entry < 0)
            continue;
        node->Data = FArchive.EntryData(entry);
        node->ContentType = FContentTypes.ContentTypeOf(node->Path);
    }
}
