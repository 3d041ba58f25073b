#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "driver_client/Kiv1394Notificator.h"
#include "driver_client/tests/DriverWorld.h"
#include "platform/base/Handles.h"
#include "platform/sync/Event.h"
#include "platform/sync/SyncFaults.h"
#include "platform/sync/Wait.h"
#include "platform/testing/MessageLoop.h"

namespace
{

using win::DWORD;

constexpr win::UINT WM_DRIVER_EVENT = win::WM_APP + 2;

// Reaches the lock and the driver event, to hold a worker up where a real one can stall.
class TestNotificator : public CKiv1394Notificator
{
public:
    CLockSection& Lock() { return m_Lock; }
    win::HANDLE DriverEvent() const { return m_hDriverEvent; }
};

class NotificatorTest : public DriverWorld
{
protected:
    std::vector<DWORD> Drain(CKiv1394Driver& driver)
    {
        std::vector<DWORD> types;
        _KIV_DRIVER_EVENT event{};
        while (driver.GetNextEvent(&event) == 0)
        {
            types.push_back(event.EventType);
        }
        return types;
    }

    // Returns once the worker has taken the driver's signal (and so will try to post next).
    static void WaitUntilWorkerTookSignal(TestNotificator& notificator)
    {
        // Looking at the auto-reset event consumes it; give it back until the worker has it.
        while (win::WaitForSingleObject(notificator.DriverEvent(), 0) == win::WAIT_OBJECT_0)
        {
            win::SetEvent(notificator.DriverEvent());
            std::this_thread::yield();
        }
    }

    // Waits, without letting virtual time pass, for something only the worker thread does.
    static bool SpinUntil(const std::function<bool()>& condition)
    {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > giveUp)
            {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }

    // Delivers the worker's next post to the window.
    bool ReceivePosted(std::size_t count)
    {
        win::MSG msg;
        SpinUntil([&] { return win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE) != 0; });
        win::testing::RunPending();
        return m_window.Count(WM_DRIVER_EVENT) >= count;
    }

    win::testing::RecordingWindow m_window;
};

TEST_F(NotificatorTest, DriverSignalBecomesOnePostedMessageAndTheReceiverDrainsEveryEvent)
{
    TestNotificator notificator;
    notificator.SetTarget(m_window.Handle(), WM_DRIVER_EVENT, 7, 9);
    ASSERT_EQ(0u, notificator.Start(KIV_DRIVER_GUID_TEXT));
    EXPECT_TRUE(notificator.IsRunning());
    EXPECT_EQ(1u, m_driver->RegisteredHandleCount());

    m_driver->QueueEvent(EvtType_StreamingRestarted);
    ASSERT_TRUE(ReceivePosted(1));
    auto messages = m_window.Messages();
    EXPECT_EQ(7u, messages.back().wParam);
    EXPECT_EQ(9, messages.back().lParam);
    EXPECT_EQ(std::vector<DWORD>{EvtType_StreamingRestarted}, Drain(notificator));

    // A burst: however many messages arrive, one drain takes every queued event.
    m_window.Clear();
    {
        CLockScope hold(notificator.Lock());
        m_driver->QueueEvent(EvtType_BusReset);
        m_driver->QueueEvent(EvtType_DomainConfigurationChanged);
        m_driver->QueueEvent(EvtType_AsioBufferSizeChanged);
    }
    ASSERT_TRUE(ReceivePosted(1));
    EXPECT_LE(m_window.Count(WM_DRIVER_EVENT), 3u);
    EXPECT_EQ((std::vector<DWORD>{EvtType_BusReset, EvtType_DomainConfigurationChanged, EvtType_AsioBufferSizeChanged}),
              Drain(notificator));

    EXPECT_EQ(0u, notificator.Stop());
    EXPECT_FALSE(notificator.IsRunning());
    EXPECT_FALSE(notificator.IsOpen());
    EXPECT_EQ(0u, m_driver->OpenHandleCount());
}

TEST_F(NotificatorTest, WithTheTargetClearedSignalsAreConsumedAndNothingIsPosted)
{
    TestNotificator notificator;
    ASSERT_EQ(0u, notificator.Start());
    m_driver->QueueEvent(EvtType_StreamingRestarted);
    WaitUntilWorkerTookSignal(notificator);
    win::testing::RunFor(100);
    EXPECT_EQ(0u, m_window.Count(WM_DRIVER_EVENT));
    EXPECT_EQ(std::vector<DWORD>{EvtType_StreamingRestarted}, Drain(notificator));
    EXPECT_EQ(0u, notificator.Stop());
}

