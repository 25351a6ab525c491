#include "engine/excelsource/UExcelReader.h"

#include "engine/excelsource/UExcelObject.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <charconv>
#include <mutex>
#include <thread>

// Reads rows [first, last] of the current sheet in order into a ring of slots, ahead of the
// reader by at most the ring's size: each cell's value, and its displayed text unless the
// column's kinds without text hold the value's kind. Only this thread touches the workbook
// while it runs, so it also gives back the rows the reader has left when the reader reads
// them once (keepEnd > 0: the workbook keeps rows from the reader's current one to keepEnd).
// A slot holds its row's characters in one buffer that is reused: the texts are made anew by
// the reader, so every text is made and freed by the thread that uses it.
class TExcelReader::TRowsAhead {
public:
    TRowsAhead(TExcelObject* excel, int first, int last, int columns, std::vector<TCellKinds> withoutText, int keepEnd)
        : m_excel(excel), m_last(last), m_columns(columns), m_withoutText(std::move(withoutText)), m_keepEnd(keepEnd),
          m_next(first), m_taken(first)
    {
        m_withoutText.resize(size_t(columns), TCellKinds(0));
        m_slots.resize(RingSize);
        for (Slot& slot : m_slots) {
            slot.ends.resize(size_t(columns));
            slot.values.resize(size_t(columns));
            slot.chars.reserve(16 * size_t(columns));
        }
        m_thread = std::thread([this] { run(); });
    }
    ~TRowsAhead()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // The values and texts of the row (has: 1 where the text was rendered), which must not
    // lie before the next one not taken (rows passed over are dropped); false when it does,
    // or when it could not be read here (the caller reads it itself). Only the reader's
    // thread calls it.
    bool Take(int row, std::vector<TCellValue>& values, std::vector<QString>& texts, std::vector<char>& has)
    {
        int taken = m_taken.load();
        if (row < taken || row > m_last)
            return false;
        while (taken < row) {
            if (!waitFor(taken))
                return false;
            m_taken.store(++taken);
        }
        if (!waitFor(row))
            return false;
        // The slot stays this row's until m_taken moves past it.
        const Slot& slot = m_slots[size_t(row) % RingSize];
        texts.resize(size_t(m_columns));
        has.resize(size_t(m_columns));
        values.assign(slot.values.begin(), slot.values.end());
        qsizetype start = 0;
        for (int c = 0; c < m_columns; ++c) {
            const qsizetype end = slot.ends[size_t(c)];
            QString& text = texts[size_t(c)];
            has[size_t(c)] = end != NotRendered;
            if (end < 0) {
                if (!text.isNull())
                    text = QString();
                continue;
            }
            text = QString(reinterpret_cast<const QChar*>(slot.chars.data() + start), end - start);
            start = end;
        }
        m_taken.store(row + 1);
        // The renderer, once the ring is full, waits until half of it is free again.
        if (m_rendererWaiting.load() && m_next.load() - (row + 1) <= RingSize / 2) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_changed.notify_all();
        }
        return true;
    }

