#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/testing/VirtualTime.h"
#include "platform/time/Clock.h"
#include "platform/time/Waiting.h"

namespace win
{
namespace
{

TEST(VirtualClock, StartsAtTenSecondsAndMovesOnlyWhenSleeping)
{
    testing::VirtualTime time;
    EXPECT_EQ(GetTickCount(), 10000u);
    EXPECT_EQ(GetTickCount(), 10000u);
    Sleep(250);
    EXPECT_EQ(GetTickCount(), 10250u);
    Sleep(0);
    EXPECT_EQ(GetTickCount(), 10251u);
    EXPECT_EQ(ProcessClock(), 10251);
}

TEST(VirtualClock, SleepRunsDueActionsInOrderAtTheirTime)
{
    testing::VirtualTime time;
    std::vector<std::pair<int, DWORD>> ran;
    GetClock().Schedule(MillisToMicros(26), [&] { ran.push_back({2, GetTickCount()}); });
    GetClock().Schedule(MillisToMicros(10), [&] { ran.push_back({1, GetTickCount()}); });
    ScheduleId cancelled = GetClock().Schedule(MillisToMicros(15), [&] { ran.push_back({9, GetTickCount()}); });
    // Same due time: scheduling order decides.
    GetClock().Schedule(MillisToMicros(26), [&] { ran.push_back({3, GetTickCount()}); });
    EXPECT_TRUE(GetClock().Cancel(cancelled));
    EXPECT_FALSE(GetClock().Cancel(cancelled));

    Sleep(20);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], std::make_pair(1, DWORD{10010}));
    Sleep(20);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[1], std::make_pair(2, DWORD{10026}));
    EXPECT_EQ(ran[2], std::make_pair(3, DWORD{10026}));
    EXPECT_EQ(GetTickCount(), 10040u);
}

TEST(VirtualClock, ActionsScheduledByActionsRunWhenDue)
{
    testing::VirtualTime time;
    int count = 0;
    std::function<void()> tick = [&] {
        if (++count < 5)
        {
            GetClock().Schedule(MillisToMicros(10), tick);
        }
    };
    GetClock().Schedule(MillisToMicros(10), tick);
    Sleep(1000);
    EXPECT_EQ(count, 5);
}

TEST(VirtualClock, TickCountComparesByUnsignedDifferenceAcrossTheWrap)
{
    testing::VirtualTime time;
    time.Clock().AdvanceTo(MillisToMicros(0xFFFFFFF0u));
    DWORD start = GetTickCount();
    Sleep(0x20);
    EXPECT_LT(GetTickCount(), start);
    EXPECT_EQ(GetTickCount() - start, 0x20u);
}

TEST(VirtualClock, WaitWithNothingToWaitForReportsDeadlock)
{
    testing::VirtualTime time;
    EXPECT_THROW(WaitUntil([] { return false; }, std::nullopt, ClockPolicy::Blocks), DeadlockError);
}

TEST(RealClock, SleepLetsRealTimePass)
{
    DWORD start = GetTickCount();
    Sleep(20);
    EXPECT_GE(GetTickCount() - start, 19u);
}

// A busy wait's yield blocks instead of spinning, until the clock's next action is due, and has
// run it when it returns.
TEST(RealClock, ZeroSleepBlocksUntilTheNextActionAndRunsIt)
{
    for (Micros delay : {Micros{200}, Micros{900}})
    {
        SCOPED_TRACE(delay);
        bool ran = false;
        const Micros due = GetClock().Now() + delay;
        GetClock().ScheduleAt(due, [&] { ran = true; });
        // Spinning would pass through here thousands of times; blocking until the action is due
        // takes one pass, two if the action fell due right as the first one ended.
        int passes = 0;
        while (!ran)
        {
            Sleep(0);
            ++passes;
        }
        EXPECT_LE(passes, 2);
        EXPECT_GE(GetClock().Now(), due);
    }
}

// Two threads hand a turn back and forth, each waiting for its own with no help from a timeout: a
// signal lost between a waiter's look and its sleep leaves that waiter asleep to the deadline.
TEST(RealClock, AWaiterWakesForEverySignalGivenBetweenItsLookAndItsSleep)
{
    constexpr int ROUNDS = 500;
    int turn = 0; // even: the main thread's; guarded by SignalMutex
    auto play = [&](int parity) {
        int missed = 0;
        for (int round = parity; round < ROUNDS; round += 2)
        {
            // A wait that slept through a signal ends at its deadline, having found its turn there.
            const Micros deadline = GetClock().Now() + 5'000'000;
            WaitUntil([&] { return turn == round; }, deadline, ClockPolicy::AdvancesClock);
            if (GetClock().Now() >= deadline)
            {
                ++missed;
                break;
            }
            {
                std::lock_guard lock(SignalMutex());
                ++turn;
            }
            NotifyObjectSignal();
        }
        return missed;
    };
    int otherMissed = 0;
    std::thread other([&] { otherMissed = play(1); });
    EXPECT_EQ(play(0), 0);
    other.join();
    EXPECT_EQ(otherMissed, 0);
    EXPECT_EQ(turn, ROUNDS);
}

} // namespace
} // namespace win
