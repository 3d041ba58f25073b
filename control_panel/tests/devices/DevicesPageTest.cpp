/*
 * Tests the Devices page on its own against a simulated FireWire driver. Each test calls Start
 * with a device set, which builds the simulated world, opens g_Drv, creates the page under a plain
 * owner window and then empties the driver's request log, so the log holds only what the test
 * itself causes. The helpers read list columns, click rows at the centre of their label, and turn
 * the logged IOCTL_KIV_SET_DEVICE_PROPERTIES requests back into whole records or id/rank pairs.
 * TearDown takes things down in reverse order: page, driver, owner, pending messages, and then the
 * world.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control_panel/DlgPgDevices.h"
#include "control_panel/Drv.h"
#include "control_panel/KIV_CPL.h"
#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "driver_client/KivRecordReaders.h"
#include "platform/framework/App.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/ui/Focus.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/CommCtrl.h"
#include "sim/world/TestWorldWith.h"

namespace
{

using win::DWORD;

// Three devices whose list order (by rank) is 5, 2, 9: neither their id order nor the order
// they were added in.
sim::FireWireConfig ThreeDevices()
{
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    config.devices.clear();
    // ids[i] is paired with ranks[i], so 9 gets rank 2, 5 gets rank 0 and 2 gets rank 1; sorting
    // by rank therefore gives 5, 2, 9.
    const DWORD ids[] = {9, 5, 2};
    const DWORD ranks[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i)
    {
        sim::FireWireDevice device = sim::DefaultVxFwDevice(ids[i], "SN-" + std::to_string(ids[i]));
        device.rank = ranks[i];
        device.name = "Device " + std::to_string(ids[i]);
        config.devices.push_back(device);
    }
    return config;
}

// Keeps every other default of the configuration and replaces only the device list, so the test
// decides exactly which devices the driver reports, including one or none.
sim::FireWireConfig WithDevices(std::vector<sim::FireWireDevice> devices)
{
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    config.devices = std::move(devices);
    return config;
}

// Decodes the logged requests in the order they were sent. An input that is not exactly one record
// fails the expectation, and the copy is capped at the record's size, so a short input leaves the
// rest zeroed and a long one is cut off.
std::vector<_KIV_DEVICE_PROPERTIES> SentDevices(const sim::FireWireDriver& driver)
{
    std::vector<_KIV_DEVICE_PROPERTIES> sent;
    for (const sim::FireWireRequest& request : driver.Requests(IOCTL_KIV_SET_DEVICE_PROPERTIES))
    {
        _KIV_DEVICE_PROPERTIES record{};
        EXPECT_EQ(sizeof(record), request.input.size());
        std::memcpy(&record, request.input.data(), std::min(sizeof(record), request.input.size()));
        sent.push_back(record);
    }
    return sent;
}

// Compared member by member, so an expected vector checks both the order in which records were
// sent and each id/rank pair.
struct Ranked
{
    DWORD id;
    DWORD rank;
    bool operator==(const Ranked&) const = default;
};

// Keeps only DeviceID and Rank from each sent record, in the order they were sent.
std::vector<Ranked> SentRanks(const sim::FireWireDriver& driver)
{
    std::vector<Ranked> ranks;
    for (const _KIV_DEVICE_PROPERTIES& record : SentDevices(driver))
    {
        ranks.push_back({record.DeviceID, record.Rank});
    }
    return ranks;
}

// gtest finds this overload, so a failed comparison prints entries as {id 5, rank 1} and not as
// raw bytes.
void PrintTo(const Ranked& r, std::ostream* os)
{
    *os << "{id " << r.id << ", rank " << r.rank << "}";
}

// The page as the program has it: a child of a window on a driver opened by g_Drv, with the
// program's application object (its tables are the resources) but not its frame.
class DevicesPageTest : public ::testing::Test
{
protected:
    // The world is built first so the simulated driver exists when g_Drv.Open runs. The closing
    // ClearRequests drops what the open and the page's creation sent, so each test starts with an
    // empty request log.
    void Start(sim::FireWireConfig config = ThreeDevices())
    {
        m_world = std::make_unique<sim::TestWorldWith>(sim::WorldBuilder().FireWireDriver(std::move(config)));
        ASSERT_TRUE(m_world->HasWorld());
        win::InitCommonControls();
        win::SetMainResourceModule(KivCplResourceModule());
        char name[] = "devices_page_test";
        char* argv[] = {name, nullptr};
        ASSERT_TRUE(AfxWinInit(&theApp, 1, argv));
        ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), "Owner",
                                     win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0, 800, 600, nullptr, 0));
        // The owner is installed as the application's main window before the page is created under
        // it.
        theApp.m_pMainWnd = &m_owner;
        g_Drv.Open();
        ASSERT_TRUE(m_page.Create(&m_owner));
        m_page.ShowWindow(win::SW_SHOW);
        Driver().ClearRequests();
    }
    // Each window is destroyed only if it was created, so a Start that stopped early still tears
    // down. Pending messages are run before the world is reset, so messages posted during
    // destruction are handled while the driver still exists.
    void TearDown() override
    {
        if (m_page.GetSafeHwnd() != nullptr)
        {
            m_page.DestroyWindow();
        }
        g_Drv.Close();
        theApp.m_pMainWnd = nullptr;
        if (m_owner.GetSafeHwnd() != nullptr)
        {
            m_owner.DestroyWindow();
        }
        win::testing::RunPending();
        m_world.reset();
    }

    // Only valid after Start has built the world.
    sim::FireWireDriver& Driver() { return *m_world->World().FireWire(); }
    CListCtrlEx& List() { return m_page.m_lstDevices; }

    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < List().GetItemCount(); ++i)
        {
            texts.push_back(List().GetItemText(i, column).Str());
        }
        return texts;
    }
    // Clicks the centre of the row's label rectangle. The assertion fails if the row does not
    // exist, and it returns from this helper only, not from the test.
    void ClickRow(int row)
    {
        win::RECT rect{};
        ASSERT_TRUE(List().GetItemRect(row, &rect, win::LVIR_LABEL));
        win::testing::Click(List(), {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }
    void DoubleClickRow(int row)
    {
        win::RECT rect{};
        ASSERT_TRUE(List().GetItemRect(row, &rect, win::LVIR_LABEL));
        win::testing::DoubleClick(List(), {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }
    // Requires the button to be enabled first, because a click on a disabled button would change
    // nothing and the checks that follow would be misleading.
    void Press(CButton& button)
    {
        ASSERT_TRUE(button.IsWindowEnabled());
        win::testing::ClickWindow(button);
    }
    bool HintShown() { return m_page.m_stcHint.IsWindowVisible(); }

    std::unique_ptr<sim::TestWorldWith> m_world;
    CWnd m_owner;
    CDlgPgDevices m_page;
};

TEST_F(DevicesPageTest, ListsTheDriversDevicesInItsOrderWithNameAndSerialNumber)
{
    Start();
    EXPECT_EQ((std::vector<std::string>{"Device 5", "Device 2", "Device 9"}), Column(0));
    EXPECT_EQ((std::vector<std::string>{"SN-5", "SN-2", "SN-9"}), Column(1));
    // The 0x31 mask keeps only the three tested style bits, so any other extended style the list
    // carries does not affect the check.
    EXPECT_EQ(win::LVS_EX_GRIDLINES | win::LVS_EX_HEADERDRAGDROP | win::LVS_EX_FULLROWSELECT,
              List().GetExtendedStyle() & 0x31u);
    // Nothing selected yet: nothing to edit or move, Apply has nothing to write.
    EXPECT_FALSE(m_page.m_btnEditName.IsWindowEnabled());
    EXPECT_FALSE(m_page.m_btnUp.IsWindowEnabled());
    EXPECT_FALSE(m_page.m_btnDown.IsWindowEnabled());
    EXPECT_FALSE(m_page.m_btnApply.IsWindowEnabled());
    EXPECT_FALSE(HintShown());
    // The hint text is loaded even while the hint is hidden; it appears once a row is selected.
    EXPECT_EQ("Use Up and Down buttons to change device ranking and press Apply to store settings.\n"
              "Device ranking defines the order of channels shown in ASIO hosts.",
              m_page.m_strHint.Str());
}

TEST_F(DevicesPageTest, TheSelectedRowDecidesWhichButtonsWork)
{
    Start();
    const struct
    {
        int row;
        bool up;
        bool down;
    } cases[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        ClickRow(c.row);
        EXPECT_EQ(c.row, List().GetFirstSelectedIndex());
        EXPECT_TRUE(m_page.m_btnEditName.IsWindowEnabled());
        EXPECT_EQ(c.up, m_page.m_btnUp.IsWindowEnabled());
        EXPECT_EQ(c.down, m_page.m_btnDown.IsWindowEnabled());
        EXPECT_TRUE(HintShown());
    }
}

TEST_F(DevicesPageTest, ASingleOrNoDeviceCannotBeMoved)
{
    Start(WithDevices({sim::DefaultVxFwDevice(7, "SN-7")}));
    ClickRow(0);
    EXPECT_TRUE(m_page.m_btnEditName.IsWindowEnabled());
    EXPECT_FALSE(m_page.m_btnUp.IsWindowEnabled());
    EXPECT_FALSE(m_page.m_btnDown.IsWindowEnabled());
    // With a single device the hint stays hidden even with a row selected, unlike the three-device
    // case.
    EXPECT_FALSE(HintShown());

    // The device leaves: the refresh finds none and the selection has nothing to come back to.
    Driver().RemoveDevice(7);
    m_page.Refresh();
    EXPECT_EQ(0, List().GetItemCount());
    EXPECT_FALSE(m_page.m_btnEditName.IsWindowEnabled());
    EXPECT_FALSE(HintShown());
}

TEST_F(DevicesPageTest, UpThenApplyWritesEveryRankInTheNewOrder)
{
    Start();
    // Row 1 is Device 2. Up swaps it with Device 5, and the selection follows it to index 0, where
    // Up becomes disabled.
    ClickRow(1);
    Press(m_page.m_btnUp);
    // Only the rows moved; the driver has heard nothing yet.
    EXPECT_EQ((std::vector<std::string>{"Device 2", "Device 5", "Device 9"}), Column(0));
    EXPECT_EQ(0, List().GetFirstSelectedIndex());
    EXPECT_FALSE(m_page.m_btnUp.IsWindowEnabled());
    EXPECT_TRUE(m_page.m_btnApply.IsWindowEnabled());
    EXPECT_TRUE(Driver().Requests().empty());

    Press(m_page.m_btnApply);
    // Every cached record goes back whole, in the cache's order, carrying its row's rank.
    EXPECT_EQ((std::vector<Ranked>{{5, 1}, {2, 0}, {9, 2}}), SentRanks(Driver()));
    // The whole record goes back, with the name and serial number carried unchanged next to the
    // new rank.
    const std::vector<_KIV_DEVICE_PROPERTIES> sent = SentDevices(Driver());
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ("Device 5", FieldString(sent[0].Name));
    EXPECT_EQ("SN-5", FieldString(sent[0].SerialNumber));
    // The rows come back from the driver in its new order.
    EXPECT_EQ((std::vector<std::string>{"Device 2", "Device 5", "Device 9"}), Column(0));
    EXPECT_FALSE(m_page.m_btnApply.IsWindowEnabled());

    // Down on the top row, twice, takes it to the bottom.
    ClickRow(0);
    // Starting from 2, 5, 9, the first Down gives 5, 2, 9 and the second gives 5, 9, 2. Down is
    // then disabled on the bottom row.
    Press(m_page.m_btnDown);
    Press(m_page.m_btnDown);
    EXPECT_EQ((std::vector<std::string>{"Device 5", "Device 9", "Device 2"}), Column(0));
    EXPECT_FALSE(m_page.m_btnDown.IsWindowEnabled());
}

// Pressed with Space, Up moves its row at every press, and a button that its own press
// disables hands the keyboard focus on to the next control, so the keys still reach the page.
TEST_F(DevicesPageTest, AButtonDisabledByItsOwnKeyPressPassesTheFocusOn)
{
    Start();
    // Row 2 is Device 9. Two Space presses take 5, 2, 9 to 5, 9, 2 and then to 9, 5, 2, which puts
    // it on top, where Up disables itself.
    ClickRow(2);
    win::SetFocus(m_page.m_btnUp);
    win::testing::PressKey(win::VK_SPACE);
    win::testing::PressKey(win::VK_SPACE);
    EXPECT_EQ((std::vector<std::string>{"Device 9", "Device 5", "Device 2"}), Column(0));
    ASSERT_FALSE(m_page.m_btnUp.IsWindowEnabled());
    EXPECT_EQ(m_page.m_btnDown.m_hWnd, win::GetFocus());

    // Apply disables itself once it has written. Any enabled sibling on the page may take the
    // focus.
    win::SetFocus(m_page.m_btnApply);
    win::testing::PressKey(win::VK_SPACE);
    ASSERT_FALSE(m_page.m_btnApply.IsWindowEnabled());
    win::HWND focus = win::GetFocus();
    ASSERT_NE(nullptr, focus);
    EXPECT_EQ(m_page.m_hWnd, win::GetParent(focus));
    EXPECT_TRUE(win::IsWindowEnabled(focus));
}

TEST_F(DevicesPageTest, ARefreshDropsPendingMovesButKeepsApplyAndTheSelectedIndex)
{
    Start();
    // Up on Device 9 gives 5, 9, 2 with index 1 selected. Refresh brings back the driver's order
    // 5, 2, 9, and index 1 now selects Device 2.
    ClickRow(2);
    Press(m_page.m_btnUp);
    ASSERT_EQ(1, List().GetFirstSelectedIndex());

    m_page.Refresh();
    EXPECT_EQ((std::vector<std::string>{"Device 5", "Device 2", "Device 9"}), Column(0));
    // The selection follows the index, not the device.
    EXPECT_EQ(1, List().GetFirstSelectedIndex());
    EXPECT_TRUE(m_page.m_btnApply.IsWindowEnabled());

    // Drops the requests that Refresh sent, so only Apply's writes are compared.
    Driver().ClearRequests();
    Press(m_page.m_btnApply);
    // Apply now writes the driver's own order: 5 gets 0, 2 gets 1 and 9 gets 2.
    EXPECT_EQ((std::vector<Ranked>{{5, 0}, {2, 1}, {9, 2}}), SentRanks(Driver()));
}

TEST_F(DevicesPageTest, ApplyAfterTheCacheChangedRanksOnlyTheDevicesStillThere)
{
    Start();
    // Device 5 leaves and another page reads the device list again before the user applies:
    // the rows still show three devices, the cache now holds 2 and 9 at indices 0 and 1.
    Driver().RemoveDevice(5);
    // Re-reads g_Drv's cache directly, as another page would, without touching this page's rows.
    ASSERT_EQ(0u, g_Drv.RefreshDevices());
    Driver().ClearRequests();

    // Up on row 2 (Device 9) gives the rows 5, 9, 2. Device 9 at row 1 gets rank 1 and Device 2 at
    // row 2 gets rank 2.
    ClickRow(2);
    Press(m_page.m_btnUp);
    Press(m_page.m_btnApply);
    // Rows: Device 5, Device 9, Device 2. Each rank reaches the device its row shows; the row
    // of the device that left writes nothing.
    EXPECT_EQ((std::vector<Ranked>{{2, 2}, {9, 1}}), SentRanks(Driver()));
    EXPECT_EQ((std::vector<std::string>{"Device 9", "Device 2"}), Column(0));
}

TEST_F(DevicesPageTest, ARenameSendsTheWholeRecordWithTheNameCutToItsField)
{
    Start();
    const struct
    {
        std::string typed;
        std::string stored;
    } cases[] = {
        {"Studio A", "Studio A"},
        {std::string(45, 'x'), std::string(39, 'x')},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Driver().ClearRequests();
        std::string shown;
        // Built anew for each case, so each answer handles only the dialog its own case opens.
        win::testing::DialogAnswerer answerer;
        answerer.OnTemplate(IDD_EDIT_DEVICE_NAME,
                            [&](win::HWND dialog)
                            {
                                char buffer[64] = {};
                                win::GetDlgItemText(dialog, IDC_DEVICE_NAME, buffer, sizeof buffer);
                                shown = buffer;
                                win::SetDlgItemText(dialog, IDC_DEVICE_NAME, c.typed.c_str());
                                win::testing::PressDialogButton(dialog, win::IDOK);
                            });
        ClickRow(1);
        // Taken after the previous case's rename, so the dialog must show the name stored by the
        // case before it, not the first name.
        const std::string before = List().GetItemText(1, 0).Str();
        Press(m_page.m_btnEditName);
        EXPECT_EQ(before, shown);

        const std::vector<_KIV_DEVICE_PROPERTIES> sent = SentDevices(Driver());
        // A rename sends exactly one record: Device 2 with its rank 1 unchanged.
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(2u, sent[0].DeviceID);
        EXPECT_EQ(1u, sent[0].Rank);
        EXPECT_EQ(c.stored, FieldString(sent[0].Name));
        EXPECT_EQ("SN-2", FieldString(sent[0].SerialNumber));
        EXPECT_EQ(c.stored, List().GetItemText(1, 0).Str());
    }
}

TEST_F(DevicesPageTest, DoubleClickOpensTheNameDialogAndCancelSendsNothing)
{
    Start();
    win::testing::DialogAnswerer answerer;
    std::vector<std::string> shown;
    answerer.OnTemplate(IDD_EDIT_DEVICE_NAME,
                        [&](win::HWND dialog)
                        {
                            char buffer[64] = {};
                            win::GetDlgItemText(dialog, IDC_DEVICE_NAME, buffer, sizeof buffer);
                            shown.push_back(buffer);
                            win::SetDlgItemText(dialog, IDC_DEVICE_NAME, "Never sent");
                            win::testing::PressDialogButton(dialog, win::IDCANCEL);
                        });
    // Row 2 is Device 9, both in the list and at index 2 of g_Drv's cache.
    DoubleClickRow(2);
    EXPECT_EQ(std::vector<std::string>{"Device 9"}, shown);
    EXPECT_EQ(0u, Driver().RequestCount(IOCTL_KIV_SET_DEVICE_PROPERTIES));
    EXPECT_EQ("Device 9", List().GetItemText(2, 0).Str());
    // Cancel also leaves the record in the cache unchanged, not only the row.
    EXPECT_EQ("Device 9", FieldString(g_Drv.m_Devices.GetAt(2)->Name));
}

TEST_F(DevicesPageTest, NamesThatFillTheirFieldAreShownBoundedByIt)
{
    // A driver that sends 40 characters leaves no terminator: the serial number follows
    // straight after in the record.
    sim::FireWireDevice device = sim::DefaultVxFwDevice(3, "SN-3");
    device.name = std::string(40, 'N');
    Start(WithDevices({device}));
    // Reading stops at the end of the name field, so the 40 characters do not run on into "SN-3".
    EXPECT_EQ(std::string(40, 'N'), List().GetItemText(0, 0).Str());
    EXPECT_EQ("SN-3", List().GetItemText(0, 1).Str());
}

TEST_F(DevicesPageTest, AFailedRefreshLeavesTheListEmpty)
{
    Start();
    ClickRow(0);
    // Any single device's properties unreadable fails the whole refresh.
    Driver().FailRequest(IOCTL_KIV_GET_DEVICE_PROPERTIES, win::ERROR_DEVICE_NOT_CONNECTED, 1);
    m_page.Refresh();
    // The list empties even though g_Drv's cache still holds two records, so the page shows
    // nothing rather than a partial list.
    EXPECT_EQ(0, List().GetItemCount());
    EXPECT_EQ(2, g_Drv.m_Devices.GetSize());
    EXPECT_FALSE(m_page.m_btnEditName.IsWindowEnabled());

    // With the driver closed every request fails.
    g_Drv.Close();
    // With the driver closed, a refresh still leaves an empty list and does not fail.
    m_page.Refresh();
    EXPECT_EQ(0, List().GetItemCount());
}

} // namespace
