#include "spreadsheet/model/USmlManager.h"

#include "platform/LocaleSettings.h"
#include "spreadsheet/model/UCellFmtText.h"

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
    m_hashValid = false;
    for (auto& n : m_items)
        if (n->Free)
            return n.get();
    m_items.push_back(std::make_unique<TSmlDefinedName>());
    return m_items.back().get();
}

TSmlDefinedName* TSmlDefinedNames::Add(const QString& name, int localSheetId)
{
    TSmlDefinedName* n = takeItem();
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
    if (localSheetId >= 0) {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const TSmlDefinedName* n = m_items[i].get();
            if (!n->Free && n->LocalSheetId == localSheetId && n->Name.toUpper() == upper)
                return static_cast<int>(i);
        }
    }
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
    BookViews.assign(1, TSmlBookView{});
    Sheets.clear();
    DefinedNames.Clear();
    FunctionGroups.clear();
    BuiltinFunctionGroupCount = 16;
    CalcId = 125725;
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
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')))
            return u'\'' + Name + u'\'';
    }
    return Name;
}

TSmlDataWorksheet* TSmlDataWorksheets::Add(int sheetId)
{
    auto ws = std::make_unique<TSmlDataWorksheet>(Count(), m_styleSheet, m_sst);
    TSmlDataWorksheet* p = TIndexObjectList<TSmlDataWorksheet>::Add(std::move(ws));
    p->SheetId = sheetId < 0 ? Count() : sheetId;
    return p;
}

void TSmlDataWorksheets::Clear()
{
    ClearItems();
    m_sst->Clear();
    m_styleSheet->Clear();
}

int TSmlDataWorksheets::Find(const QString& name) const
{
    const QString upper = name.toUpper();
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<std::size_t>(i)]->Name.toUpper() == upper)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Package data

namespace {
const QLatin1StringView kRelWorksheet("http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet");
const QLatin1StringView kRelTable("http://schemas.openxmlformats.org/officeDocument/2006/relationships/table");
const QLatin1StringView kRelOfficeDocument(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");
}  // namespace

void TSmlFileData::Clear()
{
    PackageParts.clear();
    WorkbookParts.clear();
    SheetIds.clear();
    SheetParts.clear();
}

void TSmlFileData::RegisterSheet(const QString& rId)
{
    SheetIds.push_back(rId);
    SheetParts.emplace_back();
}

void TSmlFileData::KeepPart(const QString& parentRelType, const QString& parentRId, const QString& relType,
                            const QString& target, const QByteArray& data, const QString& contentType)
{
    const qsizetype slash = target.lastIndexOf(u'/');
    const QString fileName = slash < 0 ? target : target.mid(slash + 1);
    if (fileName == QLatin1StringView("calcChain.xml") || fileName == QLatin1StringView("app.xml")
        || fileName.startsWith(QLatin1StringView("printerSettings")))
        return;
    TXLSSavedFileData part{relType, target, contentType, data};
    if (parentRelType == kRelWorksheet) {
        std::size_t i = 0;
        while (i < SheetIds.size() && SheetIds[i] != parentRId)
            ++i;
        if (i == SheetIds.size())
            throw EXLSError(QStringLiteral("Unknown OPC sheet id \"%1\"").arg(parentRId));
        (relType == kRelTable ? SheetParts[i].Tables : SheetParts[i].Others).push_back(std::move(part));
    } else if (parentRelType == kRelOfficeDocument) {
        WorkbookParts.push_back(std::move(part));
    } else {
        PackageParts.push_back(std::move(part));
    }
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
    if (!m_fmtText)
        m_fmtText = std::make_unique<TCellFmtText>(LocaleSettings::current());
    m_fmtText->SetDate1904(m_workbook.WorkbookPr.Date1904);
    return *m_fmtText;
}

void TSmlManager::Clear()
{
    m_fmtText.reset();
    m_worksheets.Clear();  // also the shared strings and the style sheet
    m_workbook.Clear();
    m_fileData.Clear();
}

void TSmlManager::BeginRead()
{
    m_reading = true;
    m_workbook.WorkbookPr.Date1904 = false;
    m_fmtText.reset();
}

void TSmlManager::EndRead()
{
    m_reading = false;
    m_styleSheet.ResolveIndexedColors();
    if (!m_sst.HashValid())  // the adders keep it up to date during a read
        m_sst.RebuildHash();
    for (const auto& ws : m_worksheets)
        ws->Cells().Compact();
}
