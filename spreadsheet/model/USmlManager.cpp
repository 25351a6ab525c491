/*
 * Holds a workbook model and manages the lifetime and lookup of its contents: defined names,
 * sheets, workbook settings and package parts left unread. TSmlManager owns the style sheet and
 * shared strings and lends pointers to them to the sheets, so clearing goes from sheets to strings
 * to styles. BeginRead and EndRead frame a read, the latter doing the work that needs the complete
 * data. Sheets must be registered in TSmlFileData before KeepUnread, which files leftover parts
 * under their owners.
 */
#include "spreadsheet/model/USmlManager.h"

#include "platform/LocaleSettings.h"
#include "spreadsheet/model/UCellFmtText.h"
#include "spreadsheet/xlsx/UOPC_XLSX.h"

namespace {

struct TBuiltinNameText {
    const char* text;
    TXLSBuiltinName kind;
};

const TBuiltinNameText kBuiltinNames[] = {
    {"_xlnm.Print_Area", bnPrintArea},     {"_xlnm.Print_Titles", bnPrintTitles},
    {"_xlnm.Criteria", bnCriteria},        {"_xlnm._FilterDatabase", bnFilterDatabase},
    {"_xlnm.Extract", bnExtract},          {"_xlnm.Consolidate_Area", bnConsolidateArea},
    {"_xlnm.Database", bnDatabase},        {"_xlnm.Sheet_Title", bnSheetTitle},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Defined names

void TSmlDefinedName::Reset()
{
    *this = TSmlDefinedName{};
}

void TSmlDefinedName::SetName(const QString& name)
{
    if (!name.startsWith(QLatin1StringView("_xlnm."))) {
        Name = name;
        BuiltIn = bnNone;
        return;
    }
    // A built-in name is held by its kind, with Name left empty; that also keeps it out of the
    // hash in Find. The comparison is exact, including case.
    for (const TBuiltinNameText& b : kBuiltinNames) {
        if (name == QLatin1StringView(b.text)) {
            BuiltIn = b.kind;
            break;
        }
    }
    Name.clear();
}

TSmlDefinedName* TSmlDefinedNames::takeItem()
{
    // The item handed out is about to be named, so the lookup hash can no longer be relied on.
    m_hashValid = false;
    // Freed slots are reused before the list grows, so the positions of other names do not shift.
    // Items are held by unique_ptr, so growth leaves earlier pointers valid.
    for (auto& n : m_items)
        if (n->Free)
            return n.get();
    m_items.push_back(std::make_unique<TSmlDefinedName>());
    return m_items.back().get();
}

TSmlDefinedName* TSmlDefinedNames::Add(const QString& name, int localSheetId)
{
    TSmlDefinedName* n = takeItem();
    // A reused slot still carries its former contents, and SetName does not overwrite all of them.
    n->Reset();
    n->SetName(name);
    n->LocalSheetId = localSheetId;
    return n;
}

TSmlDefinedName* TSmlDefinedNames::AddBuiltin(TXLSBuiltinName kind, int localSheetId)
{
    TSmlDefinedName* n = takeItem();
    n->Free = false;
    n->BuiltIn = kind;
    n->LocalSheetId = localSheetId;
    return n;
}

int TSmlDefinedNames::Find(const QString& name, int localSheetId) const
{
    const QString upper = name.toUpper();
    // A name local to the sheet wins over a workbook-wide one of the same spelling. Without a
    // local match the search falls through to the workbook names; a negative sheet id goes there
    // directly.
    if (localSheetId >= 0) {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const TSmlDefinedName* n = m_items[i].get();
            if (!n->Free && n->LocalSheetId == localSheetId && n->Name.toUpper() == upper)
                return static_cast<int>(i);
        }
    }
    // Built on the first lookup after a change, so adding many names in a row costs no rebuilds.
    // It holds workbook-wide names in upper case, and the first of two equal names keeps its
    // place.
    if (!m_hashValid) {
        m_hash.clear();
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const TSmlDefinedName* n = m_items[i].get();
            if (!n->Free && n->LocalSheetId < 0 && !n->Name.isEmpty() && !m_hash.contains(n->Name.toUpper()))
                m_hash.insert(n->Name.toUpper(), static_cast<int>(i));
        }
        m_hashValid = true;
    }
    return m_hash.value(upper, -1);
}

TSmlDefinedName* TSmlDefinedNames::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<std::size_t>(index)].get();
}

void TSmlDefinedNames::Clear()
{
    // Pointers obtained from Add, AddBuiltin or Items dangle after this.
    m_items.clear();
    m_hash.clear();
    m_hashValid = false;
}

