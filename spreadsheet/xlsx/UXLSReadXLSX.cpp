#include "spreadsheet/xlsx/UXLSReadXLSX.h"

#include "foundation/UBooleanText.h"
#include "foundation/UDateTimeValue.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "spreadsheet/model/UXLSReadProgress.h"
#include "spreadsheet/xlsx/UXrdXmlTree.h"

#include <QBuffer>
#include <QFile>
#include <QPointer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// A package read from a QIODevice that is not a plain file: seek and read. Once the device
// is gone or closed (the read is over, and a kept part's bytes are asked for), reads fail.
class TXLSDeviceSource : public TXLSRandomSource {
public:
    explicit TXLSDeviceSource(QIODevice& d) : m_dev(&d), m_base(d.pos()), m_size(d.size() - m_base) {}
    int64_t Size() const override { return m_size; }
    int64_t ReadAt(int64_t offset, char* buffer, int64_t count) const override
    {
        if (!m_dev || !m_dev->isOpen())
            throw EXLSXReadError(QStringLiteral("The workbook's stream is closed"));
        if (!m_dev->seek(m_base + offset))
            return 0;
        int64_t done = 0;
        while (done < count) {
            const qint64 n = m_dev->read(buffer + done, count - done);
            if (n <= 0)
                break;
            done += n;
        }
        return done;
    }
    QString Name() const override { return QStringLiteral("stream"); }

private:
    QPointer<QIODevice> m_dev;
    int64_t m_base;
    int64_t m_size;
};

// "B7" -> column 1, row 6. Only plain references (no "$") inside the sheet's limits.
bool parseCellRef(std::string_view s, int& col, int& row)
{
    const char* p = s.data();
    const char* const e = p + s.size();
    int c = 0;
    const char* const letters = p;
    for (; p < e; ++p) {
        const unsigned u = unsigned(uint8_t(*p) | 0x20) - unsigned('a');   // either case
        if (u > 25u)
            break;
        if (p - letters == 3)
            return false;
        c = c * 26 + int(u) + 1;
    }
    if (p == letters || p == e)
        return false;
    int r = 0;
    for (; p < e; ++p) {
        const unsigned d = unsigned(uint8_t(*p)) - unsigned('0');
        if (d > 9u)
            return false;
        r = r * 10 + int(d);
        if (r > XLS_MAXROW + 1)
            return false;
    }
    if (r == 0 || c - 1 > XLS_MAXCOL)
        return false;
    col = c - 1;
    row = r - 1;
    return true;
}

// A cell reference that gives no position: none at all, or digits alone (some generators
// write r="0" on every cell). The cell then follows the one before it in its row.
bool positionByOrder(std::string_view ref)
{
    return std::all_of(ref.begin(), ref.end(), [](char c) { return c >= '0' && c <= '9'; });
}

inline int hexDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool readDigits(std::string_view s, size_t& pos, size_t count, int& out)
{
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    pos += count;
    out = v;
    return true;
}

QString utf8(std::string_view s) { return XrdToQString(s); }


// The decimal exponent of the leading digit of a decimal text ("0.00012e-3" is -7), for a
// text the conversion found out of range: below 0 it is too small for a double, else too large.
int64_t leadingExponent(std::string_view t)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    int64_t intDigits = 0, zerosAfterPoint = 0;
    bool seenNonZero = false, inFraction = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.') {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            if (!inFraction) {
                if (seenNonZero || c != '0') {
                    seenNonZero = true;
                    ++intDigits;
                }
            } else if (!seenNonZero) {
                if (c == '0')
                    ++zerosAfterPoint;
                else
                    seenNonZero = true;
            }
        } else {
            break;
        }
    }
    int64_t exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool neg = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
            exponent = std::min<int64_t>(exponent * 10 + (t[i] - '0'), int64_t(1) << 40);
        if (neg)
            exponent = -exponent;
    }
    return (intDigits > 0 ? intDigits - 1 : -(zerosAfterPoint + 1)) + exponent;
}

// The number a cell's value holds: a decimal with "." ("-1.5", "2.5E-3"); false for anything
// else (words, a decimal comma, hexadecimal, NaN, infinities, a magnitude past the largest
// double). A magnitude below the smallest double reads as 0.
bool cellNumber(std::string_view v, double& out)
{
    if (TryXmlStrToFloat(v, out))
        return std::isfinite(out);
    std::string_view t = XmlTrimBlanks(v);
    const bool negative = !t.empty() && t.front() == '-';
    std::string_view body = t;
    if (!body.empty() && (body.front() == '+' || body.front() == '-'))
        body.remove_prefix(1);
    double probe = 0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), probe, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range && r.ptr == body.data() + body.size() && leadingExponent(body) < 0) {
        out = negative ? -0.0 : 0.0;
        return true;
    }
    return false;
}

// The quoted raw text of a value for a message, cut when long.
QString quoted(std::string_view v)
{
    QString t = utf8(v.substr(0, 64));
    if (v.size() > 64)
        t += QChar(0x2026);
    return QLatin1Char('"') + t + QLatin1Char('"');
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TXLSReadXLSX::TXLSReadXLSX(TSmlManager* manager) : FManager(manager) {}
TXLSReadXLSX::~TXLSReadXLSX() = default;

QString TXLSReadXLSX::DecodeEscapes(std::string_view s)
{
    QString t = utf8(s);
    if (s.find("_x") == std::string_view::npos)
        return t;
    QString out;
    out.reserve(t.size());
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (t[i] == QLatin1Char('_') && i + 6 < n && t[i + 1] == QLatin1Char('x') && t[i + 6] == QLatin1Char('_')) {
            int v = 0;
            bool ok = true;
            for (int k = 2; k < 6; ++k) {
                const int d = hexDigit(t[i + k].unicode());
                if (d < 0) {
                    ok = false;
                    break;
                }
                v = v * 16 + d;
            }
            if (ok) {
                out += QChar(char16_t(v));
                i += 6;
                continue;
            }
        }
        out += t[i];
    }
    return out;
}

bool TXLSReadXLSX::IsoToSerial(std::string_view s, bool date1904, double& serial)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    size_t p = 0;
    double days = 0;
    bool haveDate = false;
    int y = 0, mo = 0, d = 0;
    if (s.size() >= 10 && s[4] == '-') {
        if (!readDigits(s, p, 4, y) || s[p++] != '-' || !readDigits(s, p, 2, mo) || p >= s.size() || s[p++] != '-' ||
            !readDigits(s, p, 2, d))
            return false;
        if (mo < 1 || mo > 12 || d < 1 || d > 31)
            return false;
        days = double(TDateTimeValue::SerialDayFromCivil(y, mo, d, date1904));
        haveDate = true;
        if (p < s.size() && (s[p] == 'T' || s[p] == ' '))
            ++p;
    }
    double frac = 0;
    if (p < s.size()) {
        int hh = 0, mi = 0, ss = 0;
        if (!readDigits(s, p, 2, hh) || p >= s.size() || s[p++] != ':' || !readDigits(s, p, 2, mi))
            return false;
        double sec = 0;
        if (p < s.size() && s[p] == ':') {
            ++p;
            if (!readDigits(s, p, 2, ss))
                return false;
            sec = ss;
            if (p < s.size() && s[p] == '.') {
                size_t q = p + 1;
                while (q < s.size() && s[q] >= '0' && s[q] <= '9')
                    ++q;
                double f = 0;
                std::from_chars(s.data() + p, s.data() + q, f);
                sec += f;
                p = q;
            }
        }
        if (hh > 24 || mi > 59 || sec >= 61)
            return false;
        // A zone designator is ignored: the serial is the wall-clock time as written.
        if (p < s.size() && s[p] == 'Z')
            ++p;
        else if (p < s.size() && (s[p] == '+' || s[p] == '-'))
            p = s.size();
        frac = (hh * 3600.0 + mi * 60.0 + sec) / 86400.0;
    } else if (!haveDate) {
        return false;
    }
    if (p != s.size())
        return false;
    serial = days + frac;
    return true;
}

