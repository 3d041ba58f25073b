#include "platform/ui/WindowIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace win
{
namespace
{

// Any address does: the index only hands back what it was given.
WindowObject* Fake(DWORD value) { return reinterpret_cast<WindowObject*>(static_cast<std::uintptr_t>(value) * 16); }

TEST(WindowIndex, FindsWhatIsLiveThroughGrowthAndEveryOrderOfErasing)
{
    // Dense and scattered handle values, inserted until the table has grown several times and
    // erased at random, so erasing moves entries of long probe runs back into the holes.
    std::mt19937 random(7);
    std::uniform_int_distribution<DWORD> anyValue(1, 0xFFFFFFFFu);
    WindowIndex index;
    std::map<DWORD, WindowObject*> live;
    for (int round = 0; round < 6; ++round)
    {
        for (int i = 0; i < 3000; ++i)
        {
            const DWORD value = i % 2 == 0 ? static_cast<DWORD>(round * 3000 + i + 1) : anyValue(random);
            if (live.emplace(value, Fake(value)).second)
            {
                index.Insert(value, Fake(value));
            }
        }
        for (auto it = live.begin(); it != live.end();)
        {
            if (random() % 2 == 0)
            {
                index.Erase(it->first);
                it = live.erase(it);
            }
            else
            {
                ++it;
            }
        }
        for (const auto& [value, window] : live)
        {
            ASSERT_EQ(window, index.Find(value)) << value;
        }
    }
    for (DWORD gone = 1; gone <= 18000; ++gone)
    {
        if (!live.count(gone))
        {
            ASSERT_EQ(nullptr, index.Find(gone)) << gone;
        }
    }
    EXPECT_EQ(nullptr, index.Find(0));
    index.Erase(12345678); // not there: nothing changes
    for (const auto& [value, window] : live)
    {
        ASSERT_EQ(window, index.Find(value));
    }
}

} // namespace
} // namespace win
