#pragma once
// A workbook read on one thread and looked at from another while it goes on.
//
// The reading road (.xlsx or .xls) tells the progress where it is: the sheet list once it is
// final, each sheet as its cells begin (with the range the sheet declares, when it declares one
// before its rows), the rows of that sheet that get no more cells in the file's order, the end
// of each sheet and of the read. The reader changes the model only while it holds Lock(), and
// lets go of it between rows; a watcher on another thread holds Lock() around every look at the
// model, and waits with the Wait calls until what it wants to see is settled.
//
// Rows are settled in the file's order. A file whose cells go back to a settled row (cells out
// of order, a row written twice) is read as a whole read reads it; the sheet's store counts those
// late cells (TXLSCellMMU::LateStores), so that a watcher can tell afterwards that a row it saw
// was not yet final. Nothing here is a promise about the file: the range a sheet declares is
// only what its writer said.
//
// The road reads ahead of its watcher by at most ReadAhead rows of the sheet it reads, counted
// from the rows the watcher gave back (RowsGivenBack), unless the watcher waits for something (a
// row, a sheet, the end): it then reads on until that is there. So a watcher that goes through a
// sheet once and gives back the rows it has left holds a window of the sheet, not the sheet.
//
// Costs one uncontended lock and unlock per row for the reader; the watcher is woken only while
// it waits.
#include "spreadsheet/model/UXLSCellRef.h"
#include "spreadsheet/model/UXLSUtils.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

// Raised inside the reading road when the watcher no longer wants the read (it stops there).
MORVANE_EXCEPTION(EXLSReadCancelled, EXLSError)

class TXLSReadProgress {
public:
    TXLSReadProgress() = default;
    TXLSReadProgress(const TXLSReadProgress&) = delete;
    TXLSReadProgress& operator=(const TXLSReadProgress&) = delete;

    std::mutex& Lock() { return m_lock; }
    // Lock() of a watched read; nothing for a plain read (null).
    static std::unique_lock<std::mutex> LockOf(TXLSReadProgress* progress)
    {
        return progress ? std::unique_lock<std::mutex>(progress->m_lock) : std::unique_lock<std::mutex>();
    }

    // --- The reading road (one thread).
    // The model's sheet list is final: count sheets, read in their order from now on.
    void SheetsListed(int count);
    // The cells of sheet `sheet` (a model index) come now; sheets before it are complete.
    void SheetBegins(int sheet);
    // The range the current sheet declares, told before its first row when the file has it
    // there, with the last row and column a sheet of the file's format has. A range that
    // reaches either of them says nothing of the cells (a sheet styled whole declares
    // A1:XFD1048576 over a few rows): it is no claim, and none is kept.
    void SheetDeclares(const TXLSCellArea& area, int lastRow, int lastCol);
    // The current sheet's rows before `rows` get no more cells in the file's order. Called with
    // Lock() held, once a row's cells are stored; waits (letting go of the lock) while the road
    // is ReadAhead rows past the rows given back and no watcher waits for what lies further.
    // Raises EXLSReadCancelled after Cancel.
    void RowsSettled(int rows);
    // The current sheet is complete.
    void SheetEnds();
    // The read is over, with its failure (null when it read the whole workbook).
    void ReadEnds(std::exception_ptr failure);
    bool Cancelled() const { return m_cancel.load(std::memory_order_relaxed); }
    // Raises EXLSReadCancelled after Cancel (for roads that check between records).
    void CheckCancelled() const
    {
        if (Cancelled()) [[unlikely]]
            throw EXLSReadCancelled(QStringLiteral("The workbook read was cancelled"));
    }

    // --- A watcher (any other thread). The Wait calls take Lock() themselves: never hold it.
    // The number of sheets, once listed; -1 when the read ended before (it failed).
    int WaitSheetsListed();
    // Waits until the cells of the sheet began (its declared range is known by then) or it is
    // complete; false when the read ended before it got there.
    bool WaitSheetBegun(int sheet);
    // The range the sheet declared before its rows (after WaitSheetBegun); false when none.
    bool DeclaredRange(int sheet, TXLSCellArea& area);
    // Waits until row `row` (0-based) of the sheet is settled or the sheet is complete (when it
    // has to wait, for a batch of rows after it too).
    void WaitRow(int sheet, int row);
    // Waits until the sheet is complete (or the read ended).
    void WaitSheetEnd(int sheet);
    bool SheetComplete(int sheet);
    // Whether the row can be looked at without waiting.
    bool RowSettled(int sheet, int row) const
    {
        const int done = m_sheetsDone.load(std::memory_order_acquire);
        if (sheet < done)
            return true;
        return sheet == m_current.load(std::memory_order_acquire) && row < m_settled.load(std::memory_order_acquire);
    }
    // Waits until the read is over; its failure (null when it read the whole workbook).
    std::exception_ptr WaitEnd();
    bool Ended() const { return m_ended.load(std::memory_order_acquire); }
    // Whether the read ended with a failure; with Lock() held.
    bool FailedHeld() const { return m_failure != nullptr; }
    // Asks the road to stop at its next row or sheet.
    void Cancel();
    // The watcher looks at no row of the sheet below `rows` again (the sheet's store was told
    // to keep rows from there on): the road may read on past them. With Lock() held.
    void RowsGivenBack(int sheet, int rows);
    static constexpr int ReadAhead = 8192;

    // How many times a watcher had to wait for the road (the rest was there already).
    int Waits() const { return m_waits.load(std::memory_order_relaxed); }

private:
    template <typename Pred>
    // The road reads on, while the watcher waits, until it reads sheet needSheet with at least
    // needRows of its rows settled (a later sheet: past it).
    void waitUntil(std::unique_lock<std::mutex>& lock, Pred pred, int needSheet, int needRows);
    void wake();

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_sheetCount = -1;
    std::vector<char> m_begun;
    std::vector<char> m_hasDeclared;
    std::vector<TXLSCellArea> m_declared;
    std::atomic<int> m_current{-1};     // the sheet being read
    std::atomic<int> m_sheetsDone{0};   // sheets below it are complete
    std::atomic<int> m_settled{0};      // rows of the current sheet below it are settled
    std::atomic<bool> m_ended{false};
    std::exception_ptr m_failure;
    std::atomic<bool> m_cancel{false};
    int m_wantRows = 0;  // the rows a waiting watcher asked for (under the lock)
    int m_givenBack = 0;  // rows of the current sheet the watcher gave back (under the lock)
    int m_needSheet = 0, m_needRows = 0;  // what waiting watchers need the road to reach (under the lock)
    std::condition_variable_any m_room;  // the road waits on it for rows given back
    static constexpr int WaitBatch = 256;
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_waits{0};
};
