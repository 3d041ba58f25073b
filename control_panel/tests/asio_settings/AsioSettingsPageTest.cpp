// The Settings page on the simulated FireWire driver: the three buffer depths as the user sees
// and edits them, what each action sends to the driver, the drop-out count's timer and the note
// over the ASIO controls.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control_panel/DlgPgASIOSettings.h"
#include "control_panel/Drv.h"
#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "platform/framework/App.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/CommCtrl.h"
#include "sim/world/TestWorldWith.h"

namespace
{

using win::DWORD;

// The default world's driver holds these (current, minimum, step, maximum), at 48 kHz.
const sim::FireWireDepth STREAM_DEPTH{2000, 250, 50, 10000};
const sim::FireWireDepth ASIO_DEPTH{4000, 1000, 250, 40000};
const sim::FireWireDepth WDM_DEPTH{10000, 2000, 500, 40000};

sim::FireWireConfig DriverWith(sim::FireWireDepth stream, sim::FireWireDepth asio, sim::FireWireDepth wdm)
{
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    config.streamDepth = stream;
    config.asioDepth = asio;
    config.wdmDepth = wdm;
    return config;
}

sim::FireWireConfig DefaultDriver()
{
    return DriverWith(STREAM_DEPTH, ASIO_DEPTH, WDM_DEPTH);
}

template <class Record> Record Sent(const sim::FireWireRequest& request)
{
    Record record{};
    EXPECT_EQ(sizeof(record), request.input.size());
    std::memcpy(&record, request.input.data(), std::min(sizeof(record), request.input.size()));
    return record;
}

const std::vector<std::string> READ_ALL_DEPTHS = {"GetStreamBufferDepth", "GetAsioBufferDepth",
                                                  "GetWdmBufferDepth"};

std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// One depth's controls and requests, so the three can be driven by one test.
struct DepthControls
{
    const char* name;
    int slider;
    int text;
    int apply;
    DWORD setCode;
    // The requests Apply sends before reading everything back.
    std::vector<std::string> applySequence;
};

const DepthControls STREAM{"stream",
                           IDC_STREAM_DEPTH_SLIDER,
                           IDC_STREAM_DEPTH_TEXT,
                           IDC_APPLY_STREAM_DEPTH,
                           IOCTL_KIV_SET_STREAM_BUFFER_DEPTH,
                           {"SetStreamBufferDepth", "BeginConfigChange", "EndConfigChange"}};
const DepthControls ASIO{"ASIO",
                         IDC_ASIO_DEPTH_SLIDER,
                         IDC_ASIO_DEPTH_TEXT,
                         IDC_APPLY_ASIO_DEPTH,
                         IOCTL_KIV_SET_ASIO_BUFFER_DEPTH,
                         {"SetAsioBufferDepth"}};
const DepthControls WDM{"WDM",
                        IDC_WDM_DEPTH_SLIDER,
                        IDC_WDM_DEPTH_TEXT,
                        IDC_APPLY_WDM_DEPTH,
                        IOCTL_KIV_SET_WDM_BUFFER_DEPTH,
                        {"SetWdmBufferDepth", "BeginConfigChange", "EndConfigChange"}};

// The page as the view has it: a child of the program's window, on g_Drv opened on the driver.
class AsioSettingsPageTest : public ::testing::Test
{
protected:
    void Start(sim::FireWireConfig config = DefaultDriver(), bool openDriver = true)
    {
        m_world = std::make_unique<sim::TestWorldWith>(sim::WorldBuilder().FireWireDriver(std::move(config)));
        ASSERT_TRUE(m_world->HasWorld());
        win::InitCommonControls();
        m_app.m_hInstance = KivCplResourceModule();
        char name[] = "asio_settings_page_test";
        char* argv[] = {name, nullptr};
        ASSERT_TRUE(AfxWinInit(&m_app, 1, argv));
        ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), "Owner",
                                     win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0, 800, 600, nullptr, 0));
        m_app.m_pMainWnd = &m_owner;
        if (openDriver)
        {
            ASSERT_EQ(0u, g_Drv.Open());
        }
        m_page = std::make_unique<CDlgPgASIOSettings>(nullptr);
        ASSERT_TRUE(m_page->Create(&m_owner));
        Driver().ClearRequests();
    }
    void StartShown(sim::FireWireConfig config = DefaultDriver())
    {
        Start(std::move(config));
        m_page->ShowWindow(win::SW_SHOW);
        Driver().ClearRequests();
    }
    void TearDown() override
    {
        if (m_page != nullptr && m_page->GetSafeHwnd() != nullptr)
        {
            m_page->DestroyWindow();
        }
        m_page.reset();
        g_Drv.Close();
        m_app.m_pMainWnd = nullptr;
        if (m_owner.GetSafeHwnd() != nullptr)
        {
            m_owner.DestroyWindow();
        }
        win::testing::RunPending();
        m_world.reset();
    }

    sim::FireWireDriver& Driver() { return *m_world->World().FireWire(); }
    win::HWND Item(int id) const { return win::GetDlgItem(m_page->m_hWnd, id); }
    std::string Text(int id) const
    {
        char text[128] = {};
        win::GetDlgItemText(m_page->m_hWnd, id, text, sizeof text);
        return text;
    }
    bool Enabled(int id) const { return win::IsWindowEnabled(Item(id)) != win::FALSE; }
    int Position(int slider) const
    {
        return static_cast<int>(win::SendMessage(Item(slider), win::TBM_GETPOS, 0, 0));
    }

    // The requests the driver received since the log was last cleared, by method name.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> names;
        for (const sim::FireWireRequest& request : m_world->World().FireWire()->Requests())
        {
            const KivRequestInfo* info = FindKivRequest(request.code);
            names.push_back(info != nullptr ? info->MethodName : "?");
        }
        return names;
    }

    // The user moves a slider with the arrow keys, as far as `steps` (negative: to the left).
    void MoveSlider(int slider, int steps)
    {
        win::SetFocus(Item(slider));
        for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
        {
            win::testing::PressKey(steps < 0 ? win::VK_LEFT : win::VK_RIGHT);
        }
    }
    void Click(int id) { win::testing::ClickWindow(Item(id)); }

    std::unique_ptr<sim::TestWorldWith> m_world;
    CWinApp m_app;
    CWnd m_owner;
    // A fresh page for every start, as the view makes one per run of the program.
    std::unique_ptr<CDlgPgASIOSettings> m_page;
};

