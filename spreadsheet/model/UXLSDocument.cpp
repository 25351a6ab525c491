/*
 * Gives callers sheets, workbooks and documents on top of the TSmlManager model, which holds the
 * cell data. A TXLSWorksheet is a thin view that finds a cell in its data sheet and converts it to
 * text, a variant or a TCellValue. The workbook owns the model and the views, so the views must go
 * before the data they point to. Each load clears the document, sets a version, calls BeginRead,
 * runs a reader and ends in AfterRead, which builds the views. TXLSDocumentRead does this on its
 * own thread and hands the document over once that thread has ended.
 */
#include "spreadsheet/model/UXLSDocument.h"

#include "spreadsheet/model/UXLSReadProgress.h"
#include "spreadsheet/model/UCellFmtText.h"
#include "spreadsheet/model/UXLSCellText.h"

#include <algorithm>
#include <mutex>

// ---------------------------------------------------------------------------------------------
// Worksheet

TXLSWorksheet::TXLSWorksheet(TXLSWorkbook* workbook, TSmlManager* model, TSmlDataWorksheet* data)
    : m_workbook(workbook), m_model(model), m_data(data)
{
}

TXLSCellType TXLSWorksheet::GetCellType(int col, int row) const
{
    TXLSCellHandle cell;
    if (!m_data->Cells().FindCell(col, row, cell))
        return xctNone;
    return TXLSCellMMU::CellType(cell.Kind);
}

QString TXLSWorksheet::GetCellFault(int col, int row) const
{
    const TXLSCellMMU& cells = m_data->Cells();
    TXLSCellHandle cell;
    // The count is tested first so that a sheet without invalid cells costs no search; IsInvalid
    // needs the handle FindCell fills and so comes last.
    if (cells.InvalidCount() == 0 || !cells.FindCell(col, row, cell) || !TXLSCellMMU::IsInvalid(cell))
        return QString();
    // Passing the three texts in one arg call replaces the markers in a single pass, so a "%2"
    // inside the reason or the sheet name is not taken for a marker.
    return QStringLiteral("%1 (sheet \"%2\", cell %3)").arg(cells.InvalidReason(cell), GetName(), CellRefText(col, row));
}

// Gives the stored value without its number format: a float appears as a general number even when
// its XF shows a date. GetAsFmtString is the formatted counterpart.
QString TXLSWorksheet::GetAsString(int col, int row) const
{
    const TXLSCellMMU& cells = m_data->Cells();
    TXLSCellHandle cell;
    if (!cells.FindCell(col, row, cell))
        return QString();
    const TXLSCellType type = TXLSCellMMU::CellType(cell.Kind);
    // Relies on the formula kinds being numbered from xctFloatFormula upwards, after the plain
    // ones; a new plain kind placed behind them would be sent to GetAsFormula, which throws for a
    // cell that is no formula.
    if (m_workbook->ShowFormulas && type >= xctFloatFormula)
        return GetAsFormula(col, row);
    switch (type) {
    case xctNone:
    case xctBlank:
        return QString();
    case xctBoolean:
        return XLSBooleanText(TXLSCellMMU::GetBoolean(cell));
    case xctError:
        return CellErrorText(TXLSCellMMU::GetError(cell));
    case xctString:
        return cells.GetString(cell);
    case xctFloat:
        return XLSGeneralNumberText(TXLSCellMMU::GetFloat(cell));
    case xctFloatFormula:
        return XLSGeneralNumberText(TXLSCellMMU::GetFormulaFloat(cell));
    case xctStringFormula:
        return TXLSCellMMU::GetFormulaString(cell);
    case xctBooleanFormula:
        return XLSBooleanText(TXLSCellMMU::GetFormulaBoolean(cell));
    case xctErrorFormula:
        return CellErrorText(TXLSCellMMU::GetFormulaError(cell));
    }
    return QString();
}

QString TXLSWorksheet::GetAsFmtString(int col, int row) const
{
    TXLSCellHandle cell;
    if (!m_data->Cells().FindCell(col, row, cell))
        return QString();
    return GetFmtStringOfCell(cell);
}

// Takes a cell that is already located, which spares a second search. The colour is preset before
// the early returns, so a missing cell or a shown formula text reports no colour.
QString TXLSWorksheet::GetFmtStringOfCell(const TXLSCellHandle& cell, std::uint32_t* color) const
{
    if (color)
        *color = 0xFFFFFFFFu;
    if (!cell.Data)
        return QString();
    if (m_workbook->ShowFormulas && cell.IsFormula())
        return TXLSCellMMU::GetFormulaText(cell);
    return CellValueToFmtText(*m_model, m_data->Cells(), cell, color);
}