private:
    static constexpr int RingSize = 256;
    static constexpr qsizetype NullText = -1;
    static constexpr qsizetype NotRendered = -2;
    struct Slot {
        std::vector<char16_t> chars;
        std::vector<qsizetype> ends;  // per column, the end of its characters, or NullText, NotRendered
        std::vector<TCellValue> values;
    };
    // Waits until the row is rendered; false when it cannot be. The flags and counters are
    // sequentially consistent: of a waiter raising its flag and the other side moving its
    // counter, one always sees the other, so no wake-up is lost.
    bool waitFor(int row)
    {
        if (m_next.load() > row)
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_readerWaiting.store(true);
        if (m_rendererWaiting.load())
            m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_next.load() > row || m_failed.load() || m_next.load() > m_last; });
        m_readerWaiting.store(false);
        return m_next.load() > row;
    }
    void run()
    {
        // The workbook's read goes on whenever this thread waits or ends.
        struct RowsEnd {
            TExcelObject* excel;
            ~RowsEnd() { excel->EndRows(); }
        } rowsEnd{m_excel};
        QString text;
        for (int row = m_next.load(); row <= m_last; ++row) {
            if (row - m_taken.load() >= RingSize) {
                m_excel->EndRows();
                std::unique_lock<std::mutex> lock(m_mutex);
                m_rendererWaiting.store(true);
                m_changed.wait(lock, [&] { return m_stop || row - m_taken.load() <= RingSize / 2; });
                m_rendererWaiting.store(false);
            }
            if (m_stop.load())
                return;
            // The slot's earlier row was taken: only this thread writes it until m_next moves on.
            Slot& slot = m_slots[size_t(row) % RingSize];
            bool failed = false;
            m_excel->BeginRow(row);
            try {
                slot.chars.clear();
                for (int c = 0; c < m_columns; ++c) {
                    TCellValue& value = slot.values[size_t(c)];
                    m_excel->CellTypedValue(row, c + 1, value);
                    if (HasCellKind(m_withoutText[size_t(c)], value.Kind)) {
                        slot.ends[size_t(c)] = NotRendered;
                        continue;
                    }
                    if (value.Kind == TCellKind::Text)
                        text = m_excel->CellDisplayText(row, c + 1);
                    else if (value.Kind == TCellKind::Empty)
                        text = QString();
                    else
                        text = m_excel->ValueDisplayText(value);
                    if (text.isNull()) {
                        slot.ends[size_t(c)] = NullText;
                        continue;
                    }
                    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
                    slot.chars.insert(slot.chars.end(), p, p + text.size());
                    slot.ends[size_t(c)] = qsizetype(slot.chars.size());
                }
            } catch (...) {
                failed = true;  // the reader renders this row itself and meets the failure there
            }
            m_excel->EndRow();
            text = QString();
            // The row the reader took last stays: it may still ask for its texts.
            if (m_keepEnd > 0 && row % GiveBackRows == 0)
                m_excel->KeepRows(m_taken.load() - 1, m_keepEnd);
            if (failed)
                m_failed.store(true);
            else
                m_next.store(row + 1);
            if (m_readerWaiting.load()) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_changed.notify_all();
            }
            if (failed)
                return;
        }
    }

    TExcelObject* m_excel;
    const int m_last;
    const int m_columns;
    std::vector<TCellKinds> m_withoutText;
    const int m_keepEnd;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<int> m_next;   // the first row not rendered yet
    std::atomic<int> m_taken;  // the first row not taken yet
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_readerWaiting{false};
    std::atomic<bool> m_rendererWaiting{false};
    std::thread m_thread;
};

TExcelReader::TExcelReader(TExcelObject* excel) : m_excel(excel) {}

TExcelReader::~TExcelReader()
{
    stopAhead();
}

void TExcelReader::stopAhead() const
{
    m_ahead.reset();
}

void TExcelReader::startAhead(int sheetRow)
{
    m_aheadTried = true;
    const int columns = GetColumnCount();
    const int headerRows = Header ? 1 : 0;
    int last = headerRows + m_totalRows;  // the sheet row of the last data row
    if (m_onceEnd > 0)
        last = std::min(last, m_onceEnd - 1);
    // Worth a thread only for a long run of rows.
    if (m_allSheets || columns <= 0 || last - sheetRow < 1000)
        return;
    // After many texts that had to be rendered here after all, the ring renders them all.
    std::vector<TCellKinds> withoutText = m_lateTexts < MaxLateTexts ? m_withoutText : std::vector<TCellKinds>();
    m_ahead = std::make_unique<TRowsAhead>(m_excel.get(), sheetRow, last, columns, std::move(withoutText), m_onceEnd);
}

bool TExcelReader::takeAhead(int sheetRow)
{
    if (!m_ahead || !m_ahead->Take(sheetRow, m_rowValues, m_rowTexts, m_rowHas)) {
        stopAhead();
        return false;
    }
    m_rowHasValue.assign(m_rowValues.size(), char(1));
    return true;
}

