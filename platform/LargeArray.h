#pragma once
// An array of n elements in a TLargeBuffer (2 MB pages where the system has them, so that
// filling it the first time costs a fraction of the page faults), allocated once per assign:
// elements are value-initialised and destroyed in the array.
//
//   TLargeArray<QString> texts;
//   texts.assign(rows * columns);
//   texts[i] = ...;
#include "platform/LargeBuffer.h"

#include <cstddef>
#include <memory>
#include <new>

template <typename T>
class TLargeArray {
public:
    TLargeArray() = default;
    ~TLargeArray() { reset(); }
    TLargeArray(const TLargeArray&) = delete;
    TLargeArray& operator=(const TLargeArray&) = delete;

    // n value-initialised elements in place of the old ones; std::bad_alloc when the memory
    // cannot be had.
    void assign(std::size_t n)
    {
        reset();
        if (n == 0)
            return;
        TLargeBuffer memory(n * sizeof(T));
        if (!memory.Data())
            throw std::bad_alloc();
        std::uninitialized_value_construct_n(reinterpret_cast<T*>(memory.Data()), n);
        m_memory = std::move(memory);
        m_size = n;
    }
    void reset()
    {
        if (m_size > 0)
            std::destroy_n(data(), m_size);
        m_memory = TLargeBuffer();
        m_size = 0;
    }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* data() { return reinterpret_cast<T*>(m_memory.Data()); }
    T& operator[](std::size_t i) { return data()[i]; }

private:
    TLargeBuffer m_memory;
    std::size_t m_size = 0;
};
