// The panel and the driver: events and the refreshes they cause, and the driver's device
// interface arriving and leaving.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control_panel/Drv.h"
#include "control_panel/tests/program/PanelFixture.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceNotification.h"
#include "platform/testing/MessageLoop.h"

namespace
{

using win::DWORD;

// The codes of every logged request except the event drain's, in order.
std::vector<DWORD> RefreshCodes(const sim::FireWireDriver& driver)
{
    // Leaves out the event-drain polls, so comparisons see only what refreshes sent and not how
    // many polls ran.
    std::vector<DWORD> codes;
    for (const sim::FireWireRequest& request : driver.Requests())
    {
        if (request.code != IOCTL_KIV_GET_NEXT_EVENT)
        {
            codes.push_back(request.code);
        }
    }
    return codes;
}

} // namespace

class PanelDriverTest : public PanelTest
{
protected:
    // What one full refresh sends: each page's refresh on its own, in the view's order.
    std::vector<DWORD> FullRefreshCodes()
    {
        CKIV_CPLView* view = View();
        CDialogPage* order[] = {&view->m_pgDevices, &view->m_pgInputChannels, &view->m_pgOutputChannels,
                                &view->m_pgStreams, &view->m_pgAsioSettings,  &view->m_pgSynchronisation};
        std::vector<DWORD> all;
        for (CDialogPage* page : order)
        {
            // The log is cleared before each page, so every page's codes are counted for that page
            // alone and joined in the view's order.
            Driver().ClearRequests();
            if (page == &view->m_pgDevices)
                view->m_pgDevices.Refresh();
            else if (page == &view->m_pgInputChannels)
                view->m_pgInputChannels.Refresh();
            else if (page == &view->m_pgOutputChannels)
                view->m_pgOutputChannels.Refresh();
            else if (page == &view->m_pgStreams)
                view->m_pgStreams.Refresh();
            else if (page == &view->m_pgAsioSettings)
                view->m_pgAsioSettings.Refresh();
            else
                view->m_pgSynchronisation.Refresh();
            std::vector<DWORD> codes = RefreshCodes(Driver());
            // Without a request from every page, the joined sequence could not show in which order
            // the pages were refreshed.
            EXPECT_FALSE(codes.empty()) << "a page refresh that sends nothing cannot show the order";
            all.insert(all.end(), codes.begin(), codes.end());
        }
        // Clears the log on the way out so that the caller's next checks see only new requests.
        Driver().ClearRequests();
        return all;
    }

    // The drain is over when a GetNextEvent has failed (no more events) after the queue ran dry.
    bool DrainEnds()
    {
        return win::testing::RunUntil(
            [this]
            {
                // Any failed GetNextEvent already in the log counts, so the log must be cleared
                // before this is called, or an old failure ends the wait at once. Returns false if
                // RunUntil reaches its 10'000 limit.
                for (const sim::FireWireRequest& request : Driver().Requests(IOCTL_KIV_GET_NEXT_EVENT))
                {
                    if (request.result != 0)
                    {
                        return true;
                    }
                }
                return false;
            },
            10'000);
    }

    DWORD NotificatorHandle()
    {
        auto registrations = Driver().Requests(IOCTL_KIV_REGISTER_NOTIFICATION_EVENT);
        // Takes the handle of the most recent registration, or 0 if none was logged.
        return registrations.empty() ? 0 : registrations.back().handleId;
    }
};

TEST_F(PanelDriverTest, OnlyRestartAndConfigurationEventsRefreshEveryPageInOrder)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(View()->m_Notificator.IsRunning());
    // Taken before any event, as the reference for one full refresh.
    std::vector<DWORD> once = FullRefreshCodes();

    // Bus resets and ASIO buffer changes are taken and dropped.
    Driver().QueueEvent(EvtType_BusReset);
    Driver().QueueEvent(EvtType_AsioBufferSizeChanged);
    ASSERT_TRUE(DrainEnds());
    EXPECT_TRUE(RefreshCodes(Driver()).empty());
    // Three polls: one for each of the two events, plus the failing poll that ends the drain.
    EXPECT_EQ(3u, Driver().RequestCount(IOCTL_KIV_GET_NEXT_EVENT));