// ---------------------------------------------------------------------------------------------
// Workbook data

void TSmlDataWorkbook::Clear()
{
    AppName = QStringLiteral("xl");
    LastEdited = QStringLiteral("4");
    LowestEdited = QStringLiteral("4");
    RupBuild = QStringLiteral("5246");
    CodeName.clear();
    WorkbookPr = TSmlWorkbookPr{};
    // Leaves one default view, not an empty list.
    BookViews.assign(1, TSmlBookView{});
    Sheets.clear();
    DefinedNames.Clear();
    FunctionGroups.clear();
    BuiltinFunctionGroupCount = 16;
    CalcId = 125725;
    Connections.Clear();
}

// ---------------------------------------------------------------------------------------------
// Data sheets

TSmlDataWorksheet::TSmlDataWorksheet(int index, TSmlDataStyleSheet* styleSheet, TSmlDataSST* sst)
    : m_cells(index, styleSheet, sst)
{
    Index = index;
}

TSmlColumn& TSmlDataWorksheet::AddColumn(int col1, int col2, TSmlXF* style)
{
    TSmlColumn c;
    c.Col1 = col1;
    c.Col2 = col2;
    c.Style = style;
    m_columns.push_back(c);
    return m_columns.back();
}

QString TSmlDataWorksheet::QuotedName() const
{
    for (QChar c : Name) {
        const char16_t u = c.unicode();
        // One character other than an ASCII letter or digit is enough for quotes: Sheet1 stays
        // bare, Net Sales becomes 'Net Sales', and an underscore or accented letter counts too.
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')))
            return u'\'' + Name + u'\'';
    }
    return Name;
}

TSmlDataWorksheet* TSmlDataWorksheets::Add(int sheetId)
{
    auto ws = std::make_unique<TSmlDataWorksheet>(Count(), m_styleSheet, m_sst);
    TSmlDataWorksheet* p = TIndexObjectList<TSmlDataWorksheet>::Add(std::move(ws));
    // Count() now includes the new sheet, so a negative sheetId yields a number from 1: the first
    // sheet has index 0 and id 1.
    p->SheetId = sheetId < 0 ? Count() : sheetId;
    return p;
}

void TSmlDataWorksheets::Clear()
{
    // Cells refer to strings and styles, so the sheets go first. The other two objects are only
    // borrowed here, yet they are emptied as well.
    ClearItems();
    m_sst->Clear();
    m_styleSheet->Clear();
}

int TSmlDataWorksheets::Find(const QString& name) const
{
    // Matches regardless of case and returns the first hit, or -1.
    const QString upper = name.toUpper();
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<std::size_t>(i)]->Name.toUpper() == upper)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Package data

std::unique_ptr<TXLSInStream> TXLSSavedFileData::OpenData() const { return Data ? Data->Open() : nullptr; }

QByteArray TXLSSavedFileData::ReadData(QString* failure) const
{
    // Cleared first, so that an empty result with an empty failure text means no data or an empty
    // part, not an error.
    if (failure)
        failure->clear();
    if (!Data)
        return QByteArray();
    try {
        std::unique_ptr<TXLSInStream> s = Data->Open();
        QByteArray bytes;
        char buffer[65536];
        // Reads blocks of up to 64 KB until Read returns 0.
        while (const int64_t n = s->Read(buffer, sizeof buffer))
            bytes.append(buffer, qsizetype(n));
        return bytes;
    } catch (const Exception& e) {
        // Bytes read before the failure are dropped: the caller gets the whole part or nothing.
        if (failure)
            *failure = e.message();
        return QByteArray();
    }
}

void TSmlFileData::Clear()
{
    CoreProperties.Clear();
    PackageParts.clear();
    WorkbookParts.clear();
    SheetIds.clear();
    SheetParts.clear();
}

void TSmlFileData::RegisterSheet(const QString& rId)
{
    // SheetIds and SheetParts run in parallel: the same position means the same sheet, so both
    // must grow together.
    SheetIds.push_back(rId);
    SheetParts.emplace_back();
}

void TSmlFileData::KeepUnread(TOPC_XLSX& package)
{
    // Run this once the readers have taken what they need, since it collects what is still
    // unhandled.
    std::vector<TOPCItem*> unread;
    package.CollectUnhandled(unread);
    for (TOPCItem* node : unread) {
        TXLSSavedFileData part;
        part.RelType = node->RelType;
        part.Target = node->GetTarget();
        part.External = node->TargetMode != 1;
        // An external target lies outside the package, so it gets no part name.
        if (!part.External)
            part.PartName = node->Path;
        part.ContentType = node->ContentType;
        // The data source moves out of the package node, which can no longer supply it afterwards.
        part.Data = std::move(node->Data);
        KeepPart(node->Parent->RelType, node->Parent->GetId(), std::move(part));
    }
}