// Classifies a cell for callers that need its kind and number rather than its text. Text cells
// yield only the kind and the padding, not the characters. Format stays -1 except for numbers and
// dates, where it keeps the XF index with which GetFmtStringOfValue can render the value later
// without the cell.
void TXLSWorksheet::GetAsCellValue(int col, int row, TCellValue& out) const
{
    out.Format = -1;
    TXLSCellHandle cell;
    if (!m_data->Cells().FindCell(col, row, cell) || !cell.Data) {
        out.SetEmpty();
        return;
    }
    if (m_workbook->ShowFormulas && cell.IsFormula()) {
        out.SetText();  // the formula text is what shows
        return;
    }
    double number = 0;
    switch (TXLSCellMMU::CellType(cell.Kind)) {
    case xctNone:
    case xctBlank:
        out.SetEmpty();
        return;
    case xctBoolean:
        out.SetBoolean(TXLSCellMMU::GetBoolean(cell));
        return;
    case xctBooleanFormula:
        out.SetBoolean(TXLSCellMMU::GetFormulaBoolean(cell));
        return;
    case xctError:
        out.SetError(TXLSCellMMU::GetError(cell));
        return;
    case xctErrorFormula:
        out.SetError(TXLSCellMMU::GetFormulaError(cell));
        return;
    case xctString:
    case xctStringFormula: {
        out.SetText();
        // The blanks the format's text section pads the text with, as FormatTextByXF shows it.
        const TSmlNumberFormat* format = m_model->StyleSheet().NumFmtOfXF(TXLSCellMMU::GetXF(cell));
        // The same test as in FormatTextByXF; the two must agree, or padding would be reported for
        // a text that is shown unformatted.
        if (format && format->Id() != 0 && !format->FormatText().isEmpty()) {
            int before = 0, after = 0;
            m_model->FmtText().TextPadding(format->Id(), format->FormatText(), before, after);
            // The target is a quint8: without the limit, a padding of 300 would wrap to 44 instead
            // of staying at 255.
            out.TextPadBefore = quint8(std::min(before, 255));
            out.TextPadAfter = quint8(std::min(after, 255));
        }
        return;
    }
    case xctFloat:
        number = TXLSCellMMU::GetFloat(cell);
        break;
    case xctFloatFormula:
        number = TXLSCellMMU::GetFormulaFloat(cell);
        break;
    }
    // Only the two float cases leave the switch by break. Whether the number is a date depends on
    // its format alone, as a date is stored as a plain number.
    const int xf = TXLSCellMMU::GetXF(cell);
    const TSmlNumberFormat* format = m_model->StyleSheet().NumFmtOfXF(xf);
    const TCellKind kind =
        m_model->FmtText().NumberKind(number, format ? format->Id() : 0, format ? format->FormatText() : QString());
    if (kind == TCellKind::DateTime)
        out.SetDateTime(number, m_model->Date1904());
    else
        out.SetNumber(number);
    out.Format = xf;
}

// Works from values as GetAsCellValue fills them, so texts give an empty string here; a caller
// gets those from the cell itself. Booleans and error codes are both read back from Number.
QString TXLSWorksheet::GetFmtStringOfValue(const TCellValue& value) const
{
    switch (value.Kind) {
    case TCellKind::Text:
    case TCellKind::Empty:
        return QString();
    case TCellKind::Boolean:
        return XLSBooleanText(value.Number != 0);
    case TCellKind::Error:
        return CellErrorText(int(value.Number));
    case TCellKind::Number:
    case TCellKind::DateTime:
        break;
    }
    return FormatNumberByXF(*m_model, value.Number, value.Format);
}

