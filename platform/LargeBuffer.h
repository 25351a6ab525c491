#pragma once
// Memory for a large piece of data that is filled once and read (a workbook file, a compressed
// sheet, the cell blocks of a big sheet). It is taken in 2 MB pages where the system offers
// them: one page fault per 2 MB instead of one per 4 KB, which on a virtual machine is a large
// part of the cost of first touching fresh memory. Small sizes get ordinary pages.
#include <cstddef>

class TLargeBuffer {
public:
    TLargeBuffer() = default;
    // size bytes, uninitialised; Data() is null when the memory cannot be had.
    explicit TLargeBuffer(std::size_t size);
    ~TLargeBuffer();
    TLargeBuffer(TLargeBuffer&& other) noexcept;
    TLargeBuffer& operator=(TLargeBuffer&& other) noexcept;
    TLargeBuffer(const TLargeBuffer&) = delete;
    TLargeBuffer& operator=(const TLargeBuffer&) = delete;

    char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    // Gives the whole pages from offset on back to the system; they read as zeros after.
    void Release(std::size_t offset);

private:
    void reset();

    void* m_map = nullptr;
    std::size_t m_mapSize = 0;
    char* m_data = nullptr;
    std::size_t m_size = 0;
};