TEST_F(AsioSettingsPageTest, ShowsTheDriversThreeDepthsOnSlidersWithTheirTexts)
{
    StartShown();

    // Stream: positions of 50 us from 250 to 10000 us, a tick at each, the depth in microseconds.
    EXPECT_TRUE(Enabled(IDC_STREAM_DEPTH_SLIDER));
    EXPECT_EQ(5, m_page->m_sliderStream.GetRangeMin());
    EXPECT_EQ(200, m_page->m_sliderStream.GetRangeMax());
    EXPECT_EQ(40, m_page->m_sliderStream.GetPos());
    EXPECT_EQ(196, m_page->m_sliderStream.GetNumTics()); // 194 inside the ends, plus the ends
    EXPECT_EQ("2000 \xB5s", Text(IDC_STREAM_DEPTH_TEXT));

    // ASIO: 1000 us in steps of 250 up to 40000: positions 4 to 160, a tick every 4, and two
    // lines with the driver's own sample count.
    EXPECT_TRUE(Enabled(IDC_ASIO_DEPTH_SLIDER));
    EXPECT_EQ(4, m_page->m_sliderAsio.GetRangeMin());
    EXPECT_EQ(160, m_page->m_sliderAsio.GetRangeMax());
    EXPECT_EQ(16, m_page->m_sliderAsio.GetPos());
    EXPECT_EQ(40, m_page->m_sliderAsio.GetNumTics()); // 8, 12, ... 156 and the ends
    EXPECT_EQ("4.0 ms\n192 samples", Text(IDC_ASIO_DEPTH_TEXT));

    // WDM: 77 positions, so a tick every second one.
    EXPECT_TRUE(Enabled(IDC_WDM_DEPTH_SLIDER));
    EXPECT_EQ(4, m_page->m_sliderWdm.GetRangeMin());
    EXPECT_EQ(80, m_page->m_sliderWdm.GetRangeMax());
    EXPECT_EQ(20, m_page->m_sliderWdm.GetPos());
    EXPECT_EQ(39, m_page->m_sliderWdm.GetNumTics());
    EXPECT_EQ("10.0 ms\n480 samples", Text(IDC_WDM_DEPTH_TEXT));

    for (int apply : {IDC_APPLY_STREAM_DEPTH, IDC_APPLY_ASIO_DEPTH, IDC_APPLY_WDM_DEPTH})
    {
        EXPECT_FALSE(Enabled(apply)) << apply;
    }
    EXPECT_EQ("", Text(IDC_DROP_OUTS)); // until the first tick of the timer
}

