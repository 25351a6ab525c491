#include "platform/LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

// Small and large buffers hold what is written to their last byte, move without copying,
// and read as zeros where their pages were given back.
TEST(LargeBuffer, HoldsDataMovesAndReleasesItsTail)
{
    for (std::size_t size : {std::size_t(1), std::size_t(5000), std::size_t(3) << 20, (std::size_t(4) << 20) + 17}) {
        TLargeBuffer buffer(size);
        ASSERT_NE(buffer.Data(), nullptr) << size;
        EXPECT_EQ(buffer.Size(), size);
        for (std::size_t i = 0; i < size; ++i)
            buffer.Data()[i] = char(i * 7 + 1);
        char* data = buffer.Data();
        TLargeBuffer moved(std::move(buffer));
        EXPECT_EQ(buffer.Data(), nullptr);
        EXPECT_EQ(moved.Data(), data);
        EXPECT_EQ(moved.Data()[size - 1], char((size - 1) * 7 + 1)) << size;
        const std::size_t keep = size / 2;
        moved.Release(keep);
        for (std::size_t i = 0; i < keep; ++i)
            ASSERT_EQ(moved.Data()[i], char(i * 7 + 1)) << size << " at " << i;
        // Whole pages only: from the first page boundary after keep to the last one in the buffer.
        const std::size_t zeroFrom = (keep + 4095) / 4096 * 4096, zeroTo = size / 4096 * 4096;
        for (std::size_t i = zeroFrom; i < zeroTo; ++i)
            ASSERT_EQ(moved.Data()[i], 0) << size << " at " << i;
        TLargeBuffer other(64);
        other = std::move(moved);
        EXPECT_EQ(other.Data(), data);
    }
    EXPECT_EQ(TLargeBuffer(0).Data(), nullptr);
}
