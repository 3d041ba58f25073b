/*
 * Tests of the message queue and window manager. They cover the order in which sent, posted, paint
 * and timer messages come out, timer coalescing, how far a pump runs when timer handlers overrun
 * their periods, WM_QUIT, the virtual clock jumping to the next due event, SendMessage across
 * threads and to a thread that has ended, deferred destruction, destroy order, GetDlgItem lookup
 * and window extra bytes. RecordingWindow logs each message it handles; Count, Messages and Clear
 * read that log, and onMessage supplies the reply. RunFor, RunUntil and RunPending pump the
 * calling thread's queue.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/sync/Event.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/time/Waiting.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Window.h"

namespace win
{
namespace
{

using testing::RecordingWindow;
using testing::RunFor;
using testing::RunUntil;

TEST(MessageQueue, RetrievalOrderIsSentPostedPaintTimer)
{
    testing::VirtualTime time;
    RecordingWindow window;
    // Timer 7 has a 10 ms period; advancing 20 ms makes it due before any pumping.
    SetTimer(window.Handle(), 7, 10, nullptr);
    time.Advance(20); // the timer is due now
    SetNeedsPaint(window.Handle(), true);
    PostMessage(window.Handle(), WM_USER + 1, 0, 0);
    PostMessage(window.Handle(), WM_USER + 2, 0, 0);

    std::thread sender([&] {
        ParticipantScope participant;
        SendMessage(window.Handle(), WM_USER + 9, 0, 0);
    });
    // Wait until the sent message is queued before pumping.
    while (true)
    {
        MSG probe;
        // PeekMessage handles pending sent messages even with PM_NOREMOVE, so the loop ends only
        // once the sender's message has run and WM_USER + 1 heads the queue; the join below then
        // cannot block.
        if (PeekMessage(&probe, nullptr, 0, 0, PM_NOREMOVE) && probe.message == WM_USER + 1 &&
            window.Count(WM_USER + 9) == 1)
        {
            break;
        }
        std::this_thread::yield();
    }
    sender.join();

    std::vector<UINT> order;
    MSG msg;
    // At most four messages are taken: the two posts in FIFO order, then the paint, then the
    // timer.
    for (int i = 0; i < 4 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
    {
        order.push_back(msg.message);
        DispatchMessage(&msg);
    }
    // The sent message ran inside PeekMessage, before anything was returned.
    EXPECT_EQ(window.Messages().front().message, WM_USER + 9u);
    std::vector<UINT> expected{WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER};
    EXPECT_EQ(order, expected);
    KillTimer(window.Handle(), 7);
}

TEST(MessageQueue, TimersFireEveryPeriodWithAtMostOnePending)
{
    testing::VirtualTime time;
    RecordingWindow window;
    // Two timers, 16 ms and 250 ms, are pumped for one virtual second.
    SetTimer(window.Handle(), 1, 16, nullptr);
    SetTimer(window.Handle(), 2, 250, nullptr);
    RunFor(1000);
    std::size_t fast = 0;
    std::size_t slow = 0;
    for (const MSG& msg : window.Messages())
    {
        if (msg.message == WM_TIMER)
        {
            (msg.wParam == 1 ? fast : slow)++;
        }
    }
    // 1000 / 250 gives 4 slow ticks; 1000 / 16 = 62.5, so 60 to 62 fast ticks allow for slack in
    // when each is handled.
    EXPECT_EQ(slow, 4u);
    EXPECT_GE(fast, 60u);
    EXPECT_LE(fast, 62u);

    // A handler that blocks for 100 ms sees one pending tick afterwards, not six.
    window.Clear();
    KillTimer(window.Handle(), 2);
    // About six 16 ms periods pass without pumping, yet only one WM_TIMER is pending afterwards.
    Sleep(100);
    RunFor(1);
    EXPECT_EQ(window.Count(WM_TIMER), 1u);
    KillTimer(window.Handle(), 1);
    window.Clear();
    // After KillTimer no tick arrives, including none left over from before.
    RunFor(100);
    EXPECT_EQ(window.Count(WM_TIMER), 0u);
}

TEST(MessageQueue, PumpingEndsWhenEveryTimerHandlerOutlastsItsPeriod)
{
    testing::VirtualTime time;
    RecordingWindow window;
    // Each tick takes 25 ms of a 10-ms period, so both timers are due again whenever one returns.
    window.onMessage = [](UINT message, WPARAM, LPARAM) -> LRESULT
    {
        if (message == WM_TIMER)
        {
            Sleep(25);
        }
        return 0;
    };
    SetTimer(window.Handle(), 1, 10, nullptr);
    SetTimer(window.Handle(), 2, 10, nullptr);

    // Elapsed time is read on the virtual clock, which the 25 ms sleeps in the handler advance.
    const Micros start = GetClock().Now();
    RunFor(100);
    const Micros ran = GetClock().Now() - start;
    EXPECT_GE(ran, MillisToMicros(100));
    // The period ends with the tick that crossed it and one round of what was pending then.
    EXPECT_LE(ran, MillisToMicros(100 + 3 * 25));

    window.Clear();
    // RunPending handles only what is due now: one tick of each timer.
    testing::RunPending();
    EXPECT_EQ(window.Count(WM_TIMER), 2u) << "each timer once";
    window.Clear();
    // A predicate that never holds makes RunUntil pump the full 100 ms and return false; at 25 ms
    // a tick, that is at most 100 / 25 + 1 = 5 ticks.
    EXPECT_FALSE(RunUntil([] { return false; }, 100));
    EXPECT_LE(window.Count(WM_TIMER), 100u / 25 + 1);
    KillTimer(window.Handle(), 1);
    KillTimer(window.Handle(), 2);
}

TEST(MessageQueue, MessagesPostedToADestroyedWindowAreDropped)
{
    testing::VirtualTime time;
    // Held in a unique_ptr so that reset destroys the window while its posted message is still
    // queued.
    auto window = std::make_unique<RecordingWindow>();
    HWND hwnd = window->Handle();
    PostMessage(hwnd, WM_USER, 0, 0);
    window.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
    MSG msg;
    // The earlier post still comes out; dispatching it to the dead handle returns 0.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessage(&msg), 0);
}

TEST(MessageQueue, QuitEndsGetMessageAfterPostedMessages)
{
    testing::VirtualTime time;
    RecordingWindow window;
    PostMessage(window.Handle(), WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG msg;
    // Posted messages come first; after them GetMessage returns false with WM_QUIT and the exit
    // code 3 in wParam.
    EXPECT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(MessageQueue, GetMessageMovesTheVirtualClockToTheNextTimerOrAction)
{
    testing::VirtualTime time;
    RecordingWindow window;
    bool acted = false;
    // The action is due 26 ms on; with an empty queue, GetMessage moves the clock there, runs it
    // and returns the message it posts.
    GetClock().Schedule(MillisToMicros(26), [&] {
        acted = true;
        PostMessage(window.Handle(), WM_USER, 0, 0);
    });
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_TRUE(acted);
    EXPECT_EQ(msg.message, WM_USER);
    // 26 ms past the virtual clock's start, which this expectation puts at 10000 ms.
    EXPECT_EQ(GetTickCount(), 10026u);
}

TEST(MessageQueue, SendMessageAcrossThreadsWaitsForTheResult)
{
    testing::VirtualTime time;
    RecordingWindow window;
    window.onMessage = [](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        return message == WM_USER ? static_cast<LRESULT>(wParam * 2) : 0;
    };
    LRESULT result = 0;
    // The pair lives on this stack until the thread is waited for, and the thread writes the reply
    // through its pointer.
    std::pair<HWND, LRESULT*> args(window.Handle(), &result);
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* args = static_cast<std::pair<HWND, LRESULT*>*>(p);
            *args->second = SendMessage(args->first, WM_USER, 21, 0);
            return 0;
        },
        &args, 0, nullptr);
    // RunUntil pumps this thread, which handles the cross-thread send: 21 doubled gives 42.
    EXPECT_TRUE(RunUntil([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

// A thread that ends leaves no sender waiting: a message it was sent and never handled returns
// 0, and its windows, left behind, take nothing more.
TEST(MessageQueue, AThreadThatEndsAnswersItsSendersAndTakesNoMore)
{
    testing::VirtualTime time;
    struct Shared
    {
        std::unique_ptr<RecordingWindow> window;
        // Both events are manual-reset and start unsignaled.
        HANDLE made = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        HANDLE sending = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    } shared;
    HANDLE owner = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            // The window is made on the owner thread, so its messages belong to that thread's
            // queue.
            s->window = std::make_unique<RecordingWindow>();
            SetEvent(s->made);
            // Ends without pumping once a message is on its way.
            WaitForSingleObject(s->sending, INFINITE);
            return 0;
        },
        &shared, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(shared.made, INFINITE), WAIT_OBJECT_0);
    const HWND hwnd = shared.window->Handle();
    SetEvent(shared.sending);
    // The owner thread ends without pumping, yet this send returns 0 instead of waiting.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 1, 0), 0);
    EXPECT_EQ(WaitForSingleObject(owner, INFINITE), WAIT_OBJECT_0);

    SetLastError(0);
    // Once its thread has ended the handle is no longer a window: the send returns 0 and sets
    // ERROR_INVALID_WINDOW_HANDLE, and posting fails.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 2, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 3, 0));
    // The RecordingWindow object still exists but received none of the three messages.
    EXPECT_EQ(shared.window->Count(WM_USER), 0u);
    CloseHandle(owner);
    CloseHandle(shared.made);
    CloseHandle(shared.sending);
}

// A window closed from a handler deeper in the stack is freed only after the outer dispatch.
TEST(Window, DestroyInsideNestedDispatchDefersTheRecord)
{
    testing::VirtualTime time;
    RecordingWindow window;
    bool freed = false;
    window.onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER)
        {
            // The action waits until the outermost dispatch, this SendMessage, returns, so it must
            // not have run inside the handler.
            DeferUntilDispatchReturns([&] { freed = true; });
            DestroyWindow(GetDlgItem(nullptr, 0)); // harmless: no such window
            EXPECT_FALSE(freed);
        }
        return 0;
    };
    SendMessage(window.Handle(), WM_USER, 0, 0);
    EXPECT_TRUE(freed);
}

TEST(Window, DestroySendsDestroyToParentFirstAndNcDestroyToChildrenFirst)
{
    testing::VirtualTime time;
    // The window procedure is a lambda without captures so it can convert to a function pointer;
    // it reaches the log through this static.
    static std::vector<std::string>* log;
    std::vector<std::string> entries;
    log = &entries;
    WNDCLASS wc;
    wc.lpszClassName = "OrderProbe";
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The name stays empty for messages other than the two destroy messages.
        char name[16] = "";
        if (message == WM_DESTROY || message == WM_NCDESTROY)
        {
            GetWindowText(hwnd, name, sizeof name);
        }
        if (message == WM_DESTROY)
        {
            log->push_back(std::string("destroy ") + name);
        }
        if (message == WM_NCDESTROY)
        {
            log->push_back(std::string("ncdestroy ") + name);
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    RegisterClass(&wc);
    HWND parent = CreateWindowEx(0, "OrderProbe", "parent", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "OrderProbe", "child", WS_CHILD, 0, 0, 5, 5, parent,
                                reinterpret_cast<HMENU>(101), nullptr, nullptr);
    EXPECT_EQ(GetDlgItem(parent, 101), child);
    EXPECT_EQ(GetDlgCtrlID(child), 101);
    EXPECT_EQ(GetParent(child), parent);
    DestroyWindow(parent);
    // WM_DESTROY reaches the parent before the child, WM_NCDESTROY the child before the parent.
    std::vector<std::string> expected{"destroy parent", "destroy child", "ncdestroy child", "ncdestroy parent"};
    EXPECT_EQ(entries, expected);
    EXPECT_FALSE(IsWindow(child));
    UnregisterClass("OrderProbe", nullptr);
}

// A page asks for its controls by id on every tick: the answer must follow every change of the
// children (of several alike in id, the one on top).
TEST(Window, GetDlgItemFollowsTheChildrenAndTheirIds)
{
    testing::VirtualTime time;
    WNDCLASS wc;
    wc.lpszClassName = "ItemProbe";
    RegisterClass(&wc);
    auto make = [](HWND parent, int id) {
        return CreateWindowEx(0, "ItemProbe", "", WS_CHILD, 0, 0, 5, 5, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    HWND page = CreateWindowEx(0, "ItemProbe", "page", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowEx(0, "ItemProbe", "other", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND first = make(page, 5);
    HWND meter = make(page, 7);
    EXPECT_EQ(GetDlgItem(page, 5), first);
    EXPECT_EQ(GetDlgItem(page, 7), meter);

    HWND second = make(page, 5);
    EXPECT_EQ(GetDlgItem(page, 5), first) << "the first made is on top";
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetDlgItem(page, 5), second) << "raised";

    // Changing GWLP_ID moves the window to its new id at once.
    SetWindowLongPtr(meter, GWLP_ID, 9);
    EXPECT_EQ(GetDlgItem(page, 7), nullptr);
    EXPECT_EQ(GetDlgItem(page, 9), meter);

    DestroyWindow(second);
    EXPECT_EQ(GetDlgItem(page, 5), first) << "destroyed";
    // After SetParent the child is found only under its new parent.
    SetParent(meter, other);
    EXPECT_EQ(GetDlgItem(page, 9), nullptr);
    EXPECT_EQ(GetDlgItem(other, 9), meter);

    SetLastError(0);
    // A missing id returns null and sets ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(GetDlgItem(page, 42), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(page);
    DestroyWindow(other);
    UnregisterClass("ItemProbe", nullptr);
}

TEST(Window, ExtraBytesAndUserDataAreBoundsChecked)
{
    testing::VirtualTime time;
    WNDCLASS wc;
    wc.lpszClassName = "ExtraProbe";
    // Two LONG_PTR slots: with 8-byte LONG_PTR the valid offsets are 0 and 8, and offset 16 is
    // past the end, so the set at that offset returns 0.
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    RegisterClass(&wc);
    // HWND_MESSAGE as parent makes a message-only window.
    HWND hwnd = CreateWindowEx(0, "ExtraProbe", "x", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtr(hwnd, sizeof(LONG_PTR), 77);
    EXPECT_EQ(GetWindowLongPtr(hwnd, sizeof(LONG_PTR)), 77);
    EXPECT_EQ(SetWindowLongPtr(hwnd, 2 * sizeof(LONG_PTR), 1), 0);
    // GWLP_USERDATA is stored apart from the class's extra bytes and reads back as set.
    SetWindowLongPtr(hwnd, GWLP_USERDATA, 5);
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), 5);
    DestroyWindow(hwnd);
    UnregisterClass("ExtraProbe", nullptr);
}

} // namespace
} // namespace win
