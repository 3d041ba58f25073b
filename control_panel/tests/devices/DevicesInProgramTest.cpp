// The Devices page inside the running panel: its status pane, the pages it has refreshed after
// it wrote to the driver, and its buttons reached on a screen too small for the whole form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_panel/Drv.h"
#include "control_panel/KIV_CPL.h"
#include "control_panel/KIV_CPLView.h"
#include "control_panel/MainFrm.h"
#include "control_panel/res/ProgramResources.h"
#include "control_panel/res/Resource.h"
#include "platform/base/Handles.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Rect.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/controls/CommCtrl.h"
#include "sim/world/TestWorldWith.h"

namespace
{

using win::DWORD;
using Texts = std::vector<std::string>;

sim::FireWireConfig TwoDevices()
{
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    config.devices.clear();
    const DWORD ids[] = {3, 8};
    for (int i = 0; i < 2; ++i)
    {
        sim::FireWireDevice device = sim::DefaultVxFwDevice(ids[i], "SN-" + std::to_string(ids[i]));
        device.rank = static_cast<DWORD>(i);
        device.name = "Device " + std::to_string(ids[i]);
        device.inputs.resize(1);
        device.outputs.resize(1);
        config.devices.push_back(device);
    }
    config.includeDeviceName = 1;
    return config;
}

Texts Column(const CListCtrlEx& list, int column)
{
    Texts texts;
    for (int i = 0; i < list.GetItemCount(); ++i)
    {
        texts.push_back(list.GetItemText(i, column).Str());
    }
    return texts;
}

void ClickRow(CListCtrlEx& list, int row)
{
    win::RECT rect{};
    ASSERT_TRUE(list.GetItemRect(row, &rect, win::LVIR_LABEL));
    win::testing::Click(list, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

// The panel started as the program starts, on a driver with two devices, and closed again.
class DevicesInProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        win::SetMainResourceModule(KivCplProgramResourceModule());
        char name[] = "KIV_CPL";
        char* argv[] = {name, nullptr};
        ASSERT_TRUE(AfxWinInit(&theApp, 1, argv));
        ASSERT_TRUE(theApp.InitInstance());
        win::testing::RunPending();
        frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        ASSERT_NE(nullptr, frame);
        view = dynamic_cast<CKIV_CPLView*>(frame->GetActiveView());
        ASSERT_NE(nullptr, view);
    }

    void TearDown() override
    {
        if (frame != nullptr)
        {
            frame->DestroyWindow();
            win::testing::RunPending();
        }
        if (theApp.m_hSingleInstanceMutex != nullptr)
        {
            win::CloseHandle(theApp.m_hSingleInstanceMutex);
            theApp.m_hSingleInstanceMutex = nullptr;
        }
    }

    sim::TestWorldWith world{sim::WorldBuilder().FireWireDriver(TwoDevices())};
    sim::FireWireDriver& driver = *world.World().FireWire();
    CMainFrame* frame = nullptr;
    CKIV_CPLView* view = nullptr;
};

TEST_F(DevicesInProgramTest, PaneOneCountsTheDevicesAndWritesRefreshTheOtherPages)
{
    CDlgPgDevices& devices = view->m_pgDevices;
    EXPECT_EQ("2 Device(s) connected.", frame->m_wndStatusBar.GetPaneText(1).Str());

    // Renaming the second device: both channel pages and the Streams page show the new name at once.
    win::testing::DialogAnswerer answerer;
    answerer.OnTemplate(IDD_EDIT_DEVICE_NAME,
                        [](win::HWND dialog)
                        {
                            win::SetDlgItemText(dialog, IDC_DEVICE_NAME, "Booth");
                            win::testing::PressDialogButton(dialog, win::IDOK);
                        });
    ClickRow(devices.m_lstDevices, 1);
    win::testing::ClickWindow(devices.m_btnEditName);
    EXPECT_EQ((Texts{"Device 3", "Booth"}), Column(devices.m_lstDevices, 0));
    for (CDlgPgChannels* page : {&view->m_pgInputChannels, &view->m_pgOutputChannels})
    {
        SCOPED_TRACE(page->m_bOutput);
        EXPECT_EQ((Texts{"Device 3", "Booth"}), Column(page->m_lstChannels, 0));
        ASSERT_EQ(2, page->m_lstChannels.GetItemCount());
        EXPECT_EQ("Booth - " + page->m_lstChannels.GetItemText(1, 1).Str(),
                  page->m_lstChannels.GetItemText(1, 2).Str());
    }
    EXPECT_EQ((Texts{"Device 3", "Booth"}), Column(view->m_pgStreams.m_wndStreamList, 0));

    // An applied ranking reorders the channel pages too.
    ClickRow(devices.m_lstDevices, 1);
    win::testing::ClickWindow(devices.m_btnUp);
    win::testing::ClickWindow(devices.m_btnApply);
    EXPECT_EQ((Texts{"Booth", "Device 3"}), Column(view->m_pgInputChannels.m_lstChannels, 0));
    EXPECT_EQ((Texts{"Booth", "Device 3"}), Column(view->m_pgOutputChannels.m_lstChannels, 0));
    EXPECT_EQ((Texts{"Booth", "Device 3"}), Column(view->m_pgStreams.m_wndStreamList, 0));

    // The include-device-name switch on the input page also sets the output page's.
    view->m_wndPageTree.SelectItem(view->m_hItemInputChannels);
    ASSERT_TRUE(view->m_pgInputChannels.IsWindowVisible());
    win::testing::ClickWindow(view->m_pgInputChannels.m_btnIncludeDeviceName);
    EXPECT_EQ(0u, driver.Config().includeDeviceName);
    for (CDlgPgChannels* page : {&view->m_pgInputChannels, &view->m_pgOutputChannels})
    {
        SCOPED_TRACE(page->m_bOutput);
        EXPECT_EQ(0, page->m_btnIncludeDeviceName.GetCheck());
        EXPECT_EQ(Column(page->m_lstChannels, 1), Column(page->m_lstChannels, 2));
    }

    // A device that leaves: the next driver event's refresh counts one.
    driver.RemoveDevice(3);
    win::testing::RunUntil([&] { return devices.m_lstDevices.GetItemCount() == 1; }, 5000);
    EXPECT_EQ("1 Device(s) connected.", frame->m_wndStatusBar.GetPaneText(1).Str());
}

// Where a screen of 800 x 600 gives the frame 600 x 450, the form does not fit: the view shows
// its bars, and the ranking's buttons are scrolled into sight with them (paging along each
// track) and work where they then stand.
TEST_F(DevicesInProgramTest, OnAFrameSmallerThanTheFormTheButtonsAreScrolledIntoSightAndWork)
{
    CDlgPgDevices& devices = view->m_pgDevices;

    frame->SetWindowPos(nullptr, 0, 0, 600, 450, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    win::testing::RunPending();
    ASSERT_EQ(view->GetStyle() & (win::WS_HSCROLL | win::WS_VSCROLL), win::WS_HSCROLL | win::WS_VSCROLL);
    // Whether a button shows whole inside the view's client area.
    auto inSight = [&](win::HWND button) {
        win::RECT client{};
        view->GetClientRect(&client);
        win::RECT r{};
        win::GetWindowRect(button, &r);
        win::POINT corners[] = {{r.left, r.top}, {r.right - 1, r.bottom - 1}};
        for (win::POINT& p : corners)
        {
            win::ScreenToClient(view->m_hWnd, &p);
            if (!win::PtInRect(&client, p))
            {
                return false;
            }
        }
        return true;
    };
    ASSERT_FALSE(inSight(devices.m_btnApply));

    const int arrow = win::GetSystemMetrics(win::SM_CXVSCROLL);
    for (int bar : {win::SB_HORZ, win::SB_VERT})
    {
        win::RECT r = win::ScrollBarRect(view->m_hWnd, bar);
        win::RECT window{};
        view->GetWindowRect(&window);
        // Just before the far arrow: the track past the thumb until the thumb gets there.
        const win::POINT track = bar == win::SB_HORZ
                                     ? win::POINT{window.left + r.right - arrow - 2, window.top + (r.top + r.bottom) / 2}
                                     : win::POINT{window.left + (r.left + r.right) / 2, window.top + r.bottom - arrow - 2};
        for (int page = 0; page < 20; ++page)
        {
            win::testing::ClickAt(track);
        }
    }
    ASSERT_TRUE(inSight(devices.m_btnUp));
    ASSERT_TRUE(inSight(devices.m_btnApply));

    driver.ClearRequests();
    ClickRow(devices.m_lstDevices, 1);
    win::testing::ClickWindow(devices.m_btnUp);
    win::testing::ClickWindow(devices.m_btnApply);
    EXPECT_EQ((Texts{"Device 8", "Device 3"}), Column(devices.m_lstDevices, 0));
    EXPECT_FALSE(driver.Requests().empty());
    EXPECT_FALSE(devices.m_btnApply.IsWindowEnabled());
}

} // namespace