void TSmlFileData::KeepPart(const QString& parentRelType, const QString& parentRId, TXLSSavedFileData part)
{
    // Only the last path component is tested: "../printerSettings/printerSettings1.bin" gives
    // "printerSettings1.bin" and is dropped by its prefix.
    const qsizetype slash = part.Target.lastIndexOf(u'/');
    const QString fileName = slash < 0 ? part.Target : part.Target.mid(slash + 1);
    if (fileName == QLatin1StringView("calcChain.xml") || fileName == QLatin1StringView("app.xml")
        || fileName.startsWith(QLatin1StringView("printerSettings")))
        return;
    if (OpcRelTypeIs(parentRelType, opcrel::Worksheet)) {
        // If no registered sheet has this relationship id, the loop ends without a return and the
        // part lands in PackageParts, so it is not lost.
        for (size_t i = 0; i < SheetIds.size(); ++i) {
            if (SheetIds[i].compare(parentRId, Qt::CaseInsensitive) == 0) {
                TXLSSavedFileDataSheet& sheet = SheetParts[i];
                (OpcRelTypeIs(part.RelType, opcrel::Table) ? sheet.Tables : sheet.Others).push_back(std::move(part));
                return;
            }
        }
    } else if (OpcRelTypeIs(parentRelType, opcrel::OfficeDocument)) {
        WorkbookParts.push_back(std::move(part));
        return;
    }
    PackageParts.push_back(std::move(part));
}

std::vector<const TXLSSavedFileData*> TSmlFileData::Parts() const
{
    // Order is package, workbook, then sheet by sheet with tables first. The pointers lead into
    // the member vectors, so KeepPart or Clear can invalidate them.
    std::vector<const TXLSSavedFileData*> all;
    for (const TXLSSavedFileData& p : PackageParts)
        all.push_back(&p);
    for (const TXLSSavedFileData& p : WorkbookParts)
        all.push_back(&p);
    for (const TXLSSavedFileDataSheet& sheet : SheetParts) {
        for (const TXLSSavedFileData& p : sheet.Tables)
            all.push_back(&p);
        for (const TXLSSavedFileData& p : sheet.Others)
            all.push_back(&p);
    }
    return all;
}

// ---------------------------------------------------------------------------------------------
// Model

TSmlManager::TSmlManager(TXLSErrorManager* errors)
    : m_errors(errors), m_sst(&m_styleSheet), m_worksheets(&m_styleSheet, &m_sst)
{
}

TSmlManager::~TSmlManager()
{
    // Sheets and strings refer to the style sheet: they go first.
    m_worksheets.ClearItems();
    m_sst.Clear();
}

void TSmlManager::SetVersion(TExcelVersion v)
{
    m_version = v;
    m_sst.XLSMode = v < xvExcel2007;
}

TCellFmtText& TSmlManager::FmtText()
{
    // Created on first use with the locale current at that moment; a later locale change has no
    // effect until Clear or BeginRead drops the object. Those two also end the life of the
    // returned reference.
    if (!m_fmtText)
        m_fmtText = std::make_unique<TCellFmtText>(LocaleSettings::current());
    // Set on each call because the date system may have changed since the formatter was created.
    m_fmtText->SetDate1904(m_workbook.WorkbookPr.Date1904);
    return *m_fmtText;
}

void TSmlManager::Clear()
{
    // The formatter caches masks by number-format id, and those ids lose their meaning once the
    // style sheet is emptied.
    m_fmtText.reset();
    m_worksheets.Clear();  // also the shared strings and the style sheet
    m_workbook.Clear();
    m_fileData.Clear();
}

void TSmlManager::BeginRead()
{
    m_reading = true;
    // Back to the 1900 date system, so a setting from an earlier read does not carry over. Sheets
    // and styles are not emptied here; that is left to Clear.
    m_workbook.WorkbookPr.Date1904 = false;
    m_fmtText.reset();
}

void TSmlManager::EndRead()
{
    m_reading = false;
    // Done at the end so that palette entries changed during the read are taken into account.
    m_styleSheet.ResolveIndexedColors();
    if (!m_sst.HashValid())  // the adders keep it up to date during a read
        m_sst.RebuildHash();
    // Compacting waits until no more cells are being added by the read.
    for (const auto& ws : m_worksheets)
        ws->Cells().Compact();
}