void TXLSReadXLSX::PrepareDoc(TXRDDocXLSX& doc)
{
    TXLSErrorManager* em = FManager->Errors();
    doc.SkipWarnings = !em || em->SkipXMLWarnings;
    doc.Errors().ErrorCallback = [em](TXrdPErrors& e) {
        if (em)
            em->Warning(e.Message, 2001);
    };
}

void TXLSReadXLSX::Read(std::shared_ptr<const TXLSRandomSource> source)
{
    FCellCount = 0;
    FRowCount = 0;
    FProgress = FManager->ReadProgress;
    FPackage.OpenRead(std::move(source));
    TOPCItem* wb = FPackage.WorkbookItem();
    if (wb->Path.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive))
        throw EXLSXReadError(QStringLiteral("The binary workbook format (.xlsb) is not supported"));
    ReadDocumentPart([this] { return FPackage.GetCoreProperties(); }, FManager->FileData().CoreProperties);
    ReadStyles();
    ReadSST();
    ReadDocumentPart([this] { return FPackage.GetConnections(); }, FManager->Workbook().Connections);
    ReadWorkbook();
    ReadWorksheets();
    FManager->FileData().KeepUnread(FPackage);
    FPackage.Close();
}

void TXLSReadXLSX::ReadDocumentPart(const std::function<TOPCItem*()>& find, TSmlXmlPart& target)
{
    TSmlXmlPart part;
    try {
        if (TOPCItem* item = find()) {
            if (item->TargetMode != 1)
                throw EXLSXReadError(QStringLiteral("The part \"%1\" lies outside the package").arg(item->GetTarget()));
            part.PartName = item->Path;
            // Opened without taking it: only a part read whole counts as handled; one that
            // cannot be read stays among the kept parts, as it lies in the file.
            std::unique_ptr<TXLSInStream> s = FPackage.OpenPart(item, false);
            if (s->GetSize() > TSmlXmlPart::DocumentPartLimit)   // refused before it is inflated
                throw EXLSXReadError(QStringLiteral("The part \"%1\" of \"%2\" inflates to %3 bytes, more than the %4 "
                                                    "such a part may hold")
                                         .arg(item->Path, FPackage.Archive().ArchiveName())
                                         .arg(s->GetSize())
                                         .arg(TSmlXmlPart::DocumentPartLimit));
            TXrdXmlTreeReader::Load(*s, part.Document);
            item->Handled = true;
        }
    } catch (const Exception& e) {
        part.Document = TXLSXmlElement{};
        part.Failure = e.message();
        if (TXLSErrorManager* em = FManager->Errors())
            em->Warning(e.message(), 2002);
    }
    const auto lock = TXLSReadProgress::LockOf(FProgress);
    target = std::move(part);
}

// ---------------------------------------------------------------------------------------------
// Shared strings

TSmlFont* TXLSReadXLSX::RunFont(TCT_RPrElt& rpr)
{
    TSmlFont tmp;
    ReadFont(rpr, tmp);
    TSmlFonts& fonts = FManager->StyleSheet().Fonts;
    if (TSmlFont* f = fonts.FindEqual(&tmp))
        return f;
    // Writers put run fonts that the styles part does not list (comments, rich text); the
    // run keeps its font by adding it.
    TSmlFont* f = fonts.Add();
    f->Assign(tmp);
    return f;
}

QString TXLSReadXLSX::RichText(TCT_Rst& rst, std::vector<TXLSFontRun>* runs, bool& tooLong)
{
    tooLong = rst.TooLong;
    if (tooLong)
        return QString();
    QString text;
    if (rst.R.Count() == 0) {
        text = DecodeEscapes(rst.T);
    } else {
        if (rst.HasT)
            text = DecodeEscapes(rst.T);
        for (size_t i = 0; i < rst.R.Count(); ++i) {
            TCT_RElt* r = rst.R[i];
            if (runs) {
                if (r->RPr.WasRead())
                    runs->push_back({int32_t(text.size()), RunFont(r->RPr)});
                else if (!runs->empty() || !text.isEmpty())
                    runs->push_back({int32_t(text.size()), FManager->StyleSheet().Fonts.Find(0)});
            }
            text += DecodeEscapes(r->T);
        }
    }
    if (text.size() > XLS_MAXCELLTEXT) {
        tooLong = true;
        if (runs)
            runs->clear();
        return QString();
    }
    return text;
}

void TXLSReadXLSX::ReadSST()
{
    std::unique_ptr<TXLSInStream> s = FPackage.GetSharedStrings();
    if (!s)
        return;
    // The table holds no more than its part can write out; a part past any real workbook's is
    // refused before it is inflated (its entry cannot deliver more than it declares).
    if (s->GetSize() > SharedStringsPartLimit)
        throw EXLSXReadError(QStringLiteral("The shared strings part \"%1\" of \"%2\" inflates to %3 bytes, more than the "
                                            "%4 a shared-string table may hold")
                                 .arg(s->Name(), FPackage.Archive().ArchiveName())
                                 .arg(s->GetSize())
                                 .arg(SharedStringsPartLimit));
    TXRDDocXLSX doc;
    PrepareDoc(doc);
    TSmlDataSST& sst = FManager->SST();
    std::vector<TXLSFontRun> runs;
    doc.Sst().OnItem = [&](TCT_Rst& item) {
        bool tooLong = false;
        if (item.R.Count() == 0 && !item.TooLong) {
            sst.AddPlainString(DecodeEscapes(item.T));   // a text past the cell limit is marked there
        } else {
            runs.clear();
            const QString text = RichText(item, &runs, tooLong);
            if (tooLong)
                sst.AddTooLongString();
            else if (runs.empty())
                sst.AddPlainString(text);
            else
                sst.AddRichString(text, runs);
        }
        item.Clear();
    };
    // The declared count, trusted no further than the part's size allows (an item takes 17
    // bytes at the least) and up to a few million items, reserves the table's room.
    const int64_t partSize = s->GetSize();
    doc.Sst().OnCount = [&sst, partSize](int64_t declared) {
        const int64_t items = std::min<int64_t>({declared, partSize / 17, int64_t(4) << 20});
        if (items > 0)
            sst.Reserve(size_t(items), size_t(partSize));   // the texts take no more than the part
    };
    doc.SetFastContent("sst", 1, [&sst, &doc](const char* data, size_t size) {
        return FastSharedStrings(data, size, doc.SpacePreserved(), sst);
    });
    doc.LoadFromStream(*s);
}

// ---------------------------------------------------------------------------------------------
// Workbook

