/*
 * Takes memory straight from mmap and owns it until the object dies or is moved from. m_map and
 * m_mapSize describe the whole mapping, as munmap needs it, while m_data and m_size describe the
 * part the caller sees, which may begin later. The constructor sets all four together, moves hand
 * them over and reset() clears them.
 */
#include "platform/LargeBuffer.h"

#include <cstdint>
#include <utility>

#include <sys/mman.h>

namespace {
constexpr std::size_t kHuge = std::size_t(2) << 20;
constexpr std::size_t kPage = 4096;
}  // namespace

TLargeBuffer::TLargeBuffer(std::size_t size)
{
    if (size == 0)
        return;
    // Below one large page, ordinary pages; above, the mapping is aligned to a large page.
    const bool huge = size >= kHuge;
    const std::size_t rounded = huge ? (size + kHuge - 1) / kHuge * kHuge : (size + kPage - 1) / kPage * kPage;
    // The extra large page leaves room to move the start up to a 2 MB boundary: 3 MB is rounded to
    // 4 MB and mapped as 6 MB.
    const std::size_t mapSize = huge ? rounded + kHuge : rounded;
    void* p = mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    m_map = p;
    m_mapSize = mapSize;
    auto base = reinterpret_cast<std::uintptr_t>(p);
    if (huge) {
        base = (base + kHuge - 1) & ~std::uintptr_t(kHuge - 1);
        madvise(reinterpret_cast<void*>(base), rounded, MADV_HUGEPAGE);
    }
    m_data = reinterpret_cast<char*>(base);
    m_size = size;
}

TLargeBuffer::~TLargeBuffer()
{
    reset();
}

TLargeBuffer::TLargeBuffer(TLargeBuffer&& other) noexcept
    : m_map(std::exchange(other.m_map, nullptr)), m_mapSize(std::exchange(other.m_mapSize, 0)),
      m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

TLargeBuffer& TLargeBuffer::operator=(TLargeBuffer&& other) noexcept
{
    if (this != &other) {
        reset();
        m_map = std::exchange(other.m_map, nullptr);
        m_mapSize = std::exchange(other.m_mapSize, 0);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void TLargeBuffer::Release(std::size_t offset)
{
    if (!m_data || offset >= m_size)
        return;
    // Start rounds up and end rounds down, so partly covered pages stay: with 10000 bytes and
    // offset 1, bytes 4096 to 8191 are dropped.
    const auto from = (reinterpret_cast<std::uintptr_t>(m_data) + offset + kPage - 1) & ~std::uintptr_t(kPage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(m_data) + m_size) & ~std::uintptr_t(kPage - 1);
    if (from < to)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void TLargeBuffer::reset()
{
    if (m_map)
        munmap(m_map, m_mapSize);
    m_map = nullptr;
    m_mapSize = 0;
    m_data = nullptr;
    m_size = 0;
}