// Missing and blank cells give a quint8 0, not an invalid QVariant, so isValid() cannot tell them
// apart from filled ones. Errors arrive as their text, and formulas give their result even when
// ShowFormulas is set.
QVariant TXLSWorksheet::GetAsVariant(int col, int row) const
{
    const TXLSCellMMU& cells = m_data->Cells();
    TXLSCellHandle cell;
    if (!cells.FindCell(col, row, cell))
        return QVariant::fromValue<quint8>(0);
    switch (TXLSCellMMU::CellType(cell.Kind)) {
    case xctNone:
    case xctBlank:
        return QVariant::fromValue<quint8>(0);
    case xctBoolean:
        return QVariant(TXLSCellMMU::GetBoolean(cell));
    case xctError:
        return QVariant(CellErrorText(TXLSCellMMU::GetError(cell)));
    case xctString:
        return QVariant(cells.GetString(cell));
    case xctFloat:
        return QVariant(TXLSCellMMU::GetFloat(cell));
    case xctFloatFormula:
        return QVariant(TXLSCellMMU::GetFormulaFloat(cell));
    case xctStringFormula:
        return QVariant(TXLSCellMMU::GetFormulaString(cell));
    case xctBooleanFormula:
        return QVariant(TXLSCellMMU::GetFormulaBoolean(cell));
    case xctErrorFormula:
        return QVariant(CellErrorText(TXLSCellMMU::GetFormulaError(cell)));
    }
    return QVariant::fromValue<quint8>(0);
}

QString TXLSWorksheet::GetAsFormula(int col, int row) const
{
    TXLSCellHandle cell;
    if (!m_data->Cells().FindCell(col, row, cell) || !cell.IsFormula())
        throw EXLSError(QStringLiteral("Cell is missing/is of wrong type"));
    // Formulas kept as tokens have no text here.
    if (TXLSCellMMU::IsFormulaCompiled(cell))
        return QString();
    // Only normal and array formulas hand out their text; other formula types give an empty
    // string, not an exception.
    if (TXLSCellMMU::GetFormulaType(cell) != xcftNormal && TXLSCellMMU::GetFormulaType(cell) != xcftArray)
        return QString();
    return TXLSCellMMU::GetFormulaText(cell);
}

// ---------------------------------------------------------------------------------------------
// Workbook

TXLSWorkbook::TXLSWorkbook()
    : m_errors(std::make_unique<TXLSErrorManager>()), m_model(std::make_unique<TSmlManager>(m_errors.get()))
{
}

TXLSWorkbook::~TXLSWorkbook()
{
    // Sheet objects point into the model.
    m_sheets.ClearItems();
    // The model was built with a raw pointer to m_errors, so it is destroyed here, while the error
    // manager still exists.
    m_model.reset();
}

// Ignores case for the letters a to z only, so "Data" matches "DATA", but names differing in the
// case of an accented letter stay distinct. It searches the views, not the model's data sheets.
TXLSWorksheet* TXLSWorkbook::FindSheet(const QString& name) const
{
    auto asciiUpper = [](const QString& s) {
        QString u = s;
        for (QChar& c : u)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 32);
        return u;
    };
    const QString wanted = asciiUpper(name);
    for (const auto& ws : m_sheets)
        if (asciiUpper(ws->GetName()) == wanted)
            return ws.get();
    return nullptr;
}

TXLSWorksheet* TXLSWorkbook::Add()
{
    TSmlDataWorksheet* data = m_model->Worksheets().Add(-1);
    // The new data sheet is already counted: in an empty workbook the first candidate ends in 1.
    // With one sheet present the first try ends in 2, and if that name is taken, 3 follows.
    const int count = m_model->Worksheets().Count();
    QString name;
    for (int i = 0; i <= 1000; ++i) {
        const QString candidate = NewSheetPrefix + QString::number(i + count);
        if (!FindSheet(candidate)) {
            name = candidate;
            break;
        }
    }
    if (name.isEmpty()) {
        // Takes the nameless data sheet out again before throwing, so that the model and the view
        // list stay in step.
        m_model->Worksheets().Delete(data->Index);
        throw EXLSError(QStringLiteral("Can not create unique worksheet name"));
    }
    data->Name = name;
    return m_sheets.Add(std::make_unique<TXLSWorksheet>(this, m_model.get(), data));
}

// Replaces all views with new ones in the model's order; sheet pointers handed out earlier are
// invalid afterwards.
void TXLSWorkbook::BuildSheets()
{
    m_sheets.ClearItems();
    for (const auto& data : m_model->Worksheets())
        m_sheets.Add(std::make_unique<TXLSWorksheet>(this, m_model.get(), data.get()));
}

// ---------------------------------------------------------------------------------------------
// Document

TXLSDocument::TXLSDocument()
{
    Clear(1);
}

TXLSDocument::~TXLSDocument() = default;

void TXLSDocument::Clear(int sheetCount)
{
    // The views go first because they point to data sheets that the model is about to drop. The
    // load methods pass 0 and get their sheets from the reader instead.
    ClearSheets();
    m_model->Clear();
    m_model->SetVersion(xvExcel2007);
    sheetCount = XLSFitToRange(sheetCount, 0, 255);
    for (int i = 0; i < sheetCount; ++i)
        Add();
}