void TXLSReadXLSX::ReadWorkbook()
{
    std::unique_ptr<TXLSInStream> s = FPackage.GetWorkbook();
    TXRDDocXLSX doc;
    PrepareDoc(doc);
    TSmlDataWorkbook& book = FManager->Workbook();
    doc.Workbook().DefinedNames.OnName = [&](TCT_DefinedName& n) {
        // Names are kept as text, never compiled: no workbook fails over a defined name.
        try {
            TSmlDefinedName* dn = book.DefinedNames.Add(utf8(n.Name), n.LocalSheetId);
            if (dn) {
                dn->Definition = utf8(n.Content);
                dn->Hidden = n.Hidden;
            }
        } catch (const Exception&) {
        }
    };
    doc.LoadFromStream(*s);
    TCT_Workbook& wb = doc.Workbook();
    if (doc.RootElement().DocumentElement != "workbook")
        throw EXLSXReadError(QStringLiteral("The workbook part \"%1\" holds no workbook").arg(s->Name()));
    book.WorkbookPr.Date1904 = wb.WorkbookPr.WasRead() && wb.WorkbookPr.Date1904;
    CheckWorkbookParts(wb);
    for (size_t i = 0; i < wb.Sheets.Sheet.Count(); ++i) {
        TCT_Sheet* sh = wb.Sheets.Sheet[i];
        TSmlSheet e;
        e.Name = DecodeEscapes(sh->Name);
        e.SheetId = sh->SheetId;
        e.State = TSmlSheetState(sh->State <= 2 ? sh->State : 0);
        e.RId = utf8(sh->RId);
        book.Sheets.push_back(e);
    }
}