    // Each restart or configuration change is a refresh of its own, not merged.
    Driver().ClearRequests();
    Driver().QueueEvent(EvtType_StreamingRestarted);
    Driver().QueueEvent(EvtType_BusReset);
    Driver().QueueEvent(EvtType_DomainConfigurationChanged);
    ASSERT_TRUE(DrainEnds());
    // The restart and the configuration change each cause a full refresh, and the bus reset
    // between them causes none, so the expected codes are the reference repeated twice.
    std::vector<DWORD> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(twice, RefreshCodes(Driver()));
}

TEST_F(PanelDriverTest, AFloodOfEventsIsDrainedInBoundedSteps)
{
    ASSERT_TRUE(Start());
    DWORD handle = NotificatorHandle();
    ASSERT_NE(0u, handle);
    Driver().ClearRequests();
    // Twenty more events than one message may take.
    constexpr int queued = CKIV_CPLView::MAX_EVENTS_PER_MESSAGE + 20;
    for (int i = 0; i < queued; ++i)
    {
        Driver().QueueEvent(EvtType_BusReset);
    }
    ASSERT_EQ(static_cast<std::size_t>(queued), Driver().PendingEventCount(handle));

    // One message takes its share and leaves the rest for the message it posts itself.
    View()->SendMessage(WM_DRIVER_EVENT, 0, 0);
    EXPECT_EQ(20u, Driver().PendingEventCount(handle));
    EXPECT_TRUE(win::testing::RunUntil([&] { return Driver().PendingEventCount(handle) == 0; }, 10'000));
    // Only bus resets were queued, so the whole flood causes no refresh.
    EXPECT_TRUE(RefreshCodes(Driver()).empty());
}

TEST_F(PanelDriverTest, DriverArrivingAfterStartOpensTheModelAndStartsEvents)
{
    // The panel starts with no driver, so the open fails and the Devices page is the one shown.
    Driver().Uninstall();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(g_Drv.IsOpen());
    EXPECT_FALSE(View()->m_Notificator.IsRunning());
    EXPECT_EQ(&View()->m_pgDevices, VisiblePage());

    Driver().Install();
    win::testing::RunPending();
    EXPECT_TRUE(g_Drv.IsOpen());
    EXPECT_TRUE(View()->m_Notificator.IsRunning());
    // One registration only: the arrival starts the notificator once.
    EXPECT_EQ(1u, Driver().RegisteredHandleCount());
    std::vector<DWORD> once = FullRefreshCodes();

    // The interfaces leaving and coming back while the model is open change nothing.
    const DWORD device = Driver().Config().devices.at(0).id;
    // The interface leaves and returns while the model is open, and this sends no refresh
    // requests.
    Driver().RemoveDeviceInterface(device);
    Driver().AddDeviceInterface(device);
    win::testing::RunPending();
    EXPECT_TRUE(RefreshCodes(Driver()).empty());
    EXPECT_TRUE(g_Drv.IsOpen());

    // The notificator started on arrival delivers events.
    Driver().QueueEvent(EvtType_DomainConfigurationChanged);
    ASSERT_TRUE(DrainEnds());
    EXPECT_EQ(once, RefreshCodes(Driver()));
}

TEST_F(PanelDriverTest, DeviceNoticesAreUsedOnlyWhenWellFormed)
{
    // Opens are refused during Start and allowed afterwards, so only the notice in each case
    // decides whether the driver opens.
    Driver().RefuseOpens(win::ERROR_ACCESS_DENIED);
    ASSERT_TRUE(Start());
    ASSERT_FALSE(g_Drv.IsOpen());
    Driver().RefuseOpens(0);

    struct Case
    {
        const char* name;
        win::WPARAM event;
        DWORD type;
        DWORD size; // 0: the fixed part plus the name and its terminator
        const char* interfaceName;
        bool opens;
    };
    // Everything before dbcc_name is the fixed part of the notice, and the name follows straight
    // after it.
    constexpr DWORD nameOffset = offsetof(win::DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    const Case cases[] = {
        {"four characters", win::DBT_DEVICEARRIVAL, win::DBT_DEVTYP_DEVICEINTERFACE, 0, "\\\\?\\", false},
        {"empty name", win::DBT_DEVICEARRIVAL, win::DBT_DEVTYP_DEVICEINTERFACE, 0, "", false},
        {"not an interface notice", win::DBT_DEVICEARRIVAL, 3, 0, "\\\\?\\1394#device", false},
        {"size without a name", win::DBT_DEVICEARRIVAL, win::DBT_DEVTYP_DEVICEINTERFACE, nameOffset,
         "\\\\?\\1394#device", false},
        {"name cut by the size", win::DBT_DEVICEARRIVAL, win::DBT_DEVTYP_DEVICEINTERFACE, nameOffset + 4,
         "\\\\?\\1394#device", false},
        {"query remove", win::DBT_DEVICEQUERYREMOVE, win::DBT_DEVTYP_DEVICEINTERFACE, 0, "\\\\?\\1394#device",
         false},
        {"removal", win::DBT_DEVICEREMOVECOMPLETE, win::DBT_DEVTYP_DEVICEINTERFACE, 0, "\\\\?\\1394#device",
         true},
        {"arrival", win::DBT_DEVICEARRIVAL, win::DBT_DEVTYP_DEVICEINTERFACE, 0, "\\\\?\\1394#device", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Room after the notice, never zero, so a read past its size would find a name there.
        std::vector<char> buffer(nameOffset + 64, 'X');
        win::DEV_BROADCAST_DEVICEINTERFACE_A notice{};
        std::size_t nameBytes = std::strlen(c.interfaceName) + 1;
        notice.dbcc_size = c.size != 0 ? c.size : static_cast<DWORD>(nameOffset + nameBytes);
        notice.dbcc_devicetype = c.type;
        std::memcpy(buffer.data(), &notice, nameOffset);
        std::memcpy(buffer.data() + nameOffset, c.interfaceName, nameBytes);
        // A stated size of exactly nameOffset skips this step, so the full name and its terminator
        // stay past the size; only a read beyond the size would find them. For nameOffset + 4, the
        // four characters inside the size are followed only by 'X' bytes.
        if (c.size != 0 && c.size > nameOffset)
        {
            // The size ends inside the name: no terminator within it.
            std::memset(buffer.data() + c.size, 'X', buffer.size() - c.size);
        }
        EXPECT_EQ(win::TRUE, View()->SendMessage(win::WM_DEVICECHANGE, c.event,
                                                 reinterpret_cast<win::LPARAM>(buffer.data())));
        // Only a completed removal or an arrival leads to an open; a query-remove does not.
        EXPECT_EQ(c.opens, g_Drv.IsOpen());
        if (g_Drv.IsOpen())
        {
            EXPECT_TRUE(View()->m_Notificator.IsRunning());
            // Closed again so that the next case starts from a closed driver.
            g_Drv.Close();
        }
    }
    // A notice with no data still gets TRUE back.
    EXPECT_EQ(win::TRUE, View()->SendMessage(win::WM_DEVICECHANGE, win::DBT_DEVICEARRIVAL, 0));
}

TEST_F(PanelDriverTest, RemovalWhileClosedTriesTheOpenAndRefreshesToEmpty)
{
    // Opens stay refused for the whole test, so the open that the removal leads to fails as well.
    Driver().RefuseOpens(win::ERROR_ACCESS_DENIED);
    ASSERT_TRUE(Start());
    const DWORD device = Driver().Config().devices.at(0).id;
    Driver().RemoveDeviceInterface(device);
    win::testing::RunPending();
    EXPECT_FALSE(g_Drv.IsOpen());
    EXPECT_FALSE(View()->m_Notificator.IsRunning());
    // The model stays closed, with no events running and an empty device cache.
    EXPECT_EQ(0, g_Drv.m_Devices.GetSize());
}
