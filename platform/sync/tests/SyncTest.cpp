/*
 * Tests the emulated events, waits, threads, critical sections and named mutexes, most of them
 * under a VirtualTime so that timed waits pass virtual rather than real time. The thread tests
 * gate their thread on an event to keep it running. The fault test shows that each injected
 * failure is used up by one creation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/sync/CriticalSection.h"
#include "platform/sync/Event.h"
#include "platform/sync/NamedMutex.h"
#include "platform/sync/SyncFaults.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"
#include "platform/testing/VirtualTime.h"

namespace win
{
namespace
{

TEST(Event, AutoResetIsConsumedByOneWaitManualResetStays)
{
    testing::VirtualTime time;
    HANDLE autoEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE manualEvent = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    // The initially set auto-reset event satisfies one wait and is reset by it; the manual-reset
    // one stays set until ResetEvent.
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
    ResetEvent(manualEvent);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_TIMEOUT);
    CloseHandle(autoEvent);
    CloseHandle(manualEvent);
}

TEST(Wait, LowestSignalledIndexWinsAndOnlyItIsConsumed)
{
    testing::VirtualTime time;
    HANDLE events[2] = {CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr)};
    SetEvent(events[1]);
    SetEvent(events[0]);
    // Both events are set, in either order. The first wait takes index 0 and consumes only that
    // one, so the second wait finds index 1.
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);
    for (HANDLE e : events)
    {
        CloseHandle(e);
    }
}

TEST(Wait, TimedWaitLetsVirtualTimePassAndScheduledSignalEndsIt)
{
    testing::VirtualTime time;
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 500), WAIT_TIMEOUT);
    // The clock reads 10000 ms at the start here, so a 500 ms timeout ends at 10500.
    EXPECT_EQ(GetTickCount(), 10500u);
    GetClock().Schedule(MillisToMicros(26), [event] { SetEvent(event); });
    // The wait ends when the signal scheduled 26 ms ahead fires, at tick 10526.
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(GetTickCount(), 10526u);
    CloseHandle(event);
}

TEST(Wait, BadHandlesFail)
{
    testing::VirtualTime time;
    HANDLE stale = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    CloseHandle(stale);
    EXPECT_EQ(WaitForSingleObject(stale, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A zero count fails before any handle is read, so a null array is allowed here.
    EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);
}

DWORD WaitForEventThenReturn(void* parameter)
{
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    return 42;
}

TEST(Thread, HandleSignalsAtEndWithExitCode)
{
    testing::VirtualTime time;
    HANDLE go = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, &WaitForEventThenReturn, go, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    DWORD code = 0;
    // The thread is blocked on go, so its exit code still reads STILL_ACTIVE.
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
    CloseHandle(go);
}

TEST(Thread, TimedJoinOfAStuckThreadTimesOutOnVirtualTime)
{
    testing::VirtualTime time;
    HANDLE go = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, &WaitForEventThenReturn, go, 0, nullptr);
    DWORD start = GetTickCount();
    // The thread stays blocked, so the timed join lets exactly its 10000 ms of virtual time pass.
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount() - start, 10000u);
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(go);
}

TEST(Thread, CreationFailureIsReported)
{
    testing::VirtualTime time;
    SyncFaults::FailThreadCreations(1);
    // One injected failure makes this start return 0. The event failure likewise affects only the
    // next CreateEvent, so the one after it succeeds.
    EXPECT_EQ(_beginthreadex(nullptr, 0, [](void*) -> unsigned { return 0; }, nullptr, 0, nullptr), 0u);
    SyncFaults::FailEventCreations(1);
    EXPECT_EQ(CreateEvent(nullptr, FALSE, FALSE, nullptr), nullptr);
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_NE(event, nullptr);
    CloseHandle(event);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    bool otherGotIt = true;
    // Held twice by this thread, the section cannot be entered from another thread.
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherGotIt);
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    // Once two leaves balance the two enters, another thread can take the section, and it leaves
    // again if it did.
    std::thread([&] {
        otherGotIt = TryEnterCriticalSection(&section);
        if (otherGotIt)
        {
            LeaveCriticalSection(&section);
        }
    }).join();
    EXPECT_TRUE(otherGotIt);
    DeleteCriticalSection(&section);
}

TEST(NamedMutex, SecondCreatorIsToldItAlreadyExistsUntilTheLastHandleCloses)
{
    char dir[] = "/tmp/mutex-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The test points PLATFORM_RUNTIME_DIR at a fresh temporary directory and unsets it at the
    // end.
    setenv("PLATFORM_RUNTIME_DIR", dir, 1);
    const char* name = "734EB08A-7DFA-48ad-B254-2719FB6F8CE8";
    HANDLE first = CreateMutex(nullptr, FALSE, name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutex(nullptr, FALSE, name);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(second);
    CloseHandle(first);

    // With both earlier handles closed, creating the name again reports no existing mutex.
    HANDLE again = CreateMutex(nullptr, FALSE, name);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    // Another process sees the lock file held.
    pid_t child = fork();
    if (child == 0)
    {
        HANDLE theirs = CreateMutex(nullptr, FALSE, name);
        // The child's exit status reports whether it saw the parent's mutex as already existing;
        // _exit skips the parent's cleanup handlers.
        _exit(theirs != nullptr && GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    CloseHandle(again);
    unsetenv("PLATFORM_RUNTIME_DIR");
}

} // namespace
} // namespace win