void TExcelReader::stopAheadForLateText()
{
    if (!m_ahead)
        return;
    // The ring starts again from the next row (it skipped a text that is needed after all).
    stopAhead();
    m_aheadTried = false;
    ++m_lateTexts;
}

void TExcelReader::SetValuesWithoutText(const std::vector<TCellKinds>& kinds)
{
    stopAhead();
    m_aheadTried = false;
    m_withoutText = kinds;
    m_lateTexts = 0;
}

bool TExcelReader::InputUnsettled()
{
    return m_excel->Unsettled();
}

void TExcelReader::SettleInput()
{
    if (!m_excel->Unsettled())
        return;
    stopAhead();  // the view changes its workbook: nothing may look at it meanwhile
    m_aheadTried = false;
    m_excel->Settle();
}

void TExcelReader::DropUnsettledInput()
{
    stopAhead();
    m_aheadTried = false;
    m_excel->DropUnsettled();
}

void TExcelReader::ReadRowsOnce(int first, int last)
{
    // "ALL" numbers its rows across sheets read whole before the last one: they stay.
    if (m_allSheets)
        return;
    const int headerRows = Header ? 1 : 0;
    last = last < 0 ? m_totalRows : std::min(last, m_totalRows);
    m_onceEnd = headerRows + std::max(last, first - 1) + 1;
    stopAhead();  // the workbook is needed here
    m_aheadTried = false;
    m_excel->KeepRows(headerRows + std::max(first, 1), m_onceEnd);
}

void TExcelReader::giveBackRows()
{
    if (m_onceEnd > 0 && !m_allSheets)
        m_excel->KeepRows(SheetRow(), m_onceEnd);
}

void TExcelReader::SelectFirstSheet()
{
    stopAhead();
    m_excel->Load(FileName);
    SheetName = m_excel->SheetNames().value(0);
}

void TExcelReader::OpenWorkbook(const QString& fileName)
{
    stopAhead();
    m_excel->Load(fileName);
}

const QStringList& TExcelReader::SheetNames() const
{
    return m_excel->SheetNames();
}

bool TExcelReader::HasHeaderGuess() const
{
    return m_excel->HasHeaderGuess();
}

void TExcelReader::Open()
{
    Close();
    forgetRow();
    m_onceEnd = 0;
    m_aheadTried = false;
    LogFileInfo();
    m_excel->Load(FileName);
    selectSheet(SheetName);
    SheetName = m_excel->CurrentSheetName();
    m_excel->AfterOpen();
}

void TExcelReader::Close()
{
    stopAhead();
    forgetRow();
    m_excel->Close();
}