void TXLSReadXLSX::CheckWorkbookParts(TCT_Workbook& wb)
{
    TOPCItem* book = FPackage.WorkbookItem();
    for (size_t i = 0; i < wb.ExternalReferences.ExternalReference.Count(); ++i)
        FPackage.CheckRelated(book, utf8(wb.ExternalReferences.ExternalReference[i]->RId), opcrel::ExternalLink,
                              QStringLiteral("Can not find ExternalLink in OPC"));
    for (size_t i = 0; i < wb.PivotCaches.PivotCache.Count(); ++i) {
        const QString id = utf8(wb.PivotCaches.PivotCache[i]->RId);
        FPackage.CheckRelated(book, id, opcrel::PivotCacheDefinition, QStringLiteral("Can not find pivotCacheDefintion %1 in OPC"));
        TOPCItem* def = book->FindChild(id);
        for (int k = 0; def && k < def->ChildCount(); ++k) {
            TOPCItem* rec = def->GetItems(k);
            if (rec->IsType(opcrel::PivotCacheRecords) && !FPackage.PartExists(rec))
                throw EXLSXReadError(QStringLiteral("Can not find pivotCacheRecords %1 in OPC").arg(rec->Id));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Worksheets

void TXLSReadXLSX::ReadWorksheets()
{
    TSmlDataWorkbook& book = FManager->Workbook();
    TSmlDataWorksheets& sheets = FManager->Worksheets();
    const int first = sheets.Count();
    for (const TSmlSheet& e : book.Sheets) {
        TSmlDataWorksheet* ws = sheets.Add(e.SheetId - 1);
        ws->Name = e.Name;
        ws->State = e.State;
        ws->RId = e.RId;
    }
    if (FProgress)
        FProgress->SheetsListed(sheets.Count());
    for (int i = first; i < sheets.Count(); ++i) {
        TSmlDataWorksheet* ws = sheets.Items(i);
        if (FProgress)
            FProgress->SheetBegins(i);
        FManager->FileData().RegisterSheet(ws->RId);
        // A sheet listed with an empty relationship id names no part: it keeps its name and
        // place and holds nothing (an import of it says so). An id that names no relationship
        // is a damaged package and ends the read.
        const bool noPart = ws->RId.isEmpty() && !FPackage.WorkbookItem()->FindChild(ws->RId);
        TOPCItem* item = noPart ? nullptr : FPackage.SheetItem(ws->RId);
        ws->IsChartSheet = item && item->IsType(opcrel::Chartsheet);
        if (item && item->IsType(opcrel::Worksheet))
            ReadWorksheet(ws, item);
        else if (ws->IsChartSheet)
            ReadChartsheet(ws, item);
        // Dialog and macro sheets have no cells for us: an empty sheet at their position.
        if (FProgress)
            FProgress->SheetEnds();
    }
    book.Sheets.clear();
}

void TXLSReadXLSX::ReadChartsheet(TSmlDataWorksheet* sheet, TOPCItem* item)
{
    // Parsed to check it; the sheet reads as empty, and its part is kept as it is.
    std::unique_ptr<TXLSInStream> s = FPackage.OpenPart(item, false);
    TXRDDocXLSX doc;
    PrepareDoc(doc);
    doc.LoadFromStream(*s);
    TCT_Chartsheet& cs = doc.Chartsheet();
    if (cs.Drawing.WasRead())
        FPackage.CheckRelated(item, utf8(cs.Drawing.RId), opcrel::Drawing, QStringLiteral("Can not find Drawing in OPC"));
    if (cs.LegacyDrawing.WasRead())
        FPackage.CheckRelated(item, utf8(cs.LegacyDrawing.RId), opcrel::VmlDrawing, QStringLiteral("Can not find VmlDrawing %1 in OPC"));
}

void TXLSReadXLSX::ReadWorksheet(TSmlDataWorksheet* sheet, TOPCItem* item)
{
    FAreas.clear();
    FSheet = sheet;
    FCells = &sheet->Cells();
    FXFCount = FManager->StyleSheet().XFs.Count();
    FSSTCount = FManager->SST().Count();
    FCurRow = -1;
    FPrevRow = -1;
    FLastCol = -1;
    FRowsBegun = false;
    FSealed = 0;
    bool rowOpen = false;

    std::unique_ptr<TXLSInStream> s = FPackage.OpenPart(item);
    TXRDDocXLSX doc;
    PrepareDoc(doc);
    TCT_Worksheet& w = doc.Worksheet();
    FSheetElement = &w;
    TCT_Row& rowElement = w.SheetData.Row;
    auto openRow = [&]() {
        if (rowOpen)
            return;
        if (rowElement.R < 0 || rowElement.R > XLS_MAXROW + 1)
            throw EXLSXReadError(QStringLiteral("Invalid row number %1 (sheet \"%2\")").arg(rowElement.R).arg(FSheet->Name));
        FCurRow = rowElement.R > 0 ? rowElement.R - 1 : FPrevRow + 1;
        if (FCurRow > XLS_MAXROW)
            throw EXLSXReadError(QStringLiteral("Too many rows (sheet \"%1\")").arg(FSheet->Name));
        FLastCol = -1;
        rowOpen = true;
        BeginRows();
    };
    w.SheetData.Row.OnCell = [&](TCT_Cell& c) {
        openRow();
        const auto lock = TXLSReadProgress::LockOf(FProgress);
        ReadCell(c);
    };
    w.SheetData.OnRow = [&](TCT_Row& r) {
        openRow();
        const auto lock = TXLSReadProgress::LockOf(FProgress);
        ReadRow(r);
        FPrevRow = FCurRow;
        rowOpen = false;
        if (FProgress)
            SettleRows(FCurRow + 1);
    };
    doc.OnColumn = [&](TCT_Col& c) { ReadCol(c); };
    if (FastRowsEnabled)
        doc.SetFastContent("sheetData", 2, [this, &doc](const char* data, size_t size) { return FastRows(data, size, doc); });
    doc.LoadFromStream(*s);
    if (doc.RootElement().DocumentElement != "worksheet")
        throw EXLSXReadError(QStringLiteral("The part \"%1\" of sheet \"%2\" holds no worksheet").arg(s->Name(), sheet->Name));

    BeginRows();  // a sheet without rows
    const auto lock = TXLSReadProgress::LockOf(FProgress);
    // The declared range is kept as the file's hint; the used range is what the cells cover.
    TXLSCellArea area;
    if (!w.Dimension.Ref.empty() && AreaTextToArea(utf8(w.Dimension.Ref), area))
        sheet->SetDimension(area);

    for (size_t i = 0; i < w.TableParts.TablePart.Count(); ++i)
        FPackage.CheckRelated(item, utf8(w.TableParts.TablePart[i]->RId), opcrel::Table, QStringLiteral("Can not find Table in OPC"));
    if (w.Drawing.WasRead())
        FPackage.CheckRelated(item, utf8(w.Drawing.RId), opcrel::Drawing, QStringLiteral("Can not find Drawing in OPC"));
    if (w.LegacyDrawing.WasRead())
        FPackage.CheckRelated(item, utf8(w.LegacyDrawing.RId), opcrel::VmlDrawing, QStringLiteral("Can not find VmlDrawing %1 in OPC"));
    for (int k = 0; k < item->ChildCount(); ++k) {
        TOPCItem* c = item->GetItems(k);
        if (c->IsType(opcrel::PivotTable) && !FPackage.PartExists(c))
            throw EXLSXReadError(QStringLiteral("Can not find pivotTable %1 in OPC").arg(c->Id));
        // The comments part is parsed to check it; nothing shows comments, so it is kept as
        // it is, and a comments part the package lacks is passed over.
        if (c->IsType(opcrel::Comments) && c->TargetMode == 1 && FPackage.PartExists(c)) {
            std::unique_ptr<TXLSInStream> cs = FPackage.OpenPart(c, false);
            TXRDDocXLSX comments;
            PrepareDoc(comments);
            comments.LoadFromStream(*cs);
        }
    }
    FCells->Compact();
    FSheet = nullptr;
    FCells = nullptr;
    FSheetElement = nullptr;
}

void TXLSReadXLSX::BeginRows()
{
    if (FRowsBegun)
        return;
    FRowsBegun = true;
    // Writers put the dimension before the rows: a watcher may take it as the sheet's claim.
    TXLSCellArea area;
    if (FProgress && FSheetElement && !FSheetElement->Dimension.Ref.empty() &&
        AreaTextToArea(utf8(FSheetElement->Dimension.Ref), area))
        FProgress->SheetDeclares(area, XLS_MAXROW, XLS_MAXCOL);
}

void TXLSReadXLSX::SettleRows(int rows)
{
    // Called with the progress' lock held, once the cells of a row are stored.
    if (rows <= FSealed)
        return;
    FSealed = rows;
    FCells->SealRows(rows);
    FProgress->RowsSettled(rows);
}

bool TXLSReadXLSX::FastRowsEnabled = true;

namespace {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

inline const char* skipBlanks(const char* p, const char* end)
{
    while (p < end && isBlank(*p))
        ++p;
    return p;
}

inline bool startsWith(const char* p, const char* end, std::string_view s)
{
    return size_t(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

// name="value" at p; the position after the closing quote, or nullptr for anything the
// general scan would read otherwise (blanks around "=", references, tabs or line ends in the
// value, which it normalises) or refuse.
const char* scanAttribute(const char* p, const char* end, std::string_view& name, std::string_view& value)
{
    const char* const n0 = p;
    while (p < end && *p != '=' && !isBlank(*p) && *p != '>' && *p != '/' && *p != '<' && *p != '"' && *p != '\'')
        ++p;
    if (p == n0 || p + 1 >= end || *p != '=' || (p[1] != '"' && p[1] != '\''))
        return nullptr;
    name = std::string_view(n0, size_t(p - n0));
    const char q = p[1];
    p += 2;
    const char* const v0 = p;
    while (p < end && *p != q) {
        const char c = *p;
        if (c == '<' || c == '&' || c == '\t' || c == '\n' || c == '\r')
            return nullptr;
        ++p;
    }
    if (p >= end)
        return nullptr;
    value = std::string_view(v0, size_t(p - v0));
    return p + 1;
}

// The attributes of a start tag from p (just after its name) to its ">" or "/>": each one is
// handed to take(name, value), which returns false to refuse it. Returns the position after
// the tag (selfClose set), or nullptr when the tag is refused, malformed or cut by end.
template <class Take>
const char* scanTag(const char* p, const char* end, bool& selfClose, Take take)
{
    std::string_view name, value;
    for (;;) {
        if (p >= end)
            return nullptr;
        if (*p == '>') {
            selfClose = false;
            return p + 1;
        }
        if (*p == '/') {
            if (p + 1 >= end || p[1] != '>')
                return nullptr;
            selfClose = true;
            return p + 2;
        }
        if (!isBlank(*p))
            return nullptr;
        p = skipBlanks(p, end);
        if (p < end && (*p == '>' || *p == '/'))
            continue;
        p = p < end ? scanAttribute(p, end, name, value) : nullptr;
        if (!p || !take(name, value))
            return nullptr;
    }
}

// Plain character data from p up to the closing tag close: no markup, references or carriage
// returns (the general scan decodes and normalises those). The position after the closing
// tag, or nullptr.
const char* scanText(const char* p, const char* end, std::string_view close, std::string_view& text)
{
    const char* const t0 = p;
    while (p < end && *p != '<') {
        if (*p == '&' || *p == '\r')
            return nullptr;
        ++p;
    }
    if (!startsWith(p, end, close))
        return nullptr;
    text = std::string_view(t0, size_t(p - t0));
    return p + close.size();
}

// Decimal digits only, at most 9 of them.
inline bool plainIndex(std::string_view v, int& out)
{
    if (v.empty() || v.size() > 9)
        return false;
    int x = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return false;
        x = x * 10 + (c - '0');
    }
    out = x;
    return true;
}

// A prefixed attribute the element parsers pass over: its prefix must be declared (and not
// declare one itself), and not be xml (xml:space changes how the texts inside are taken).
inline bool ignoredAttribute(std::string_view name, const TXRDDocBase& doc)
{
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == name.size())
        return false;
    const std::string_view prefix = name.substr(0, colon);
    return prefix != "xmlns" && prefix != "xml" && doc.PrefixBound(prefix);
}

// A plain string text at p, <t>text</t> or <t xml:space="preserve">text</t>, as the
// spreadsheet application takes it (XlsxShownText outside xml:space="preserve"; preserved
// tells whether the element around it already is). The position after </t>, or nullptr for
// any other shape.
const char* scanStringText(const char* p, const char* end, bool preserved, std::string_view& text)
{
    if (startsWith(p, end, "<t/>")) {
        text = {};
        return p + 4;
    }
    if (startsWith(p, end, "<t>")) {
        p += 3;
    } else if (startsWith(p, end, "<t xml:space=\"preserve\">")) {
        p += 24;
        preserved = true;
    } else {
        return nullptr;
    }
    p = scanText(p, end, "</t>", text);
    if (p && !preserved)
        text = XlsxShownText(text);
    return p;
}

}  // namespace

size_t TXLSReadXLSX::FastSharedStrings(const char* data, size_t size, bool preserved, TSmlDataSST& sst)
{
    // Items of the common shape, <si><t>plain text</t></si> (the text's xml:space aside), are
    // taken straight from the text; any other item is left to the element parsers, which give
    // the same item. ASCII without escapes goes into the table as it stands.
    const char* const end = data + size;
    const char* p = data;
    size_t taken = 0;
    for (;;) {
        const char* q = skipBlanks(p, end);
        if (!startsWith(q, end, "<si>"))
            break;
        std::string_view text;
        q = scanStringText(q + 4, end, preserved, text);
        if (!q)
            break;
        if (!startsWith(q, end, "</si>"))
            break;
        p = q + 5;
        taken = size_t(p - data);
        bool ascii = true;
        for (size_t i = 0; ascii && i < text.size(); ++i)
            ascii = uint8_t(text[i]) < 0x80 && !(text[i] == '_' && i + 1 < text.size() && text[i + 1] == 'x');
        if (ascii)
            sst.Add8BitString(int(std::min<size_t>(text.size(), size_t(INT32_MAX))), reinterpret_cast<const uint8_t*>(text.data()));
        else
            sst.AddPlainString(DecodeEscapes(text));
    }
    return taken;
}

size_t TXLSReadXLSX::FastRows(const char* data, size_t size, const TXRDDocBase& doc)
{
    // Plain rows (only "r" and "spans") of cells with "r", "s", "t" and at most one <v> value
    // or plain inline string: what spreadsheet programs write for data. Each row is scanned whole first; a row of any
    // other shape is left to the element parsers, so that every row is read one way or the
    // other, with the same result and the same errors.
    const char* const end = data + size;
    const char* p = data;
    size_t taken = 0;
    while (FAreas.empty()) {
        const char* q = skipBlanks(p, end);
        const char* rowEnd = nullptr;
        if (!startsWith(q, end, "<row") || !ScanFastRow(q, end, doc, rowEnd))
            break;
        FCurRow = FFastRow;
        FLastCol = -1;
        BeginRows();
        const auto lock = TXLSReadProgress::LockOf(FProgress);
        for (const FastCell& c : FFastCells) {
            ++FCellCount;
            FLastCol = c.Col;
            if (c.Type == 7)
                StoreText(c.Col, c.Row, c.V, c.XF);   // a plain inline string
            else
                StoreValue(c.Col, c.Row, c.XF, c.Type, c.HasV, c.V);
        }
        ++FRowCount;
        FPrevRow = FCurRow;
        if (FProgress)
            SettleRows(FCurRow + 1);
        p = rowEnd;
        taken = size_t(p - data);
    }
    return taken;
}

bool TXLSReadXLSX::ScanFastRow(const char* p, const char* end, const TXRDDocBase& doc, const char*& rowEnd)
{
    FFastCells.clear();
    int r = 0;
    bool selfClose = false;
    p = scanTag(p + 4, end, selfClose, [&](std::string_view name, std::string_view value) {   // after "<row"
        if (name == "r")
            return plainIndex(value, r);
        return name == "spans" || ignoredAttribute(name, doc);
    });
    if (!p)
        return false;
    if (r > XLS_MAXROW + 1)
        return false;
    const int row = r > 0 ? r - 1 : FPrevRow + 1;
    if (row > XLS_MAXROW)
        return false;
    FFastRow = row;
    int lastCol = -1;
    while (!selfClose) {
        p = skipBlanks(p, end);
        if (startsWith(p, end, "</row>")) {
            p += 6;
            break;
        }
        if (!startsWith(p, end, "<c") || p + 2 >= end || !(isBlank(p[2]) || p[2] == '>' || p[2] == '/'))
            return false;
        std::string_view ref;
        int xf = 0, type = 1;
        bool cellClosed = false;
        p = scanTag(p + 2, end, cellClosed, [&](std::string_view name, std::string_view value) {   // after "<c"
            if (name == "r") {
                ref = value;
                return true;
            }
            if (name == "s")
                return plainIndex(value, xf);
            if (name == "t") {
                type = XlsxCellTypeCode(value);
                return type >= 0;
            }
            return name == "cm" || name == "vm" || name == "ph" || ignoredAttribute(name, doc);
        });
        if (!p)
            return false;
        bool hasV = false;
        std::string_view v;
        if (!cellClosed) {
            p = skipBlanks(p, end);
            if (type == 6 && startsWith(p, end, "<is>")) {
                // A plain inline string: <is><t>text</t></is>, the text's xml:space aside.
                p = scanStringText(skipBlanks(p + 4, end), end, doc.SpacePreserved(), v);
                if (!p)
                    return false;
                p = skipBlanks(p, end);
                if (!startsWith(p, end, "</is>"))
                    return false;
                p = skipBlanks(p + 5, end);
                type = 7;
            } else if (startsWith(p, end, "<v>")) {
                p = scanText(p + 3, end, "</v>", v);
                if (!p)
                    return false;
                hasV = true;
                p = skipBlanks(p, end);
            }
            if (!startsWith(p, end, "</c>"))
                return false;
            p += 4;
        }
        int col = 0, cellRow = 0;
        if (positionByOrder(ref)) {
            col = lastCol + 1;
            cellRow = row;
            if (col > XLS_MAXCOL)
                return false;
        } else if (!parseCellRef(ref, col, cellRow)) {
            return false;
        }
        lastCol = col;
        if (xf >= FXFCount)
            xf = 0;   // the default style, as ReadCell takes it
        if (type == 4 && !v.empty()) {
            int64_t index = -1;
            if (!TryXmlStrToInt(v, index) || index < 0 || index >= FSSTCount)
                return false;
        }
        FFastCells.push_back({col, cellRow, xf, int8_t(type), hasV, v});
    }
    rowEnd = p;
    return true;
}

void TXLSReadXLSX::ReadCol(TCT_Col& c)
{
    if (c.Min < 1 || c.Max < c.Min || c.Min > XLS_MAXCOL + 1)
        return;   // a column range outside the sheet describes no cells
    const int max = std::min(c.Max, XLS_MAXCOL + 1);
    TSmlXF* xf = FManager->StyleSheet().XFs.Find(c.Style);
    TSmlColumn& col = FSheet->AddColumn(c.Min - 1, max - 1, xf ? xf : FManager->StyleSheet().XFs.Find(0));
    col.Width = c.Width;
    col.OutlineLevel = uint8_t(std::clamp(c.OutlineLevel, 0, 7));
    col.Hidden = c.Hidden;
    col.BestFit = c.BestFit;
    col.CustomWidth = c.CustomWidth;
    col.Phonetic = c.Phonetic;
    col.Collapsed = c.Collapsed;
}

void TXLSReadXLSX::ReadRow(TCT_Row& r)
{
    ++FRowCount;
    const bool plain = r.S == 0 && r.Ht == 0 && !r.Hidden && !r.CustomHeight && !r.Collapsed && !r.ThickTop &&
                       !r.ThickBot && !r.Ph && r.OutlineLevel == 0;
    if (plain && !r.CustomFormat)
        return;   // the store's default header
    TXLSRowHeader h;
    h.XF = uint16_t(r.S >= 0 && r.S < FXFCount ? r.S : 0);   // the default style past the cell styles, as for cells
    if (r.Ht != 0) {
        const double tw = std::nearbyint(r.Ht * 20);
        h.Height = uint16_t(std::clamp(tw, 0.0, 65534.0));
    } else {
        h.Height = 0xFFFF;
    }
    h.Flags = uint8_t((r.Hidden ? 1 : 0) | (r.CustomHeight ? 2 : 0) | (r.Collapsed ? 4 : 0) | (r.ThickTop ? 8 : 0) |
                      (r.ThickBot ? 16 : 0) | (r.Ph ? 32 : 0));
    h.OutlineLevel = uint8_t(std::clamp(r.OutlineLevel, 0, 7));
    FCells->SetRowHeader(FCurRow, h);
}

void TXLSReadXLSX::ReadCell(TCT_Cell& c)
{
    ++FCellCount;
    int col, row;
    if (positionByOrder(c.R)) {
        col = FLastCol + 1;
        row = FCurRow;
        if (col > XLS_MAXCOL)
            throw EXLSXReadError(QStringLiteral("Too many columns (sheet \"%1\", row %2)").arg(FSheet->Name).arg(row + 1));
    } else if (!parseCellRef(c.R, col, row)) {
        throw EXLSXReadError(QStringLiteral("Invalid cell reference \"%1\" (sheet \"%2\", row %3)")
                                 .arg(utf8(c.R), FSheet->Name)
                                 .arg(FCurRow + 1));
    }
    FLastCol = col;
    // A style index past the cell styles (written by some other office suites) is the default
    // style, as the spreadsheet application and other readers take it.
    const int xf = c.S >= 0 && c.S < FXFCount ? c.S : 0;

    if (c.F.WasRead()) {
        StoreFormulaCell(c, col, row, xf);
        return;
    }
    if (!FAreas.empty()) {
        for (const FormulaArea& a : FAreas) {
            if (row >= a.Area.Row1 && row <= a.Area.Row2 && col >= a.Area.Col1 && col <= a.Area.Col2) {
                TXLSFormulaHelper& h = FCells->FormulaHelper();
                h.Clear();
                h.Col = col;
                h.Row = row;
                h.XF = xf;
                h.AnchorCol = a.AnchorCol;
                h.AnchorRow = a.AnchorRow;
                h.FormulaType = a.Array ? xcftArrayChild97 : xcftDataTableChild;
                if (SetCachedResult(h, c, col, row))
                    FCells->StoreFormula();
                else
                    FCells->StoreInvalid(col, row, FFault.Text, FFault.Reason, xf);
                return;
            }
        }
    }

    if (c.T == 6 && c.Is.WasRead()) {   // inline string
        if (c.Is.R.Count() == 0 && !c.Is.TooLong) {
            StoreText(col, row, c.Is.T, xf);
        } else {
            bool tooLong = false;
            const QString text = RichText(c.Is, nullptr, tooLong);
            if (tooLong)
                FCells->StoreInvalid(col, row, {}, QStringLiteral("cell too long"), xf);
            else
                FCells->StoreString(col, row, text, xf);
        }
        return;
    }
    if (c.VTooLong) {
        FCells->StoreInvalid(col, row, {}, QStringLiteral("cell too long"), xf);
        return;
    }
    StoreValue(col, row, xf, c.T, c.HasV, c.V);
}

void TXLSReadXLSX::StoreValue(int col, int row, int xf, int type, bool hasV, std::string_view v)
{
    if (type == 6) {   // an inline string given as a value
        if (hasV)
            StoreText(col, row, v, xf);
        else
            FCells->StoreBlank(col, row, xf);
        return;
    }
    if (v.empty()) {
        FCells->StoreBlank(col, row, xf);
        return;
    }
    switch (type) {
    case 0: {
        bool b = false;
        if (ReadXmlBoolean(v, b))
            FCells->StoreBoolean(col, row, b, xf);
        else
            FCells->StoreInvalid(col, row, utf8(v), QStringLiteral("not a boolean: ") + quoted(v), xf);
        break;
    }
    case 1: {
        double x = 0;
        if (cellNumber(v, x))
            FCells->StoreFloat(col, row, x, xf);
        else if (XmlTrimBlanks(v).empty())
            FCells->StoreBlank(col, row, xf);
        else
            FCells->StoreInvalid(col, row, utf8(v), QStringLiteral("not a number: ") + quoted(v), xf);
        break;
    }
    case 2: {
        double serial = 0;
        if (IsoToSerial(v, FManager->Date1904(), serial))
            FCells->StoreFloat(col, row, serial, xf);
        else
            FCells->StoreString(col, row, utf8(v), xf);
        break;
    }
    case 3: {
        const QString text = utf8(v);
        const TSmlCellError code = ErrorTextToCode(text);
        if (code != errUnknown)
            FCells->StoreError(col, row, code, xf);
        else
            FCells->StoreString(col, row, text, xf);   // an error the model does not know: its text
        break;
    }
    case 4: {
        int64_t index = -1;
        // An index that is no number, or one past the table: the cell has no text, its row's error.
        if (!TryXmlStrToInt(v, index) || index < 0 || index >= FSSTCount)
            FCells->StoreInvalid(col, row, {}, TXLSCellMMU::MissingSharedString(XrdToQString(XmlTrimBlanks(v))), xf);
        else
            FCells->StoreStringIndex(col, row, int(index), xf);
        break;
    }
    case 5:
        StoreText(col, row, v, xf);
        break;
    default:
        FCells->StoreBlank(col, row, xf);
        break;
    }
}

void TXLSReadXLSX::StoreText(int col, int row, std::string_view text, int xf)
{
    // The common case, ASCII without "_xHHHH_" escapes, allocates nothing per cell.
    const size_t n = text.size();
    bool ascii = n < 4096;
    for (size_t i = 0; ascii && i < n; ++i)
        ascii = uint8_t(text[i]) < 0x80 && !(text[i] == '_' && i + 1 < n && text[i + 1] == 'x');
    if (!ascii) {
        FCells->StoreString(col, row, DecodeEscapes(text), xf);
        return;
    }
    FTextBuffer.resize(qsizetype(n));
    char16_t* d = reinterpret_cast<char16_t*>(FTextBuffer.data());
    for (size_t i = 0; i < n; ++i)
        d[i] = char16_t(uint8_t(text[i]));
    FCells->StoreString(col, row, QStringView(FTextBuffer), xf);
}

bool TXLSReadXLSX::SetCachedResult(TXLSFormulaHelper& h, TCT_Cell& c, int col, int row)
{
    const std::string_view v = c.V;
    // The cell then shows the text its file wrote, or nothing for a text too long.
    auto fault = [this, v](const QString& reason) {
        FFault.Text = utf8(v.substr(0, size_t(XLS_MAXCELLTEXT)));
        FFault.Reason = reason;
        return false;
    };
    auto tooLong = [this] {
        FFault.Text.clear();
        FFault.Reason = QStringLiteral("cell too long");
        return false;
    };
    if (c.VTooLong)
        return tooLong();
    switch (c.T) {
    case 0:
        if (!XmlTrimBlanks(v).empty()) {
            bool b = false;
            if (!ReadXmlBoolean(v, b))
                return fault(QStringLiteral("not a boolean: ") + quoted(v));
            h.SetBooleanResult(b);
            return true;
        }
        break;
    case 1:
        if (!XmlTrimBlanks(v).empty()) {
            double x = 0;
            if (!cellNumber(v, x))
                return fault(QStringLiteral("not a number: ") + quoted(v));
            h.SetFloatResult(x);
            return true;
        }
        break;
    case 2: {
        double serial = 0;
        if (IsoToSerial(v, FManager->Date1904(), serial)) {
            h.SetFloatResult(serial);
            return true;
        }
        if (!v.empty()) {
            h.SetStringResult(utf8(v));
            return true;
        }
        break;
    }
    case 3: {
        const QString text = utf8(v);
        const TSmlCellError code = ErrorTextToCode(text);
        if (code != errUnknown)
            h.SetErrorResult(code);
        else
            h.SetStringResult(text);   // #SPILL!, #CALC! ... kept as their text
        return true;
    }
    case 4: {
        int64_t index = -1;
        if (!v.empty()) {
            if (!TryXmlStrToInt(v, index) || index < 0 || index >= FSSTCount) {
                FFault.Text.clear();
                FFault.Reason = TXLSCellMMU::MissingSharedString(XrdToQString(XmlTrimBlanks(v)));
                return false;
            }
            if (FManager->SST().IsTooLong(int(index)))
                return tooLong();
            h.SetStringResult(FManager->SST().GetItemText(int(index)));
            return true;
        }
        break;
    }
    case 5:
        h.SetStringResult(DecodeEscapes(v));
        return true;
    case 6:
        if (c.Is.WasRead()) {
            bool over = false;
            const QString text = RichText(c.Is, nullptr, over);
            if (over)
                return tooLong();
            h.SetStringResult(text);
        } else {
            h.SetStringResult(DecodeEscapes(v));
        }
        return true;
    default:
        break;
    }
    // No cached value (openpyxl writes none): an empty result, never a made-up 0.
    h.SetStringResult(QString());
    return true;
}

void TXLSReadXLSX::StoreFormulaCell(TCT_Cell& c, int col, int row, int xf)
{
    TXLSFormulaHelper& h = FCells->FormulaHelper();
    h.Clear();
    h.Col = col;
    h.Row = row;
    h.XF = xf;
    TCT_CellFormula& f = c.F;
    switch (f.T) {
    case 1:   // array
    case 2: { // data table
        TXLSCellArea a;
        if (!f.Ref.empty() && AreaTextToArea(utf8(f.Ref), a) && !a.IsEmpty()) {
            FAreas.push_back({a, col, row, f.T == 1});
            h.SetTargetArea(a.Col1, a.Row1, a.Col2, a.Row2);
        }
        h.FormulaType = f.T == 1 ? xcftArray : xcftDataTable;
        h.Formula = utf8(f.Content);
        if (f.T == 2) {
            h.TableOptions = uint8_t((f.Dt2D ? 4 : 0) | (f.Dtr ? 8 : 0) | (f.Del1 ? 1 : 0) | (f.Del2 ? 2 : 0));
            int tc = 0, tr = 0;
            if (!f.R1.empty() && parseCellRef(f.R1, tc, tr)) {
                h.SetTableRef1(tc, tr);
                if (!f.R2.empty() && parseCellRef(f.R2, tc, tr))
                    h.SetTableRef2(tc, tr);
            }
        }
        break;
    }
    default:
        // Normal and shared formulas keep their text; a dependent of a shared formula has
        // none of its own and shows its cached value.
        h.FormulaType = xcftNormal;
        h.Formula = utf8(f.Content);
        break;
    }
    h.CalcOptions = (f.Aca ? 1 : 0) | (f.Bx ? 2 : 0) | (f.Ca ? 4 : 0);
    if (!SetCachedResult(h, c, col, row)) {
        FCells->StoreInvalid(col, row, FFault.Text, FFault.Reason, xf);
        return;
    }
    FCells->StoreFormula();
}

// ---------------------------------------------------------------------------------------------
// Styles

TSmlColor TXLSReadXLSX::ReadColor(const TCT_Color& c)
{
    TSmlColor r;
    if (c.Auto)
        r.SetAutomatic();
    else if (c.Theme >= 0)
        r.SetTheme(c.Theme, c.Tint);
    else if (c.Indexed < 0)
        r.SetRGB(c.HasRgb ? c.Rgb : 0xFFFFFFFFu);
    else
        r.SetIndexed(c.Indexed, FManager->StyleSheet().Palette);
    r.Tint = c.Tint;
    return r;
}

void TXLSReadXLSX::ReadFont(TXRDFontElement& src, TSmlFont& font)
{
    font.Clear();
    font.SetCharset(src.Charset.WasRead() ? src.Charset.Val : 0);
    if (src.Color.WasRead())
        font.SetColor(ReadColor(src.Color));
    else {
        TSmlColor auto0;
        auto0.SetAutomatic(0);
        font.SetColor(auto0);
    }
    if (src.Family.WasRead())
        font.SetFamily(src.Family.Val);
    font.SetName(src.Name.WasRead() ? DecodeEscapes(src.Name.Val) : QString());
    if (src.Scheme.WasRead())
        font.SetScheme(uint8_t(src.Scheme.Val));
    // u: absent none; without val single; else the value (its "none" is none).
    if (src.U.WasRead()) {
        const int u = src.U.ValGiven ? src.U.Val : 0;
        font.SetUnderline(uint8_t(u == 4 ? 0 : u + 1));
    }
    if (src.VertAlign.WasRead())
        font.SetSubSuperscript(uint8_t(src.VertAlign.Val));
    font.SetSize(src.Sz.WasRead() ? src.Sz.Val : 0);
    const bool run = src.RunProperties;
    // In a font a boolean child is true unless val says otherwise; in run properties b and
    // i count by presence and the others need val true.
    auto on = [&](const TCT_BooleanProperty& p, bool presenceOnly) {
        if (!p.WasRead())
            return false;
        if (run)
            return presenceOnly || (p.ValGiven && p.Val);
        return p.Val;
    };
    uint8_t style = 0;
    if (on(src.B, true))
        style |= xfsBold;
    if (on(src.I, true))
        style |= xfsItalic;
    if (on(src.Strike, false))
        style |= xfsStrikeOut;
    if (run ? on(src.Outline, false) : src.Outline.WasRead())
        style |= xfsOutline;
    if (run ? on(src.Shadow, false) : src.Shadow.WasRead())
        style |= xfsShadow;
    if (run ? on(src.Condense, false) : src.Condense.WasRead())
        style |= xfsCondense;
    if (run ? on(src.Extend, false) : src.Extend.WasRead())
        style |= xfsExtend;
    font.SetStyle(style);
}

void TXLSReadXLSX::ReadFill(TCT_Fill& src, TSmlFill& fill)
{
    fill.Clear();
    if (src.PatternFill.WasRead()) {
        fill.SetPattern(uint8_t(src.PatternFill.PatternType));
        fill.SetFgColor(ReadColor(src.PatternFill.FgColor));
        fill.SetBgColor(ReadColor(src.PatternFill.BgColor));
    } else if (src.GradientFill.WasRead()) {
        fill.SetGradient(true);
        TSmlGradientFill* g = fill.Gradient();
        TCT_GradientFill& gf = src.GradientFill;
        for (size_t i = 0; i < gf.Stops.Count(); ++i)
            g->AddStop(ReadColor(gf.Stops[i]->Color), gf.Stops[i]->Position);
        g->Kind = uint8_t(gf.Type);
        g->Degree = gf.Degree;
        g->SetLeft(gf.Left);
        g->SetRight(gf.Right);
        g->SetTop(gf.Top);
        g->SetBottom(gf.Bottom);
    }
}

void TXLSReadXLSX::ReadBorder(TCT_Border& src, TSmlBorder& border)
{
    border.Clear();
    border.SetOptions(uint8_t((src.DiagonalUp ? 2 : 0) | (src.DiagonalDown ? 1 : 0) | (src.Outline ? 4 : 0)));
    const std::pair<TCT_BorderPr*, int> sides[] = {{&src.Left, sbsLeft},         {&src.Top, sbsTop},
                                                   {&src.Right, sbsRight},       {&src.Bottom, sbsBottom},
                                                   {&src.Diagonal, sbsDiagonal}, {&src.Horizontal, sbsHorizontal},
                                                   {&src.Vertical, sbsVertical}};
    for (const auto& [pr, side] : sides) {
        TSmlBorderPr& s = border.SideForWrite(side);
        s.Style = uint8_t(pr->Style);
        s.Color = ReadColor(pr->Color);
    }
}

void TXLSReadXLSX::ReadAlignment(const TCT_CellAlignment& src, TSmlCellAlignment& a)
{
    a.HorizAlignment = uint8_t(src.Horizontal);
    a.VertAlignment = uint8_t(src.Vertical);
    a.Rotation = src.TextRotation;
    a.Options = uint8_t((src.WrapText ? 1 : 0) | (src.ShrinkToFit ? 2 : 0) | (src.JustifyLastLine ? 4 : 0));
    a.Indent = src.Indent;
    a.RelativeIndent = src.RelativeIndent;
    a.ReadingOrder = uint8_t(src.ReadingOrder);
}

void TXLSReadXLSX::ReadXF(TCT_Xf& src, TSmlXF& xf)
{
    TSmlDataStyleSheet& ss = FManager->StyleSheet();
    if (src.NumFmtId < 0)
        throw EXLSXReadError(QStringLiteral("Invalid number format id %1 in the styles part").arg(src.NumFmtId));
    xf.NumFmt = ss.NumFmts.Items(src.NumFmtId);
    // An id beyond its list falls back to the default item rather than pointing nowhere.
    xf.Font = ss.Fonts.Find(src.FontId) ? ss.Fonts.Find(src.FontId) : ss.Fonts.Find(0);
    xf.Fill = ss.Fills.Find(src.FillId) ? ss.Fills.Find(src.FillId) : ss.Fills.Find(0);
    xf.Border = ss.Borders.Find(src.BorderId) ? ss.Borders.Find(src.BorderId) : ss.Borders.Find(0);
    xf.SetParent(ss.StyleXFs.Find(src.XfId));
    xf.Apply = src.Apply;
    xf.SetQuotePrefix(src.QuotePrefix ? 1 : 0);
    xf.SetPivotButton(src.PivotButton ? 1 : 0);
    if (src.Alignment.WasRead())
        ReadAlignment(src.Alignment, xf.Alignment);
    if (src.Protection.WasRead())
        xf.SetProtection(uint8_t((src.Protection.Locked ? 1 : 0) | (src.Protection.Hidden ? 2 : 0)));
    xf.InvalidateHash();
}

void TXLSReadXLSX::ReadStyles()
{
    std::unique_ptr<TXLSInStream> s = FPackage.GetStyles();
    if (!s)
        return;
    TXRDDocXLSX doc;
    PrepareDoc(doc);
    doc.LoadFromStream(*s);
    TCT_Stylesheet& st = doc.Stylesheet();
    TSmlDataStyleSheet& ss = FManager->StyleSheet();

    for (size_t i = 0; i < st.NumFmts.NumFmt.Count(); ++i) {
        TCT_NumFmt* nf = st.NumFmts.NumFmt[i];
        if (nf->NumFmtId >= 0)
            ss.NumFmts.AddFormat(DecodeEscapes(nf->FormatCode), nf->NumFmtId);
    }
    // Fonts, fills, borders: the file's items replace the fixed defaults at the head of each
    // list and the rest are appended; a file with fewer items keeps the remaining defaults.
    const int fixedFonts = ss.Fonts.CountFixed();
    for (size_t i = 0; i < st.Fonts.Font.Count(); ++i) {
        TSmlFont* f = int(i) < fixedFonts ? ss.Fonts.Items(int(i)) : ss.Fonts.Add();
        ReadFont(*st.Fonts.Font[i], *f);
    }
    const int fixedFills = ss.Fills.CountFixed();
    for (size_t i = 0; i < st.Fills.Fill.Count(); ++i) {
        TSmlFill* f = int(i) < fixedFills ? ss.Fills.Items(int(i)) : ss.Fills.Add();
        ReadFill(*st.Fills.Fill[i], *f);
    }
    const int fixedBorders = ss.Borders.CountFixed();
    for (size_t i = 0; i < st.Borders.Border.Count(); ++i) {
        TSmlBorder* b = int(i) < fixedBorders ? ss.Borders.Items(int(i)) : ss.Borders.Add();
        ReadBorder(*st.Borders.Border[i], *b);
    }
    const int fixedStyleXfs = ss.StyleXFs.CountFixed();
    for (size_t i = 0; i < st.CellStyleXfs.Xf.Count(); ++i) {
        TSmlXF* xf = int(i) < fixedStyleXfs ? ss.StyleXFs.Items(int(i)) : ss.StyleXFs.AddXF();
        ReadXF(*st.CellStyleXfs.Xf[i], *xf);
    }
    const int fixedXfs = ss.XFs.CountFixed();
    for (size_t i = 0; i < st.CellXfs.Xf.Count(); ++i) {
        TSmlXF* xf = int(i) < fixedXfs ? ss.XFs.Items(int(i)) : ss.XFs.AddXF();
        ReadXF(*st.CellXfs.Xf[i], *xf);
    }
    for (size_t i = 0; i < st.CellStyles.CellStyle.Count(); ++i) {
        TCT_CellStyle* cs = st.CellStyles.CellStyle[i];
        TSmlCellStyle* m = ss.CellStyles.FindOrAdd(DecodeEscapes(cs->Name));
        m->BuiltinId = cs->BuiltinId;
        m->CustomBuiltin = cs->CustomBuiltin;
        m->Hidden = cs->Hidden;
        m->OutlineLevel = cs->ILevel;
        m->XF = ss.StyleXFs.Find(cs->XfId);
    }
    for (size_t i = 0; i < st.Dxfs.Dxf.Count(); ++i) {
        TCT_Dxf* d = st.Dxfs.Dxf[i];
        TSmlDXF* m = ss.DXFs.Add();
        if (d->Font.WasRead())
            ReadFont(d->Font, *m->AddFont());
        if (d->NumFmt.WasRead())
            m->AddNumFmt()->SetFormatText(DecodeEscapes(d->NumFmt.FormatCode));
        if (d->Fill.WasRead())
            ReadFill(d->Fill, *m->AddFill());
        if (d->Alignment.WasRead())
            ReadAlignment(d->Alignment, *m->AddAlignment());
        if (d->Border.WasRead())
            ReadBorder(d->Border, *m->AddBorder());
    }
    // The file's indexed colours replace this workbook's palette from entry 0.
    TCT_Colors& colors = st.Colors;
    for (size_t i = 0; i < colors.IndexedColors.RgbColor.Count() && i < size_t(XLS_PALETTE_SIZE); ++i) {
        const uint32_t argb = uint32_t(colors.IndexedColors.RgbColor[i]->Rgb);
        const uint32_t bgr = ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
        ss.Palette.SetEntry(int(i), bgr);
    }
    for (size_t i = 0; i < colors.MruColors.Color.Count(); ++i)
        ss.ColorObjs.AddColor(ReadColor(*colors.MruColors.Color[i]));
}

// ---------------------------------------------------------------------------------------------

void XLSReadXLSXStream(TXLSDocument& document, QIODevice& stream)
{
    TSmlManager& model = document.Model();
    TXLSReadXLSX reader(&model);
    // The parts the reader does not take are kept as places in the source, which the model
    // then holds: a plain file is read with positioned reads on a descriptor of its own, the
    // bytes of a buffer are shared, other devices are read by seek and read while they last.
    auto* file = qobject_cast<QFile*>(&stream);
    auto* buffer = qobject_cast<QBuffer*>(&stream);
    if (file && !file->fileName().isEmpty() && stream.pos() == 0)
        reader.Read(std::make_shared<TXLSFileSource>(file->fileName()));
    else if (buffer && stream.pos() == 0)
        reader.Read(std::make_shared<TXLSMemorySource>(buffer->data(), QStringLiteral("buffer")));
    else
        reader.Read(std::make_shared<TXLSDeviceSource>(stream));
}
