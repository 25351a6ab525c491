#include "spreadsheet/model/UXLSReadProgress.h"

template <typename Pred>
void TXLSReadProgress::waitUntil(std::unique_lock<std::mutex>& lock, Pred pred, int needSheet, int needRows)
{
    if (pred())
        return;
    m_waits.fetch_add(1, std::memory_order_relaxed);
    // The road wakes the watcher only while one waits: it reads m_waiting under the lock after
    // changing what pred looks at, so a wait that began before the change is always seen. A
    // road that waits for rows given back reads on to what the watcher waits for; it judges
    // that itself, so a watcher slow to wake up does not let it read on meanwhile.
    if (m_waiting.fetch_add(1, std::memory_order_relaxed) == 0 || needSheet > m_needSheet ||
        (needSheet == m_needSheet && needRows > m_needRows)) {
        m_needSheet = needSheet;
        m_needRows = needRows;
    }
    m_room.notify_all();
    m_changed.wait(lock, [&] { return pred() || m_ended.load(std::memory_order_relaxed); });
    m_waiting.fetch_sub(1, std::memory_order_relaxed);
}

void TXLSReadProgress::wake()
{
    if (m_waiting.load(std::memory_order_relaxed) > 0)
        m_changed.notify_all();
}

void TXLSReadProgress::SheetsListed(int count)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_sheetCount = count;
    m_begun.assign(size_t(count), char(0));
    m_hasDeclared.assign(size_t(count), char(0));
    m_declared.assign(size_t(count), TXLSCellArea());
    wake();
}

void TXLSReadProgress::SheetBegins(int sheet)
{
    CheckCancelled();
    std::lock_guard<std::mutex> lock(m_lock);
    m_settled.store(0, std::memory_order_release);
    m_givenBack = 0;
    m_current.store(sheet, std::memory_order_release);
    m_sheetsDone.store(sheet, std::memory_order_release);
}

void TXLSReadProgress::SheetDeclares(const TXLSCellArea& area, int lastRow, int lastCol)
{
    if (area.Row2 >= lastRow || area.Col2 >= lastCol)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    const int sheet = m_current.load(std::memory_order_relaxed);
    if (sheet >= 0 && sheet < int(m_declared.size()) && !m_begun[size_t(sheet)]) {
        m_declared[size_t(sheet)] = area;
        m_hasDeclared[size_t(sheet)] = 1;
    }
}

void TXLSReadProgress::RowsSettled(int rows)
{
    const int sheet = m_current.load(std::memory_order_relaxed);
    const bool first = sheet >= 0 && sheet < int(m_begun.size()) && !m_begun[size_t(sheet)];
    if (first)
        m_begun[size_t(sheet)] = 1;
    if (rows > m_settled.load(std::memory_order_relaxed))
        m_settled.store(rows, std::memory_order_release);
    // A watcher waiting for rows is woken once the rows it asked for are there.
    if (first || rows >= m_wantRows)
        wake();
    CheckCancelled();
    // Called with the lock held: the wait lets go of it and takes it again.
    auto mayPause = [&] {
        const bool needed = m_waiting.load(std::memory_order_relaxed) > 0 &&
                            (sheet < m_needSheet || (sheet == m_needSheet && rows < m_needRows));
        return rows >= m_givenBack + ReadAhead && !needed && !Cancelled();
    };
    if (mayPause()) [[unlikely]]
        m_room.wait(m_lock, [&] { return !mayPause(); });
    CheckCancelled();
}

void TXLSReadProgress::RowsGivenBack(int sheet, int rows)
{
    if (sheet != m_current.load(std::memory_order_relaxed) || rows <= m_givenBack)
        return;
    m_givenBack = rows;
    m_room.notify_all();
}

void TXLSReadProgress::Cancel()
{
    m_cancel.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_lock);
    m_room.notify_all();
}

void TXLSReadProgress::SheetEnds()
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int sheet = m_current.load(std::memory_order_relaxed);
    if (sheet >= 0 && sheet < int(m_begun.size()))
        m_begun[size_t(sheet)] = 1;
    m_sheetsDone.store(sheet + 1, std::memory_order_release);
    wake();
}

void TXLSReadProgress::ReadEnds(std::exception_ptr failure)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failure = std::move(failure);
    m_ended.store(true, std::memory_order_release);
    m_changed.notify_all();
}

int TXLSReadProgress::WaitSheetsListed()
{
    std::unique_lock<std::mutex> lock(m_lock);
    waitUntil(lock, [&] { return m_sheetCount >= 0; }, 0, 0);
    return m_sheetCount;
}

bool TXLSReadProgress::WaitSheetBegun(int sheet)
{
    std::unique_lock<std::mutex> lock(m_lock);
    auto begun = [&] {
        return sheet < m_sheetsDone.load(std::memory_order_relaxed) ||
               (sheet >= 0 && sheet < int(m_begun.size()) && m_begun[size_t(sheet)]);
    };
    waitUntil(lock, begun, sheet, 1);
    return begun() || (m_ended.load(std::memory_order_relaxed) && !m_failure);
}

bool TXLSReadProgress::DeclaredRange(int sheet, TXLSCellArea& area)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (sheet < 0 || sheet >= int(m_hasDeclared.size()) || !m_hasDeclared[size_t(sheet)])
        return false;
    area = m_declared[size_t(sheet)];
    return true;
}

void TXLSReadProgress::WaitRow(int sheet, int row)
{
    if (RowSettled(sheet, row))
        return;
    std::unique_lock<std::mutex> lock(m_lock);
    // A watcher that caught up with the road waits for a batch of rows: a wake-up per row costs
    // more than the row.
    const int batch = row + WaitBatch;
    m_wantRows = batch;
    waitUntil(lock, [&] { return RowSettled(sheet, batch - 1) || sheet < m_sheetsDone.load(std::memory_order_relaxed); }, sheet, batch);
    m_wantRows = 0;
}

void TXLSReadProgress::WaitSheetEnd(int sheet)
{
    std::unique_lock<std::mutex> lock(m_lock);
    waitUntil(lock, [&] { return sheet < m_sheetsDone.load(std::memory_order_relaxed); }, sheet + 1, 0);
}

bool TXLSReadProgress::SheetComplete(int sheet)
{
    return sheet < m_sheetsDone.load(std::memory_order_acquire) || Ended();
}

std::exception_ptr TXLSReadProgress::WaitEnd()
{
    std::unique_lock<std::mutex> lock(m_lock);
    waitUntil(lock, [&] { return m_ended.load(std::memory_order_relaxed); }, INT_MAX, 0);
    return m_failure;
}
