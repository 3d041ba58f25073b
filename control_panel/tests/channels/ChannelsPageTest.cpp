/*
 * Drives the channels page against a simulated FireWire driver whose devices and faults each test
 * chooses. Start builds the world, opens g_Drv and creates the page for one half of the channels.
 * It then clears the request log, so each test sees only the requests its own actions cause. Stop
 * takes this down in reverse order, and a loop over cases must call it before the next Start. The
 * helpers read list columns, click rows and decode the records the page sent with its set
 * requests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control_panel/DlgPgChannels.h"
#include "control_panel/Drv.h"
#include "control_panel/KIV_CPL.h"
#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "driver_client/KivRecordReaders.h"
#include "platform/framework/App.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/controls/CommCtrl.h"
#include "sim/world/TestWorldWith.h"

namespace
{

using win::DWORD;
using Texts = std::vector<std::string>;

// Names the channels after the device's first letter. For example, Device(4, 0, "Alpha", 2, 1)
// gives inputs named "Analog In A1" and "Analog In A2", shown as "In A1" and "In A2", and one
// output, "Analog Out A1", shown as "Out A1".
sim::FireWireDevice Device(DWORD id, DWORD rank, const std::string& name, int inputs, int outputs)
{
    sim::FireWireDevice device = sim::DefaultVxFwDevice(id, "SN-" + std::to_string(id));
    device.rank = rank;
    device.name = name;
    device.inputs.clear();
    device.outputs.clear();
    const std::string letter = name.substr(0, 1);
    for (int i = 1; i <= inputs; ++i)
    {
        const std::string n = letter + std::to_string(i);
        // The device id goes into the high byte and the channel number into the low one. Alpha's
        // second input becomes (4 << 8) | 2, the value the rename test expects back in Reserved0.
        device.inputs.push_back({(id << 8) | static_cast<DWORD>(i), "Analog In " + n, "In " + n});
    }
    for (int i = 1; i <= outputs; ++i)
    {
        const std::string n = letter + std::to_string(i);
        // The 0x80 bit keeps outputs apart from inputs of the same device, so Alpha's first output
        // is (4 << 8) | 0x81.
        device.outputs.push_back({(id << 8) | 0x80 | static_cast<DWORD>(i), "Analog Out " + n, "Out " + n});
    }
    return device;
}

// Alpha with two inputs and one output, then Beta with one input and two outputs.
sim::FireWireConfig TwoDevices(DWORD includeDeviceName = 0)
{
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    config.devices = {Device(4, 0, "Alpha", 2, 1), Device(6, 1, "Beta", 1, 2)};
    // Left at 0, the display names are the channel names alone unless a test switches the device
    // name on.
    config.includeDeviceName = includeDeviceName;
    return config;
}

std::vector<_KIV_CHANNEL_PROPERTIES> SentChannels(const sim::FireWireDriver& driver)
{
    std::vector<_KIV_CHANNEL_PROPERTIES> sent;
    for (const sim::FireWireRequest& request : driver.Requests(IOCTL_KIV_SET_CHANNEL_PROPERTIES))
    {
        _KIV_CHANNEL_PROPERTIES record{};
        EXPECT_EQ(sizeof(record), request.input.size());
        // Copying no more than the smaller size stays inside a short input; the rest of the record
        // keeps its zeroes, and the size check above reports the mismatch.
        std::memcpy(&record, request.input.data(), std::min(sizeof(record), request.input.size()));
        sent.push_back(record);
    }
    return sent;
}

std::vector<DWORD> SentFlags(const sim::FireWireDriver& driver)
{
    std::vector<DWORD> flags;
    for (const sim::FireWireRequest& request : driver.Requests(IOCTL_KIV_SET_INCLUDE_DEVICE_NAME_FLAG))
    {
        // All ones marks a request too short to hold a flag, so it still appears in the list as a
        // value no test expects.
        DWORD flag = 0xFFFFFFFF;
        if (request.input.size() >= sizeof(flag))
        {
            std::memcpy(&flag, request.input.data(), sizeof(flag));
        }
        flags.push_back(flag);
    }
    return flags;
}

// A channels page as the program has it: a child of a window, on a driver opened by g_Drv.
class ChannelsPageTest : public ::testing::Test
{
protected:
    // Faults go into the builder before the world exists, so they already apply to the page's
    // first reads when it is created.
    void Start(sim::FireWireConfig config = TwoDevices(), int output = 0,
               const std::vector<sim::FireWireRequestFault>& faults = {})
    {
        sim::WorldBuilder builder;
        builder.FireWireDriver(std::move(config));
        for (const sim::FireWireRequestFault& fault : faults)
        {
            builder.FireWireFault(fault);
        }
        m_world = std::make_unique<sim::TestWorldWith>(builder);
        ASSERT_TRUE(m_world->HasWorld());
        win::InitCommonControls();
        // Dialog templates and strings are then taken from the panel's table, which the rename
        // dialog needs.
        win::SetMainResourceModule(KivCplResourceModule());
        char name[] = "channels_page_test";
        char* argv[] = {name, nullptr};
        ASSERT_TRUE(AfxWinInit(&theApp, 1, argv));
        ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), "Owner",
                                     win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0, 800, 600, nullptr, 0));
        theApp.m_pMainWnd = &m_owner;
        g_Drv.Open();
        // Output 0 makes the page list inputs; 1 makes it list outputs.
        m_page = std::make_unique<CDlgPgChannels>(output);
        ASSERT_TRUE(m_page->Create(&m_owner));
        m_page->ShowWindow(win::SW_SHOW);
        // Cleared after the page's first reads, so the request counts in each test cover only what
        // the test itself does.
        Driver().ClearRequests();
    }
    void Stop()
    {
        if (m_page != nullptr && m_page->GetSafeHwnd() != nullptr)
        {
            m_page->DestroyWindow();
        }
        m_page.reset();
        g_Drv.Close();
        theApp.m_pMainWnd = nullptr;
        if (m_owner.GetSafeHwnd() != nullptr)
        {
            m_owner.DestroyWindow();
        }
        // Messages still queued are handled while the simulated world exists; only after that is
        // the world released.
        win::testing::RunPending();
        m_world.reset();
    }
    void TearDown() override { Stop(); }

    sim::FireWireDriver& Driver() { return *m_world->World().FireWire(); }
    CDlgPgChannels& Page() { return *m_page; }
    CListCtrlEx& List() { return m_page->m_lstChannels; }

    Texts Column(int column)
    {
        Texts texts;
        for (int i = 0; i < List().GetItemCount(); ++i)
        {
            texts.push_back(List().GetItemText(i, column).Str());
        }
        return texts;
    }
    // Clicking the middle of the label rectangle lands on the row's text; twice makes it a double
    // click.
    void ClickRow(int row, bool twice = false)
    {
        win::RECT rect{};
        ASSERT_TRUE(List().GetItemRect(row, &rect, win::LVIR_LABEL));
        const win::POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        twice ? win::testing::DoubleClick(List(), centre) : win::testing::Click(List(), centre);
    }
    std::string HardwareText()
    {
        CString text;
        Page().m_edtHardwareName.GetWindowText(text);
        return text.Str();
    }
    // The edit button, the label and the hardware-name box must be enabled together; the button's
    // state is returned.
    bool SelectionControlsEnabled()
    {
        const bool on = Page().m_btnEditChannelName.IsWindowEnabled();
        EXPECT_EQ(on, Page().m_stcHardwareNameLabel.IsWindowEnabled());
        EXPECT_EQ(on, Page().m_edtHardwareName.IsWindowEnabled());
        return on;
    }

    std::unique_ptr<sim::TestWorldWith> m_world;
    CWnd m_owner;
    std::unique_ptr<CDlgPgChannels> m_page;
};

TEST_F(ChannelsPageTest, EachInstanceListsItsHalfOfTheChannelsWithTheirDevices)
{
    const struct
    {
        int output;
        Texts devices;
        Texts channels;
    } cases[] = {
        {0, {"Alpha", "Alpha", "Beta"}, {"In A1", "In A2", "In B1"}},
        {1, {"Alpha", "Beta", "Beta"}, {"Out A1", "Out B1", "Out B2"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.output);
        Start(TwoDevices(), c.output);
        EXPECT_EQ(c.devices, Column(0));
        EXPECT_EQ(c.channels, Column(1));
        EXPECT_EQ(c.channels, Column(2));
        EXPECT_EQ(0x31u, List().GetExtendedStyle() & 0x31u);
        // Nothing is selected after start, so all three selection controls are off and the
        // hardware name is empty.
        EXPECT_FALSE(SelectionControlsEnabled());
        EXPECT_EQ("", HardwareText());
        Stop();
    }
}

// With more channels than the list shows, the vertical bar leaves less room than the three
// columns take: the horizontal bar shows, and dragged to its end it brings the ASIO display
// names wholly into view.
TEST_F(ChannelsPageTest, WithManyChannelsTheDisplayNamesAreReachedWithTheHorizontalBar)
{
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    // Sixteen inputs are more rows than the list shows, which brings the vertical bar.
    config.devices = {Device(4, 0, "Alpha", 16, 1)};
    Start(config);
    const win::HWND list = List().GetSafeHwnd();
    ASSERT_EQ(win::WS_HSCROLL | win::WS_VSCROLL,
              win::GetWindowLongPtr(list, win::GWL_STYLE) & (win::WS_HSCROLL | win::WS_VSCROLL));
    win::RECT client{};
    win::GetClientRect(list, &client);
    auto lastColumnRight = [&]
    {
        win::RECT bounds{};
        EXPECT_TRUE(List().GetItemRect(0, &bounds, win::LVIR_BOUNDS));
        return bounds.right;
    };
    // Before scrolling, the row's bounds end at 500 pixels, past the right edge of the client
    // area.
    EXPECT_EQ(500, lastColumnRight());
    EXPECT_GT(lastColumnRight(), client.right);

    win::RECT window{};
    win::GetWindowRect(list, &window);
    // The bar's rectangle is offset by the window's origin so the queued mouse points can use the
    // same coordinates as GetWindowRect.
    const win::RECT bar = win::rects::Offset(win::ScrollBarRect(list, win::SB_HORZ), window.left, window.top);
    const int arrow = win::GetSystemMetrics(win::SM_CYHSCROLL);
    const int middle = (bar.top + bar.bottom) / 2;
    // The drag starts just past the left arrow, on the thumb, and ends at the bar's right end.
    // After it, the row's right edge lines up with the client area's.
    win::testing::QueueMouseDownAt(win::POINT{bar.left + arrow + 3, middle});
    win::testing::QueueMouseMoveTo(win::POINT{bar.right - 1, middle});
    win::testing::QueueMouseUpAt(win::POINT{bar.right - 1, middle});
    win::testing::PumpInput();
    EXPECT_EQ(client.right, lastColumnRight());
}

TEST_F(ChannelsPageTest, TheSelectedChannelsHardwareNameShowsAfterOneSpace)
{
    Start(TwoDevices(), 1);
    ClickRow(2);
    EXPECT_TRUE(SelectionControlsEnabled());
    // The hardware name box shows the driver's name after a single leading space.
    EXPECT_EQ(" Analog Out B2", HardwareText());
    ClickRow(0);
    EXPECT_EQ(" Analog Out A1", HardwareText());
}

TEST_F(ChannelsPageTest, DisplayNamesFollowTheDriversSwitchAndAreCutTo32Characters)
{
    const std::string twenty(20, 'd');
    const std::string twentyChannel(20, 'c');
    const std::string long39(39, 'L');
    const struct
    {
        DWORD include;
        std::string device;
        std::string channel;
        std::string display;
    } cases[] = {
        {1, "Alpha", "In 1", "Alpha - In 1"},
        // 20 + 3 + 20 characters: the cut falls 9 characters into the channel name.
        {1, twenty, twentyChannel, twenty + " - " + std::string(9, 'c')},
        {0, "Alpha", long39, std::string(32, 'L')},
        {0, "Alpha", "In 1", "In 1"},
    };
    // With the switch on, the display name is the device, " - ", then the channel. Either way it
    // stops at 32 characters: 20 + 3 + 9 in the second case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.display);
        sim::FireWireConfig config = TwoDevices(c.include);
        // Only the first device's first input changes, so row 0 of the input list shows each case.
        config.devices[0].name = c.device;
        config.devices[0].inputs[0].name = c.channel;
        Start(config);
        // The check box follows the driver's flag as read at start.
        EXPECT_EQ(static_cast<int>(c.include), Page().m_btnIncludeDeviceName.GetCheck());
        EXPECT_EQ(c.display, List().GetItemText(0, 2).Str());
        Stop();
    }
}

TEST_F(ChannelsPageTest, AnUnreadableSwitchLeavesTheBoxClear)
{
    // The driver holds 1, but reading the flag fails, so the box stays clear and row 0 shows the
    // channel name alone.
    Start(TwoDevices(1), 0, {{IOCTL_KIV_GET_INCLUDE_DEVICE_NAME_FLAG, win::ERROR_GEN_FAILURE}});
    EXPECT_EQ(0, Page().m_btnIncludeDeviceName.GetCheck());
    EXPECT_EQ("In A1", List().GetItemText(0, 2).Str());
}

TEST_F(ChannelsPageTest, TheSwitchIsSentAtOnceAndRewritesTheDisplayNames)
{
    Start();
    win::testing::ClickWindow(Page().m_btnIncludeDeviceName);
    // Each click sends the new flag at once, and the simulated driver's config takes it.
    EXPECT_EQ(std::vector<DWORD>{1}, SentFlags(Driver()));
    EXPECT_EQ(1u, Driver().Config().includeDeviceName);
    EXPECT_EQ((Texts{"Alpha - In A1", "Alpha - In A2", "Beta - In B1"}), Column(2));
    // Nothing else is asked of the driver: the rows stay as they were.
    EXPECT_EQ(1u, Driver().Requests().size());

    // The second click sends 0, and the display names go back to the channel names alone.
    win::testing::ClickWindow(Page().m_btnIncludeDeviceName);
    EXPECT_EQ((std::vector<DWORD>{1, 0}), SentFlags(Driver()));
    EXPECT_EQ((Texts{"In A1", "In A2", "In B1"}), Column(2));
}

TEST_F(ChannelsPageTest, ARenameSendsTheWholeRecordWithTheNameCutToItsField)
{
    Start();
    const struct
    {
        std::string typed;
        std::string stored;
    } cases[] = {
        {"Vocal", "Vocal"},
        {std::string(50, 'v'), std::string(39, 'v')},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Driver().ClearRequests();
        std::string shown;
        // The answerer handles the modal dialog when it opens: it records the name it showed,
        // types the case's text and presses OK.
        win::testing::DialogAnswerer answerer;
        answerer.OnTemplate(IDD_EDIT_CHANNEL_NAME,
                            [&](win::HWND dialog)
                            {
                                char buffer[64] = {};
                                win::GetDlgItemText(dialog, IDC_CHANNEL_NAME, buffer, sizeof buffer);
                                shown = buffer;
                                win::SetDlgItemText(dialog, IDC_CHANNEL_NAME, c.typed.c_str());
                                win::testing::PressDialogButton(dialog, win::IDOK);
                            });
        // Row 1 of the input list is Alpha's second input, (4 << 8) | 2 on device 4.
        ClickRow(1);
        const std::string before = List().GetItemText(1, 1).Str();
        win::testing::ClickWindow(Page().m_btnEditChannelName);
        EXPECT_EQ(before, shown);

        const std::vector<_KIV_CHANNEL_PROPERTIES> sent = SentChannels(Driver());
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ((4u << 8) | 2u, sent[0].Reserved0);
        EXPECT_EQ(4u, sent[0].DeviceID);
        EXPECT_EQ("Analog In A2", FieldString(sent[0].HardwareName));
        EXPECT_EQ(c.stored, FieldString(sent[0].Name));
        // The page reads its channels back from the driver.
        EXPECT_EQ(1u, Driver().RequestCount(IOCTL_KIV_GET_CHANNEL_LISTS));
        EXPECT_EQ(c.stored, List().GetItemText(1, 1).Str());
        // After the channels are read back, the renamed row is still the selected one.
        EXPECT_EQ(1, List().GetFirstSelectedIndex());
    }
}

TEST_F(ChannelsPageTest, DoubleClickEditsTheSelectedRowAndCancelSendsNothing)
{
    Start(TwoDevices(), 1);
    win::testing::DialogAnswerer answerer;
    Texts shown;
    answerer.OnTemplate(IDD_EDIT_CHANNEL_NAME,
                        [&](win::HWND dialog)
                        {
                            char buffer[64] = {};
                            win::GetDlgItemText(dialog, IDC_CHANNEL_NAME, buffer, sizeof buffer);
                            shown.push_back(buffer);
                            win::SetDlgItemText(dialog, IDC_CHANNEL_NAME, "Never sent");
                            win::testing::PressDialogButton(dialog, win::IDCANCEL);
                        });
    // A double click below the rows selects nothing and opens nothing.
    win::RECT client{};
    List().GetClientRect(&client);
    // Five pixels above the bottom of the client area lies below the three rows, so the click hits
    // no row.
    win::testing::DoubleClick(List(), {client.right / 2, client.bottom - 5});
    EXPECT_TRUE(shown.empty());

    // The double click selects row 1 and opens the dialog with its name. Cancel sends no
    // properties, and the row keeps "Out B1".
    ClickRow(1, true);
    EXPECT_EQ(Texts{"Out B1"}, shown);
    EXPECT_EQ(0u, Driver().RequestCount(IOCTL_KIV_SET_CHANNEL_PROPERTIES));
    EXPECT_EQ("Out B1", List().GetItemText(1, 1).Str());
}

TEST_F(ChannelsPageTest, AChannelWhoseDeviceCannotBeReadHasNoRowAndTheOthersKeepTheirOwn)
{
    Start();
    // The first channel's device request fails; the rows after it move up.
    Driver().FailRequest(IOCTL_KIV_GET_DEVICE_PROPERTIES, win::ERROR_DEVICE_NOT_CONNECTED, 1);
    Page().Refresh();
    EXPECT_EQ((Texts{"Alpha", "Beta"}), Column(0));
    EXPECT_EQ((Texts{"In A2", "In B1"}), Column(1));
    EXPECT_EQ((Texts{"In A2", "In B1"}), Column(2));
    ClickRow(1);
    // Row 1 is now Beta's input, and its hardware name moved up with it.
    EXPECT_EQ(" Analog In B1", HardwareText());
}

TEST_F(ChannelsPageTest, AFailedRefreshEmptiesTheListAndClearsTheHardwareName)
{
    Start();
    ClickRow(0);
    ASSERT_EQ(" Analog In A1", HardwareText());

    // A failed channel read on refresh empties the whole list, unlike a failed device read, which
    // drops only one row.
    Driver().FailRequest(IOCTL_KIV_GET_CHANNEL_PROPERTIES, win::ERROR_DEVICE_NOT_CONNECTED, 1);
    Page().Refresh();
    EXPECT_EQ(0, List().GetItemCount());
    EXPECT_FALSE(SelectionControlsEnabled());
    EXPECT_EQ("", HardwareText());

    // With the driver closed the page stays empty.
    g_Drv.Close();
    // With the driver closed, a refresh finds nothing to list, so the list stays empty.
    Page().Refresh();
    EXPECT_EQ(0, List().GetItemCount());
}

} // namespace