void TXLSDocument::LoadFromFile(const QString& fileName)
{
    SetFilename(fileName);
    // One road whatever the name: the entry picks the reader by the file's first bytes.
    Clear(0);
    m_model->SetVersion(xvExcel97);
    m_model->BeginRead();
    XLSReadBIFFFile(*this, fileName);
    AfterRead();
}

void TXLSDocument::LoadFromStream(QIODevice& stream, bool zipTest)
{
    // With zipTest false the stream goes to the XLSX reader unchecked, so the caller must know
    // that it is one.
    if (zipTest && !StreamIsZip(stream)) {
        ReadBIFFStream(stream);
        return;
    }
    Clear(0);
    m_model->SetVersion(xvExcel2007);
    m_model->BeginRead();
    XLSReadXLSXStream(*this, stream);
    AfterRead();
}

void TXLSDocument::ReadBIFFStream(QIODevice& stream)
{
    Clear(0);
    m_model->SetVersion(xvExcel97);
    m_model->BeginRead();
    XLSReadBIFFStream(*this, stream);
    AfterRead();
}

void TXLSDocument::AfterRead()
{
    // One lock spans both steps, so a thread that takes the same lock does not meet a half-built
    // sheet list or a read that is not yet closed.
    const auto lock = TXLSReadProgress::LockOf(m_model->ReadProgress);
    BuildSheets();
    m_model->EndRead();
}

// ---------------------------------------------------------------------------------------------
// A read on a thread of its own

TXLSDocumentRead::TXLSDocumentRead(const QString& fileName)
    : m_fileName(fileName), m_progress(std::make_unique<TXLSReadProgress>()), m_document(std::make_unique<TXLSDocument>())
{
    m_document->SetFilename(fileName);
    m_document->Model().ReadProgress = m_progress.get();
    // Started last: run() uses the document and the progress object, and the reader must find
    // ReadProgress already set.
    m_thread = std::thread([this] { run(); });
}

// The thread must be joined before the members go, since run() uses them and destroying a joinable
// std::thread ends the program. Cancel comes first so that the join need not wait for a full read.
TXLSDocumentRead::~TXLSDocumentRead()
{
    m_progress->Cancel();
    if (m_thread.joinable())
        m_thread.join();
    m_views.clear();  // they point into the document
}

void TXLSDocumentRead::run()
{
    std::exception_ptr failure;
    try {
        m_document->Read();
    } catch (...) {
        // An exception leaving a thread function would end the program, so it is kept and handed
        // to ReadEnds, from where Finish returns it.
        failure = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(m_progress->Lock());
        // The document can outlive this object through TakeDocument while the progress object
        // cannot, so the pointer is cleared before the end is announced.
        m_document->Model().ReadProgress = nullptr;
    }
    m_progress->ReadEnds(failure);
}

// Makes views on demand, because the document builds its own sheets only when the read ends.
// Resizing moves the unique_ptrs but not the views, so earlier pointers stay valid as sheets are
// added. An index out of range gives null. Not to be called after TakeDocument, when m_document is
// null.
TXLSWorksheet* TXLSDocumentRead::SheetView(int index)
{
    TSmlDataWorksheets& sheets = m_document->Model().Worksheets();
    if (index < 0 || index >= sheets.Count())
        return nullptr;
    if (m_views.size() < size_t(sheets.Count()))
        m_views.resize(size_t(sheets.Count()));
    std::unique_ptr<TXLSWorksheet>& view = m_views[size_t(index)];
    if (!view)
        view = std::make_unique<TXLSWorksheet>(m_document.get(), &m_document->Model(), sheets.Items(index));
    return view.get();
}

// Blocks until the read has ended, then joins the thread. A failure is returned, not thrown, and
// the joinable test allows a second call.
std::exception_ptr TXLSDocumentRead::Finish()
{
    std::exception_ptr failure = m_progress->WaitEnd();
    if (m_thread.joinable())
        m_thread.join();
    return failure;
}

// Drops the failure that Finish returns, so a caller who needs it calls Finish first. The views
// handed out by SheetView die here, and a second call returns null.
std::unique_ptr<TXLSDocument> TXLSDocumentRead::TakeDocument()
{
    Finish();
    m_views.clear();
    return std::move(m_document);
}

// True says only that the read is over, not that it succeeded; the thread may still be leaving
// run(), which is why Finish joins it.
bool TXLSDocumentRead::Finished() const
{
    return m_progress->Ended();
}
