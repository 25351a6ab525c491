// The item map of N items into N destinations: the selected pairs count, and what needs the
// map parts no registered session kind of this program has raises the abstract error.
#include "engine/options/U1To1ItemMapOptions.h"
#include "engine/options/UNToNItemMapOptions.h"
#include "platform/AbstractError.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(NToNItemMapOptions, SelectedPairsAndWhatNeedsTheMapParts)
{
    TNToNItemMapOptions map;
    // The first part of each entry is the selected flag. Pairs 0 and 2 are selected, so the count
    // is 2 and positions 0 and 1 lead to original indexes 0 and 2.
    map.Items = {{true, QStringLiteral("a.xlsx"), QStringLiteral("a")},
                 {false, QStringLiteral("b.xlsx"), QStringLiteral("b")},
                 {true, QStringLiteral("c.xlsx"), QStringLiteral("To Be Created")}};
    EXPECT_EQ(map.ItemCount(), 2);
    EXPECT_EQ(map.GetOriginIndex(0), 0);
    EXPECT_EQ(map.GetOriginIndex(1), 2) << "the unselected pair is passed over";
    // With two selected pairs, position 2 is past the end. The error text carries the class, the
    // method and the index that was asked for.
    EXPECT_EQ(testenv::messageOf([&] { map.GetOriginIndex(2); }), QStringLiteral("TNToNItemMapOptions.GetOriginIndex(2)"));

    TNToNItemMapOptions same;
    same.Items = map.Items;
    EXPECT_TRUE(map.SameAs(&same));
    same.Items[1].DestItem = QStringLiteral("B");
    EXPECT_FALSE(map.SameAs(&same)) << "names compare with case";
    T1To1ItemMapOptions other;
    // SameAs casts its argument to its own class first, so a map of another class raises an error
    // instead of comparing as different.
    EXPECT_EQ(testenv::messageOf([&] { map.SameAs(&other); }), QStringLiteral("Invalid class typecast"));

    // Each call has its own try block, so one that fails to raise is reported and the calls after
    // it still run.
    for (const auto& call : std::initializer_list<std::function<void()>>{
             [&] { map.SelectItem(0); }, [&] { map.SaveToFile(QStringLiteral("a.xlf"), QStringLiteral("Load")); },
             [&] { map.LoadFromFile(QStringLiteral("a.xlf"), QStringLiteral("Load")); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const EAbstractError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Abstract Error"));
        }
    }
}