TEST_F(NotificatorTest, StartIsRefusedCleanlyAtEveryStep)
{
    {
        SCOPED_TRACE("never started, or stopped twice");
        TestNotificator notificator;
        EXPECT_EQ(0u, notificator.Stop());
        EXPECT_EQ(0u, notificator.Stop());
    }
    {
        SCOPED_TRACE("no driver");
        m_driver->Uninstall();
        TestNotificator notificator;
        EXPECT_EQ(win::ERROR_FILE_NOT_FOUND, notificator.Start());
        EXPECT_FALSE(notificator.IsRunning());
        m_driver->Install();
    }
    {
        SCOPED_TRACE("registration refused");
        m_driver->FailRequest(IOCTL_KIV_REGISTER_NOTIFICATION_EVENT, win::ERROR_ACCESS_DENIED, 1);
        TestNotificator notificator;
        EXPECT_EQ(win::ERROR_ACCESS_DENIED, notificator.Start());
        EXPECT_FALSE(notificator.IsRunning());
        EXPECT_FALSE(notificator.IsOpen());
        EXPECT_EQ(0u, m_driver->OpenHandleCount());
    }
    {
        SCOPED_TRACE("no thread");
        TestNotificator notificator;
        win::SyncFaults::FailThreadCreations(1);
        EXPECT_EQ(KIV_ERR_THREAD, notificator.Start());
        EXPECT_FALSE(notificator.IsRunning());
        EXPECT_FALSE(notificator.IsOpen());
        EXPECT_EQ(0u, notificator.Start());
        EXPECT_EQ(0u, notificator.Stop());
    }
    {
        SCOPED_TRACE("no events");
        win::SyncFaults::FailEventCreations(1);
        TestNotificator notificator;
        m_driver->ClearRequests();
        EXPECT_EQ(KIV_ERR_THREAD, notificator.Start());
        EXPECT_FALSE(notificator.IsOpen());
        EXPECT_TRUE(m_driver->Requests().empty());
    }
}

TEST_F(NotificatorTest, ASecondStartWhileRunningStartsNoSecondWorker)
{
    TestNotificator notificator;
    ASSERT_EQ(0u, notificator.Start());
    EXPECT_EQ(0u, notificator.Start());
    EXPECT_EQ(1u, m_driver->RequestCount(IOCTL_KIV_REGISTER_NOTIFICATION_EVENT));
    EXPECT_EQ(1u, m_driver->OpenHandleCount());
    // Restartable after a stop, on a new handle.
    EXPECT_EQ(0u, notificator.Stop());
    EXPECT_EQ(0u, notificator.Start());
    EXPECT_EQ(2u, m_driver->RequestCount(IOCTL_KIV_REGISTER_NOTIFICATION_EVENT));
    // The destructor stops a running worker.
}

TEST_F(NotificatorTest, AStuckWorkerTimesStopOutAndBlocksAnotherStartUntilItEnds)
{
    TestNotificator notificator;
    notificator.SetTarget(m_window.Handle(), WM_DRIVER_EVENT, 0, 0);
    ASSERT_EQ(0u, notificator.Start());
    DWORD startMs = m_time.NowMs();
    {
        // The worker takes the signal, then waits for the lock this thread holds.
        CLockScope hold(notificator.Lock());
        m_driver->QueueEvent(EvtType_StreamingRestarted);
        WaitUntilWorkerTookSignal(notificator);
        EXPECT_EQ(KIV_ERR_THREAD, notificator.Stop());
        EXPECT_GE(m_time.NowMs() - startMs, 10000u);
        EXPECT_FALSE(notificator.IsRunning());
        EXPECT_FALSE(notificator.IsOpen());
        EXPECT_EQ(KIV_ERR_THREAD, notificator.Start());
        EXPECT_FALSE(notificator.IsOpen());
    }
    // Released, the worker posts its message, sees the stop and ends; then a start succeeds.
    ASSERT_TRUE(ReceivePosted(1));
    ASSERT_TRUE(SpinUntil([&] { return notificator.Start() == 0; }));
    EXPECT_EQ(0u, notificator.Stop());
}

TEST_F(NotificatorTest, AWorkerThatOutlivesItsObjectTouchesNothingOfIt)
{
    std::size_t handlesBefore = win::OpenHandleCount();
    auto* notificator = new TestNotificator;
    notificator->SetTarget(m_window.Handle(), WM_DRIVER_EVENT, 0, 0);
    ASSERT_EQ(0u, notificator->Start());
    CLockSection held;
    held.Share(notificator->Lock());
    held.Enter();
    m_driver->QueueEvent(EvtType_StreamingRestarted);
    WaitUntilWorkerTookSignal(*notificator);
    // The destructor stops the worker; the join times out while the worker waits for the lock.
    delete notificator;
    EXPECT_EQ(0u, m_driver->OpenHandleCount());
    held.Leave();

    // The worker finds its owner gone: it posts nothing, ends, and its events close with it.
    ASSERT_TRUE(SpinUntil([&] { return win::OpenHandleCount() == handlesBefore; }));
    win::testing::RunFor(50);
    EXPECT_EQ(0u, m_window.Count(WM_DRIVER_EVENT));
}

} // namespace
