// Cell store: 10,000,000 cells in 500,000 rows of 20 columns, 70% numbers (integers,
// two-decimal amounts and arbitrary doubles, most with an XF) and 30% shared-string indexes,
// stored row by row as the readers do. Prints cells per second for storing and for reading
// every cell back, the heap bytes per cell the store holds, and the peak memory.
#include "BenchMemory.h"
#include "spreadsheet/model/USmlSST.h"
#include "spreadsheet/model/USmlStyleSheet.h"
#include "spreadsheet/model/UXLSCellMMU.h"

#include <malloc.h>

#include <chrono>
#include <ctime>
#include <cstdio>

namespace {

// Fills a cell store row by row, compacts it, then looks every cell up again by column and row,
// timing both passes. The heap is measured before the store is constructed and after it is
// compacted, so the style sheet and string table, built earlier, stay out of the bytes per cell.
// Both measurements add blocks malloc maps separately to those in its arenas, as large buffers
// count only in the former.
std::size_t heapBytes()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

}  // namespace

int main()
{
    constexpr int kRows = 500000;
    constexpr int kCols = 20;
    constexpr int kStrings = 10000;

    TSmlDataStyleSheet ss;
    // The cells below refer to XF indexes up to 3, which these eight additions cover.
    for (int i = 0; i < 8; ++i)
        ss.XFs.AddXF();
    TSmlDataSST sst(&ss);
    for (int i = 0; i < kStrings; ++i)
        sst.AddPlainString(QStringLiteral("Customer %1").arg(i));

    const std::size_t before = heapBytes();
    TXLSCellMMU cells(0, &ss, &sst);
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            if (c >= 14) {
                // Columns 14 to 19 give 6 string cells of 20. Row 1000, column 15 stores index
                // 31015 % 10000 = 1015, so the index stays below kStrings.
                cells.StoreStringIndex(c, r, (r * 31 + c) % kStrings, c == 14 ? 0 : 2);
            } else if (c % 3 == 0) {
                cells.StoreFloat(c, r, r * 7 + c, 0);
            } else if (c % 3 == 1) {
                // Row 12345, column 1 gives 123.45 + 1 = 124.45.
                cells.StoreFloat(c, r, (r % 100000) / 100.0 + c, 1);
            } else {
                cells.StoreFloat(c, r, r / 7.0 + c, 3);
            }
        }
    }
    // Compacting comes before both clocks are read, so its cost is part of the storing time.
    cells.Compact();
    const double storeSecs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double storeCpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    const std::size_t after = heapBytes();
    const double n = double(kRows) * kCols;

    const auto t1 = std::chrono::steady_clock::now();
    double sum = 0;
    // Three million indexes averaging about 5,000 add up to some 15 billion, more than 32 bits
    // hold.
    long strings = 0;
    TXLSCellHandle h;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            if (!cells.FindCell(c, r, h))
                continue;
            // Only floats and string indexes were stored, so whatever is not xctFloat is read as a
            // string index.
            if (TXLSCellMMU::CellType(h.Kind) == xctFloat)
                sum += TXLSCellMMU::GetFloat(h);
            else
                strings += TXLSCellMMU::GetStringIndex(h);
        }
    }
    const double readSecs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();

    std::printf("cells stored            %.0f (%d rows x %d columns)\n", n, kRows, kCols);
    std::printf("store                   %10.0f cells/s  (%.3f s; %.3f s of CPU: %.0f cells/s)\n", n / storeSecs,
                storeSecs, storeCpu, n / storeCpu);
    std::printf("find + read back        %10.0f cells/s  (%.3f s, checksum %.6g %ld)\n", n / readSecs, readSecs, sum,
                strings);
    std::printf("heap held by the store  %.2f bytes/cell (%zu bytes; store's own count %zu)\n",
                double(after - before) / n, after - before, cells.MemoryUsed());
    std::printf("shared strings          %zu bytes for %d strings\n", sst.MemoryUsed(), kStrings);
    std::printf("peak memory             %ld KiB\n", PeakRssKiB());
    return 0;
}