int IndexOfSheetName(const QStringList& names, const QString& name)
{
    auto find = [&names](const QString& s) {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(s, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int index = find(name);
    if (index >= 0 || name.isEmpty())
        return index;
    return name.endsWith(QLatin1Char('$')) ? find(name.chopped(1)) : find(name + QLatin1Char('$'));
}

QString TExcelReader::noRowsMessage(const QStringList& sheets) const
{
    if (sheets.size() == 1)
        return QStringLiteral("Sheet \"%1\" of %2 holds no rows").arg(sheets.front(), FileName);
    return QStringLiteral("The sheets \"%1\" of %2 hold no rows").arg(sheets.join(QStringLiteral("\", \"")), FileName);
}

void TExcelReader::selectSheet(const QString& name)
{
    const QStringList& names = m_excel->SheetNames();
    const QStringList& empty = m_excel->EmptySheetNames();
    const bool all = name.toUpper() == QLatin1String("ALL");
    if (names.isEmpty()) {
        // A workbook whose sheets hold nothing: name them, not "no sheet".
        if (empty.isEmpty())
            throw Exception(QStringLiteral("No sheet in ") + FileName);
        if (all)
            throw Exception(noRowsMessage(empty));
        if (name.isEmpty())
            throw Exception(noRowsMessage({empty.front()}));
    }
    if (all) {
        m_allSheets = true;
        selectIndex(0);
        return;
    }
    m_allSheets = false;
    if (name.isEmpty()) {
        selectIndex(0);
        return;
    }
    const int index = IndexOfSheetName(names, name);
    if (index < 0) {
        const int none = IndexOfSheetName(empty, name);
        if (none >= 0)
            throw Exception(noRowsMessage({empty[none]}));
        throw Exception(QStringLiteral("No Sheet \"") + name + QStringLiteral("\" in ") + FileName);
    }
    selectIndex(index);
}

void TExcelReader::selectIndex(int listIndex)
{
    stopAhead();
    m_aheadTried = false;
    forgetRow();
    m_excel->SetCurrentSheet(listIndex);
    Index = 1;
    const int headerRows = Header ? 1 : 0;
    m_sheetFirstIndex.clear();
    if (m_allSheets) {
        // The width guard ends "ALL" at the first sheet narrower than the first one; a single
        // named sheet is read whatever the width of other sheets.
        m_firstSheetColumnCount = int(m_excel->ListedHeader(0).size());
        const int count = int(m_excel->SheetNames().size());
        int first = 1;
        for (int k = 0; k < count; ++k) {
            m_sheetFirstIndex.push_back(first);
            first += m_excel->ListedRowCount(k) - headerRows;
        }
        m_totalRows = m_excel->TotalRows() - headerRows * count;
        advanceSheet();
    } else {
        m_firstSheetColumnCount = 0;
        m_totalRows = m_excel->CurrentRowCount() - headerRows;
    }
    if (m_totalRows < 0)
        m_totalRows = 0;
}

void TExcelReader::advanceSheet()
{
    if (!m_allSheets)
        return;
    int current = m_excel->CurrentSheetIndex();
    const int count = int(m_sheetFirstIndex.size());
    while (current + 1 < count && Index >= m_sheetFirstIndex[size_t(current + 1)]) {
        m_excel->NextSheet();
        current = m_excel->CurrentSheetIndex();
    }
}

int TExcelReader::SheetRow() const
{
    const int headerRows = Header ? 1 : 0;
    if (!m_allSheets)
        return headerRows + Index;
    const int current = m_excel->CurrentSheetIndex();
    const int first = current >= 0 && current < int(m_sheetFirstIndex.size()) ? m_sheetFirstIndex[size_t(current)] : 1;
    return headerRows + Index - first + 1;
}

void TExcelReader::GotoIndex(int index)
{
    // Positioning on row 1 of a source without data rows is allowed: it is simply at its end.
    if (index > m_totalRows && index != 1)
        throw Exception(QStringLiteral("Index out range. Index: ") + QString::number(index) +
                        QStringLiteral(", Total: ") + QString::number(m_totalRows));
    stopAhead();
    m_aheadTried = false;
    Index = index;
    if (m_allSheets) {
        m_excel->SetCurrentSheet(0);
        advanceSheet();
    }
    giveBackRows();
}

bool TExcelReader::HasNext()
{
    // A workbook read to its end that will not settle: no need to go through the rows it
    // only claimed (the engine settles it next).
    if (m_excel->Unsettled() && m_excel->ClaimBroken())
        return false;
    if (m_allSheets && int(m_excel->CurrentHeader().size()) < m_firstSheetColumnCount)
        return false;
    return m_totalRows >= Index;
}

void TExcelReader::Next()
{
    ++Index;
    if (m_totalRows >= Index)
        advanceSheet();
    // While the ring runs, it gives the rows back itself.
    if (m_onceEnd > 0 && !m_ahead && Index % GiveBackRows == 0)
        giveBackRows();
}

QString TExcelReader::GetColumnName(int column)
{
    return m_excel->CurrentHeader().value(column);
}

bool TExcelReader::cacheRow(int& row)
{
    row = SheetRow();
    const int sheet = m_excel->CurrentSheetIndex();
    if (sheet < 0)
        return false;
    if (sheet != m_cachedSheet || row != m_cachedRow || m_excel->Generation() != m_cachedGeneration) {
        m_cachedGeneration = m_excel->Generation();
        m_cachedSheet = sheet;
        m_cachedRow = row;
        if (!m_ahead && !m_aheadTried)
            startAhead(row);
        if (!m_ahead || !takeAhead(row)) {
            std::fill(m_rowHas.begin(), m_rowHas.end(), char(0));
            std::fill(m_rowHasValue.begin(), m_rowHasValue.end(), char(0));
        }
    }
    return true;
}

void TExcelReader::cacheColumn(int column)
{
    if (size_t(column) >= m_rowHas.size()) {
        m_rowHas.resize(size_t(column) + 1, char(0));
        m_rowTexts.resize(size_t(column) + 1);
    }
    if (size_t(column) >= m_rowHasValue.size()) {
        m_rowHasValue.resize(size_t(column) + 1, char(0));
        m_rowValues.resize(size_t(column) + 1);
    }
}

QString TExcelReader::GetValue(int column)
{
    int row = 0;
    if (column < 0 || !cacheRow(row)) {
        stopAhead();
        return m_excel->CellDisplayText(SheetRow(), column + 1);
    }
    cacheColumn(column);
    if (!m_rowHas[size_t(column)]) {
        // The workbook is needed here.
        if (m_ahead && m_rowHasValue[size_t(column)])
            stopAheadForLateText();
        else
            stopAhead();
        const TCellValue& value = m_rowValues[size_t(column)];
        if (m_rowHasValue[size_t(column)] && value.Kind != TCellKind::Text)
            m_rowTexts[size_t(column)] = value.Kind == TCellKind::Empty ? QString() : m_excel->ValueDisplayText(value);
        else
            m_rowTexts[size_t(column)] = m_excel->CellDisplayText(row, column + 1);
        m_rowHas[size_t(column)] = 1;
    }
    return m_rowTexts[size_t(column)];
}

void TExcelReader::GetCellValue(int column, TCellValue& out)
{
    int row = 0;
    if (column < 0 || !cacheRow(row)) {
        stopAhead();
        m_excel->CellTypedValue(SheetRow(), column + 1, out);
        return;
    }
    cacheColumn(column);
    if (!m_rowHasValue[size_t(column)]) {
        stopAhead();  // the workbook is needed here
        m_excel->CellTypedValue(row, column + 1, m_rowValues[size_t(column)]);
        m_rowHasValue[size_t(column)] = 1;
    }
    out = m_rowValues[size_t(column)];
}

QString TExcelReader::ValueText(const TCellValue& value)
{
    if (value.Kind == TCellKind::Text || value.Kind == TCellKind::Empty)
        return QString();
    stopAheadForLateText();
    return m_excel->ValueDisplayText(value);
}

int TExcelReader::GetColumnCount()
{
    return int(m_excel->CurrentHeader().size());
}

QString TExcelReader::GetSourceDesc()
{
    // Before the first open of a run the stored name may be empty ("the first sheet"): name
    // the sheet the workbook shows first then.
    const QString sheet = SheetName.isEmpty() ? m_excel->SheetNames().value(0) : SheetName;
    return QStringLiteral("From File: ") + FileName + QStringLiteral(" Sheet ") + sheet;
}

QString TExcelReader::GetPositionText()
{
    const int sheet = m_excel->CurrentSheetIndex();
    if (sheet != m_positionSheet || m_excel->Generation() != m_positionGeneration || m_positionPrefix.isNull()) {
        QString name = m_excel->CurrentSheetName();
        const int dollar = name.indexOf(QLatin1Char('$'));
        if (dollar >= 0)
            name.remove(dollar, 1);
        m_positionPrefix = QStringLiteral(" Sheet ") + name + QStringLiteral(" Row ");
        m_positionSheet = sheet;
        m_positionGeneration = m_excel->Generation();
    }
    char digits[16];
    const int length = int(std::to_chars(digits, digits + sizeof digits, SheetRow()).ptr - digits);
    QString text;
    text.reserve(m_positionPrefix.size() + length);
    text += m_positionPrefix;
    text += QLatin1String(digits, length);
    return text;
}
