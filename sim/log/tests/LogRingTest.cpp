/*
 * Tests LogRing's wraparound, its numbering and Clear on small capacities, so that a handful of
 * adds already wraps the ring.
 */
#include "sim/log/LogRing.h"

#include <gtest/gtest.h>

namespace sim
{
namespace
{

std::vector<int> Filled(LogRing<int>& ring, int count)
{
    // Adds 1 through count, so each entry's value is its number plus one while nothing has been
    // cleared.
    for (int i = 1; i <= count; ++i)
    {
        ring.Add(i);
    }
    return ring.Entries();
}

TEST(LogRingTest, KeepsTheNewestEntriesOldestFirstAndCountsTheDropped)
{
    struct Case
    {
        int added;
        std::vector<int> kept;
        std::size_t dropped;
    };
    const Case cases[] = {
        {0, {}, 0},
        {2, {1, 2}, 0},
        {4, {1, 2, 3, 4}, 0},
        {5, {2, 3, 4, 5}, 1},
        {11, {8, 9, 10, 11}, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.added);
        LogRing<int> ring(4);
        EXPECT_EQ(Filled(ring, c.added), c.kept);
        EXPECT_EQ(ring.Dropped(), c.dropped);
    }
}

TEST(LogRingTest, AnEntryIsFoundByItsNumberWhileItIsKept)
{
    LogRing<int> ring(3);
    Filled(ring, 4);
    // Four earlier adds took numbers 0 to 3, so this entry is number 4. After 7 and 8 it has
    // fallen off, number 7 holds 8, and number 8 has not been given yet.
    const std::size_t number = ring.Add(50);
    *ring.Find(number) = 5;
    ring.Add(6);
    EXPECT_EQ(ring.Entries(), (std::vector<int>{4, 5, 6}));
    ring.Add(7);
    ring.Add(8);
    EXPECT_EQ(ring.Find(number), nullptr);
    EXPECT_EQ(*ring.Find(number + 3), 8);
    EXPECT_EQ(ring.Find(number + 4), nullptr);
}

TEST(LogRingTest, ClearStartsAfresh)
{
    LogRing<int> ring(3);
    Filled(ring, 5);
    // Here before is 5. Numbering continues after Clear, so the four refills get numbers 6 to 9
    // and number 5 never matches again.
    const std::size_t before = ring.Add(6);
    ring.Clear();
    EXPECT_EQ(ring.Find(before), nullptr);
    EXPECT_TRUE(ring.Empty());
    EXPECT_EQ(ring.Dropped(), 0u);
    EXPECT_EQ(Filled(ring, 4), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(ring.Find(before), nullptr);
}

} // namespace
} // namespace sim
