/*
 * Keeps the sheets of a BIFF workbook and runs the reader that fills them. The three load methods
 * all end in Load, which empties the book, lets TXLSReadBIFF add its sheets and sees to it that at
 * least one sheet is left. Sheet names are compared without regard to case.
 */
#include "spreadsheet/xls/BIFFBook.h"

#include "spreadsheet/xls/BIFF_ReadBIFF.h"
#include "spreadsheet/xls/BIFF_Utils.h"

void TBasicSheet::SetName(const QString& name)
{
    const QString upper = WideUpper(name);
    if (WideUpper(m_name) == upper) {
        m_fromFile = true;
        return;
    }
    if (m_owner) {
        // Sheets without m_fromFile are passed over, so a generated name such as Sheet2 does not
        // block a name from the file. The throw comes before m_name changes.
        for (const auto& s : m_owner->m_items)
            if (s.get() != this && s->m_fromFile && WideUpper(s->m_name) == upper)
                throw EXLSError(QStringLiteral("Sheet name \"%1\" allready exists").arg(name));
    }
    m_name = name;
    m_fromFile = true;
}

TSheet* TSheets::Add()
{
    ++m_nextId;
    m_items.push_back(std::make_unique<TSheet>(this, QStringLiteral("Sheet%1").arg(m_nextId)));
    return m_items.back().get();
}

TSheet* TSheets::GetSheet(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

TSheet* TSheets::Find(const QString& name) const
{
    const QString upper = WideUpper(name);
    for (const auto& s : m_items)
        if (WideUpper(s->Name()) == upper)
            return s.get();
    return nullptr;
}

TBIFFBook::TBIFFBook(TSmlManager* model) : m_model(model)
{
    Clear();
    SetVersion(xvExcel97);
}

TBIFFBook::~TBIFFBook() = default;

void TBIFFBook::SetVersion(TExcelVersion v)
{
    m_version = v;
    m_bufferSize = v < xvExcel97 ? 2080 : 8224;
}

void TBIFFBook::Clear()
{
    m_sheets.Clear();
    m_sheets.Add();
    m_loadedVersion = xvNone;
    Password.clear();
}

void TBIFFBook::LoadFromFile()
{
    LoadFromStream(nullptr);
    // Set after the load, because Load calls Clear, which resets it to xvNone; a load that throws
    // leaves it so.
    m_loadedVersion = m_version;
}

void TBIFFBook::LoadFromStream(const QByteArray* data)
{
    Load(data, nullptr);
}

void TBIFFBook::LoadFromCompoundFile(const TCompoundFile& file)
{
    Load(nullptr, &file);
}

void TBIFFBook::Load(const QByteArray* data, const TCompoundFile* file)
{
    Clear();
    // Clear has just added a default sheet; it is dropped so that the reader starts with an empty
    // list.
    m_sheets.Clear();
    struct AtLeastOneSheet {
        TBIFFBook* book;
        // Runs when Load returns and also when the reader throws, so a failed read still leaves a
        // sheet.
        ~AtLeastOneSheet()
        {
            if (book->m_sheets.Count() == 0)
                book->m_sheets.Add();
        }
    } guard{this};
    TXLSReadBIFF reader(m_model, this);
    reader.Read(data, file);
}
