#include "platform/LargeArray.h"

#include <QString>

#include <gtest/gtest.h>

// Elements start value-initialised, small and large (2 MB pages) alike, hold what is written,
// and are destroyed when the array is assigned again or goes (the sanitizer build sees leaks).
TEST(LargeArray, ElementsStartEmptyHoldValuesAndAreDestroyed)
{
    TLargeArray<QString> texts;
    EXPECT_TRUE(texts.empty());
    for (std::size_t n : {std::size_t(3), std::size_t(100000)}) {  // 24 bytes each: 2.4 MB
        texts.assign(n);
        ASSERT_EQ(texts.size(), n);
        EXPECT_TRUE(texts[0].isNull());
        EXPECT_TRUE(texts[n - 1].isNull());
        for (std::size_t i = 0; i < n; i += 997)
            texts[i] = QString::number(i) + QStringLiteral(" text");
        EXPECT_EQ(texts[n - 1 - (n - 1) % 997], QString::number(n - 1 - (n - 1) % 997) + QStringLiteral(" text"));
    }
    TLargeArray<double> numbers;
    numbers.assign(300000);
    EXPECT_EQ(numbers[299999], 0.0);
    numbers.reset();
    EXPECT_TRUE(numbers.empty());
}