TEST_F(AsioSettingsPageTest, TextsFollowTheDriversValuesUnrounded)
{
    // The stream depth is shown to the microsecond; milliseconds keep one decimal, truncated.
    StartShown(DriverWith({2550, 250, 50, 10000}, {5875, 125, 125, 40000}, {3990, 10, 10, 40000}));
    EXPECT_EQ("2550 \xB5s", Text(IDC_STREAM_DEPTH_TEXT));
    EXPECT_EQ("5.8 ms\n282 samples", Text(IDC_ASIO_DEPTH_TEXT));
    EXPECT_EQ("3.9 ms\n191 samples", Text(IDC_WDM_DEPTH_TEXT));
    // 3991 positions: one tick per 100 of them.
    EXPECT_EQ(39 + 2, m_page->m_sliderWdm.GetNumTics());
    for (int apply : {IDC_APPLY_STREAM_DEPTH, IDC_APPLY_ASIO_DEPTH, IDC_APPLY_WDM_DEPTH})
    {
        EXPECT_FALSE(Enabled(apply)) << apply;
    }
}

TEST_F(AsioSettingsPageTest, ADepthThePageCannotReadOrShowIsUnavailableAndTheOthersStayUsable)
{
    struct Case
    {
        const char* what;
        sim::FireWireDepth asio;
        bool failRead;
    };
    const Case cases[] = {
        {"read refused", ASIO_DEPTH, true},
        {"step of 0", {4000, 1000, 0, 40000}, false},
        {"minimum above the slider's end", {50000, 45000, 250, 60000}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(DriverWith(STREAM_DEPTH, c.asio, WDM_DEPTH));
        if (c.failRead)
        {
            Driver().FailRequest(IOCTL_KIV_GET_ASIO_BUFFER_DEPTH, win::ERROR_GEN_FAILURE);
        }
        m_page->ShowWindow(win::SW_SHOW);

        EXPECT_FALSE(Enabled(IDC_ASIO_DEPTH_SLIDER));
        EXPECT_EQ("", Text(IDC_ASIO_DEPTH_TEXT));
        EXPECT_FALSE(Enabled(IDC_APPLY_ASIO_DEPTH));
        EXPECT_TRUE(Enabled(IDC_STREAM_DEPTH_SLIDER));
        EXPECT_EQ("2000 \xB5s", Text(IDC_STREAM_DEPTH_TEXT));
        EXPECT_TRUE(Enabled(IDC_WDM_DEPTH_SLIDER));
        EXPECT_EQ("10.0 ms\n480 samples", Text(IDC_WDM_DEPTH_TEXT));

        // Keys on the unavailable slider change nothing and write nothing.
        Driver().ClearRequests();
        MoveSlider(IDC_ASIO_DEPTH_SLIDER, 3);
        EXPECT_FALSE(Enabled(IDC_APPLY_ASIO_DEPTH));
        // Nor does a click that was on its way when the depth became unavailable: the record
        // the page holds is not the driver's to be given back.
        m_page->SendMessage(win::WM_COMMAND, win::MAKEWPARAM(IDC_APPLY_ASIO_DEPTH, win::BN_CLICKED),
                            reinterpret_cast<win::LPARAM>(Item(IDC_APPLY_ASIO_DEPTH)));
        EXPECT_EQ(0u, Driver().RequestCount(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH));
        EXPECT_EQ("", Text(IDC_ASIO_DEPTH_TEXT));
        TearDown();
    }
}

TEST_F(AsioSettingsPageTest, WithEveryReadFailingAllThreeAreUnavailableAndTheOldTextsGo)
{
    StartShown();
    ASSERT_EQ("4.0 ms\n192 samples", Text(IDC_ASIO_DEPTH_TEXT));

    // The driver goes away under the open handle: the next refresh finds nothing to read.
    Driver().Uninstall();
    m_page->Refresh();
    for (const DepthControls* depth : {&STREAM, &ASIO, &WDM})
    {
        SCOPED_TRACE(depth->name);
        EXPECT_FALSE(Enabled(depth->slider));
        EXPECT_EQ("", Text(depth->text));
        EXPECT_FALSE(Enabled(depth->apply));
    }
}

TEST_F(AsioSettingsPageTest, WithTheDriverClosedNothingIsShownAndNothingSent)
{
    Start(DefaultDriver(), /*openDriver=*/false);
    m_page->ShowWindow(win::SW_SHOW);
    for (const DepthControls* depth : {&STREAM, &ASIO, &WDM})
    {
        SCOPED_TRACE(depth->name);
        EXPECT_FALSE(Enabled(depth->slider));
        // The template's placeholder texts are replaced too.
        EXPECT_EQ("", Text(depth->text));
    }
    win::testing::RunFor(3000);
    EXPECT_EQ("", Text(IDC_DROP_OUTS));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(AsioSettingsPageTest, MovingASliderShowsTheNewDepthAndSendsNothingUntilApply)
{
    StartShown();

    MoveSlider(IDC_ASIO_DEPTH_SLIDER, 3);
    EXPECT_EQ(19, Position(IDC_ASIO_DEPTH_SLIDER));
    // Not yet written: the driver has no sample count for it.
    EXPECT_EQ("4.7 ms", Text(IDC_ASIO_DEPTH_TEXT));
    EXPECT_TRUE(Enabled(IDC_APPLY_ASIO_DEPTH));

    MoveSlider(IDC_STREAM_DEPTH_SLIDER, -1);
    EXPECT_EQ("1950 \xB5s", Text(IDC_STREAM_DEPTH_TEXT));
    EXPECT_TRUE(Enabled(IDC_APPLY_STREAM_DEPTH));

    // Back where the driver has it: still an edit until applied or refreshed.
    MoveSlider(IDC_ASIO_DEPTH_SLIDER, -3);
    EXPECT_EQ("4.0 ms", Text(IDC_ASIO_DEPTH_TEXT));
    EXPECT_TRUE(Enabled(IDC_APPLY_ASIO_DEPTH));

    EXPECT_FALSE(Enabled(IDC_APPLY_WDM_DEPTH));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(AsioSettingsPageTest, ApplyWritesItsOwnDepthOnlyAndReadsAllThreeBack)
{
    struct Case
    {
        const DepthControls* depth;
        int steps;
        DWORD expectedDepth;
        std::string textAfter;
    };
    const Case cases[] = {
        {&STREAM, 5, 2250, "2250 \xB5s"},
        {&ASIO, 4, 5000, "5.0 ms\n240 samples"},
        {&WDM, -2, 9000, "9.0 ms\n432 samples"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.depth->name);
        StartShown();
        // An edit of another depth that is not applied goes with the read-back.
        const DepthControls& other = c.depth == &ASIO ? WDM : ASIO;
        MoveSlider(other.slider, 1);
        MoveSlider(c.depth->slider, c.steps);
        ASSERT_TRUE(Enabled(c.depth->apply));

        Click(c.depth->apply);

        EXPECT_EQ(Then(c.depth->applySequence, READ_ALL_DEPTHS), Requests());
        const std::vector<sim::FireWireRequest> writes = Driver().Requests(c.depth->setCode);
        ASSERT_EQ(1u, writes.size());
        if (c.depth == &STREAM)
        {
            const auto sent = Sent<_KIV_STREAM_BUFFER_DEPTH>(writes[0]);
            EXPECT_EQ(c.expectedDepth, sent.CurrentDepth);
            // The rest of the record goes back as the driver sent it.
            EXPECT_EQ(STREAM_DEPTH.minimum, sent.MinimumDepth);
            EXPECT_EQ(STREAM_DEPTH.step, sent.DepthStep);
            EXPECT_EQ(STREAM_DEPTH.maximum, sent.Reserved);
        }
        else
        {
            const auto sent = Sent<_KIV_BUFFER_DEPTH>(writes[0]);
            const sim::FireWireDepth& held = c.depth == &ASIO ? ASIO_DEPTH : WDM_DEPTH;
            EXPECT_EQ(c.expectedDepth, sent.CurrentDepth);
            EXPECT_EQ(held.minimum, sent.MinimumDepth);
            EXPECT_EQ(held.step, sent.DepthStep);
        }

        EXPECT_EQ(c.textAfter, Text(c.depth->text));
        EXPECT_FALSE(Enabled(c.depth->apply));
        EXPECT_FALSE(Enabled(other.apply));
        EXPECT_EQ(other.slider == IDC_ASIO_DEPTH_SLIDER ? "4.0 ms\n192 samples" : "10.0 ms\n480 samples",
                  Text(other.text));
        TearDown();
    }
}

// Apply pressed with Space disables itself; the focus goes on to the next control of the page
// instead of nowhere, and from there the keyboard still moves the sliders.
TEST_F(AsioSettingsPageTest, ApplyPressedByKeyPassesTheFocusToTheNextControl)
{
    StartShown();
    MoveSlider(IDC_ASIO_DEPTH_SLIDER, 4);
    win::SetFocus(Item(IDC_APPLY_ASIO_DEPTH));
    win::testing::PressKey(win::VK_SPACE);
    ASSERT_EQ(1u, Driver().Requests(ASIO.setCode).size());
    ASSERT_FALSE(Enabled(IDC_APPLY_ASIO_DEPTH));
    EXPECT_EQ(Item(WDM.slider), win::GetFocus());

    win::testing::PressKey(win::VK_RIGHT);
    EXPECT_TRUE(Enabled(WDM.apply));
}

TEST_F(AsioSettingsPageTest, ARefusedWriteIsNotReportedAndTheDriversValueComesBack)
{
    StartShown();
    Driver().FailRequest(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH, win::ERROR_INVALID_PARAMETER);
    MoveSlider(IDC_ASIO_DEPTH_SLIDER, 8);
    Click(IDC_APPLY_ASIO_DEPTH);

    EXPECT_EQ(Then({"SetAsioBufferDepth"}, READ_ALL_DEPTHS), Requests());
    EXPECT_EQ(16, Position(IDC_ASIO_DEPTH_SLIDER));
    EXPECT_EQ("4.0 ms\n192 samples", Text(IDC_ASIO_DEPTH_TEXT));
    EXPECT_FALSE(Enabled(IDC_APPLY_ASIO_DEPTH));
}

TEST_F(AsioSettingsPageTest, AnEditNotAppliedSnapsBackWhenTheViewRefreshes)
{
    StartShown();
    MoveSlider(IDC_WDM_DEPTH_SLIDER, 6);
    ASSERT_EQ("13.0 ms", Text(IDC_WDM_DEPTH_TEXT));

    // Meanwhile another program changed the ASIO depth; the driver's event makes the view
    // refresh every page.
    Driver().ClearRequests();
    m_page->Refresh();

    EXPECT_EQ(READ_ALL_DEPTHS, Requests());
    EXPECT_EQ(20, Position(IDC_WDM_DEPTH_SLIDER));
    EXPECT_EQ("10.0 ms\n480 samples", Text(IDC_WDM_DEPTH_TEXT));
    EXPECT_FALSE(Enabled(IDC_APPLY_WDM_DEPTH));
    EXPECT_EQ(0u, Driver().RequestCount(IOCTL_KIV_SET_WDM_BUFFER_DEPTH));
}

TEST_F(AsioSettingsPageTest, DropOutsAreReadOnceASecondOnlyWhileThePageShows)
{
    Start();
    Driver().SetDropOutCount(7);

    // Created hidden: no timer.
    win::testing::RunFor(3000);
    EXPECT_EQ(0u, Driver().RequestCount(IOCTL_KIV_GET_ASIO_STATISTICS));

    m_page->ShowWindow(win::SW_SHOW);
    EXPECT_EQ(READ_ALL_DEPTHS, Requests());
    EXPECT_EQ("", Text(IDC_DROP_OUTS));
    win::testing::RunFor(1000);
    EXPECT_EQ("7", Text(IDC_DROP_OUTS));
    Driver().SetDropOutCount(4294967295u);
    win::testing::RunFor(1000);
    EXPECT_EQ("4294967295", Text(IDC_DROP_OUTS));
    EXPECT_EQ(Then(READ_ALL_DEPTHS, {"GetAsioStatistics", "GetAsioStatistics"}), Requests());

    // Another page is chosen: the updates stop and the depths are read again.
    Driver().ClearRequests();
    m_page->ShowWindow(win::SW_HIDE);
    win::testing::RunFor(5000);
    EXPECT_EQ(READ_ALL_DEPTHS, Requests());

    // Back on the page: all three depths again, then the count each second.
    Driver().ClearRequests();
    Driver().SetDropOutCount(12);
    m_page->ShowWindow(win::SW_SHOW);
    win::testing::RunFor(2000);
    EXPECT_EQ(Then(READ_ALL_DEPTHS, {"GetAsioStatistics", "GetAsioStatistics"}), Requests());
    EXPECT_EQ("12", Text(IDC_DROP_OUTS));
}

TEST_F(AsioSettingsPageTest, AFailedStatisticsReadEmptiesTheCountUntilItSucceedsAgain)
{
    StartShown();
    Driver().SetDropOutCount(3);
    win::testing::RunFor(1000);
    ASSERT_EQ("3", Text(IDC_DROP_OUTS));

    Driver().FailRequest(IOCTL_KIV_GET_ASIO_STATISTICS, win::ERROR_GEN_FAILURE, 1);
    win::testing::RunFor(1000);
    EXPECT_EQ("", Text(IDC_DROP_OUTS));
    // The depths keep what they show.
    EXPECT_EQ("4.0 ms\n192 samples", Text(IDC_ASIO_DEPTH_TEXT));

    win::testing::RunFor(1000);
    EXPECT_EQ("3", Text(IDC_DROP_OUTS));
}

TEST_F(AsioSettingsPageTest, TheTimerTickDoesNotDropAnEditInProgress)
{
    StartShown();
    MoveSlider(IDC_ASIO_DEPTH_SLIDER, 2);
    win::testing::RunFor(3000);
    EXPECT_EQ(18, Position(IDC_ASIO_DEPTH_SLIDER));
    EXPECT_EQ("4.5 ms", Text(IDC_ASIO_DEPTH_TEXT));
    EXPECT_TRUE(Enabled(IDC_APPLY_ASIO_DEPTH));
}

// --- the note over the ASIO controls

class AsioSettingsTooltipTest : public AsioSettingsPageTest
{
protected:
    // The mouse comes to rest over the middle of a control, as the program's loop sees it:
    // its pre-translation from the window under the mouse up to the main window, then dispatch.
    void Hover(int id)
    {
        win::RECT rect{};
        win::GetWindowRect(Item(id), &rect);
        win::POINT screen{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        win::SetCursorPos(screen.x, screen.y);
        win::HWND target = win::WindowFromPoint(screen);
        ASSERT_NE(nullptr, target);
        win::POINT client = screen;
        win::ScreenToClient(target, &client);
        win::MSG msg{};
        msg.hwnd = target;
        msg.message = win::WM_MOUSEMOVE;
        msg.lParam = win::MAKELPARAM(static_cast<win::WORD>(client.x), static_cast<win::WORD>(client.y));
        msg.pt = screen;
        if (!CWnd::WalkPreTranslateTree(m_owner.m_hWnd, &msg))
        {
            win::DispatchMessage(&msg);
        }
        win::testing::RunFor(600);
    }
    // The control whose tip shows, or null.
    win::HWND ShownTool()
    {
        win::TOOLINFO info;
        if (m_page->m_ToolTip.SendMessage(win::TTM_GETCURRENTTOOL, 0, reinterpret_cast<win::LPARAM>(&info)) ==
                0 ||
            !m_page->m_ToolTip.IsWindowVisible())
        {
            return nullptr;
        }
        return reinterpret_cast<win::HWND>(info.uId);
    }
};

TEST_F(AsioSettingsTooltipTest, TheNoteShowsOverEachAsioControlWrappedAndNowhereElse)
{
    StartShown();
    for (int id : {IDC_ASIO_DEPTH_LABEL, IDC_ASIO_DEPTH_SLIDER, IDC_ASIO_DEPTH_TEXT, IDC_APPLY_ASIO_DEPTH})
    {
        SCOPED_TRACE(id);
        Hover(id);
        EXPECT_EQ(Item(id), ShownTool());
        CString text;
        m_page->m_ToolTip.GetText(text, CWnd::FromHandle(Item(id)));
        EXPECT_STREQ(
            "Note: Some applications such as ProTools 9 may round up samples to the next power of 2.",
            text.GetString());

        win::RECT tip{};
        m_page->m_ToolTip.GetWindowRect(&tip);
        // Wrapped at 180 pixels: a narrow tip of several lines.
        EXPECT_LE(tip.right - tip.left, 180 + 16);
        EXPECT_GT(tip.bottom - tip.top, 2 * 13);
    }
    for (int id : {IDC_WDM_DEPTH_SLIDER, IDC_STREAM_DEPTH_SLIDER, IDC_APPLY_WDM_DEPTH})
    {
        SCOPED_TRACE(id);
        Hover(id);
        EXPECT_EQ(nullptr, ShownTool());
    }
}

TEST_F(AsioSettingsTooltipTest, TheNoteAlsoShowsOverDisabledControls)
{
    // The depth cannot be read, so the slider and Apply are disabled; the mouse over them goes to
    // the page, which still finds the tool under it.
    Start();
    Driver().FailRequest(IOCTL_KIV_GET_ASIO_BUFFER_DEPTH, win::ERROR_GEN_FAILURE);
    m_page->ShowWindow(win::SW_SHOW);
    for (int id : {IDC_ASIO_DEPTH_SLIDER, IDC_APPLY_ASIO_DEPTH})
    {
        SCOPED_TRACE(id);
        ASSERT_FALSE(Enabled(id));
        Hover(id);
        EXPECT_EQ(Item(id), ShownTool());
    }
}

} // namespace
