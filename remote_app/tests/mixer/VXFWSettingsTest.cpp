// The VX-FW settings dialog on the simulated FireWire driver: what its three depths and the
// drop-out count show, and which requests the driver receives for each Apply, for OK and for
// records or reads it cannot use.

#include <functional>

#include "driver_client/KivDriverDefs.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/ui/Focus.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/controls/Trackbar.h"
#include "remote_app/VXFWSettings.h"
#include "remote_app/tests/mixer/MixerTestSupport.h"
#include "sim/firewire/FireWireConfig.h"
#include "sim/world/DefaultWorld.h"

namespace mixer_test
{
namespace
{

// Builds the standard converter world without its default driver (false), then adds a FireWire
// driver with the given depths and drop-out count, so each test sets exactly what the dialog will
// read.
sim::WorldBuilder WorldWithDriver(const sim::FireWireConfig& config)
{
    sim::WorldBuilder builder = ConverterWorld(QuietOndine16(), false);
    builder.FireWireDriver(config);
    return builder;
}

// Default depths: stream 2000 us (minimum 250, step 50), ASIO 4000 (1000, 250), WDM 10000 (2000, 500).
class VXFWSettingsTest : public OndineTest
{
protected:
    void Start(const sim::FireWireConfig& config = sim::DefaultFireWireConfig())
    {
        // The request log is cleared only after the remote has found the driver. Startup traffic
        // therefore never shows up in RequestCodes or Writes.
        StartOn(WorldWithDriver(config));
        ASSERT_NE(Remote().GetVXFWDriver(), nullptr);
        FireWire().ClearRequests();
    }

    // Runs the dialog with the action inside its modal loop; the dialog's result.
    win::INT_PTR Run(const std::function<void(win::HWND)>& action)
    {
        // The answerer calls the action once the dialog built from IDD_VXFW_SETTINGS exists inside
        // DoModal's loop. Each action here ends the dialog itself, with EndDialog or OK, so
        // DoModal can return.
        win::testing::DialogAnswerer answerer;
        answerer.OnTemplate(IDD_VXFW_SETTINGS, [&](win::HWND dialog) { action(dialog); });
        CVXFWSettings dialog;
        return dialog.DoModal();
    }

    static std::string Text(win::HWND dialog, win::UINT id)
    {
        return TextOf(win::GetDlgItem(dialog, static_cast<int>(id)));
    }
    static bool Enabled(win::HWND dialog, win::UINT id)
    {
        return win::IsWindowEnabled(win::GetDlgItem(dialog, static_cast<int>(id))) != win::FALSE;
    }
    static win::LRESULT Slider(win::HWND dialog, win::UINT id, win::UINT message)
    {
        // Both message parameters are zero, which suits the trackbar queries used here (range,
        // position, tick count).
        return win::SendDlgItemMessage(dialog, static_cast<int>(id), message, 0, 0);
    }
    // The user presses an arrow key on a slider; the dialog sees the scroll before the test goes on.
    static void Key(win::HWND dialog, win::UINT slider, int key)
    {
        // The focus is set first so the key goes to this slider. RunPending lets the dialog handle
        // the resulting scroll before the test reads any text.
        win::SetFocus(win::GetDlgItem(dialog, static_cast<int>(slider)));
        win::testing::PressKey(key);
        win::testing::RunPending();
    }
    static void Push(win::HWND dialog, win::UINT button)
    {
        win::testing::ClickWindow(win::GetDlgItem(dialog, static_cast<int>(button)));
        win::testing::RunPending();
    }

    std::vector<win::DWORD> RequestCodes()
    {
        // The codes come back in the order the driver received them since the last ClearRequests,
        // so tests can check the ordering of a sequence.
        std::vector<win::DWORD> codes;
        for (const sim::FireWireRequest& request : FireWire().Requests())
        {
            codes.push_back(request.code);
        }
        return codes;
    }
    std::size_t Writes()
    {
        // Only the depth writes and the configuration-change bracket are counted. The dialog's
        // periodic statistics and depth reads never break an expectation of zero.
        return FireWire().RequestCount(IOCTL_KIV_SET_STREAM_BUFFER_DEPTH) +
               FireWire().RequestCount(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH) +
               FireWire().RequestCount(IOCTL_KIV_SET_WDM_BUFFER_DEPTH) +
               FireWire().RequestCount(IOCTL_KIV_BEGIN_CONFIG_CHANGE) +
               FireWire().RequestCount(IOCTL_KIV_END_CONFIG_CHANGE);
    }
};

TEST_F(VXFWSettingsTest, ShowsTheDriversDepthsAndDropOuts)
{
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    // The fields are current, minimum, step and maximum. The stream slider works in steps: 250/50
    // = position 5, 10000/50 = 200, 2550/50 = 51.
    config.streamDepth = {2550, 250, 50, 10000};
    // The first statistics read shows the drop-out count the dialog opens with.
    config.dropOutCount = 7;
    Start(config);
    Run(
        [&](win::HWND dialog)
        {
            char caption[64] = {};
            win::GetWindowText(dialog, caption, sizeof caption);
            EXPECT_STREQ(caption, "VX-FW Control Panel");
            // ASIO: 1000 us minimum in steps of 250 up to 40000: positions 4..160, 157 of them,
            // a tick every 4.
            EXPECT_EQ(Slider(dialog, IDC_ASIO_DEPTH_SLIDER, win::TBM_GETRANGEMIN), 4);
            EXPECT_EQ(Slider(dialog, IDC_ASIO_DEPTH_SLIDER, win::TBM_GETRANGEMAX), 160);
            // Position 16 is the default 4000 us divided by the 250 us step.
            EXPECT_EQ(Slider(dialog, IDC_ASIO_DEPTH_SLIDER, win::TBM_GETPOS), 16);
            EXPECT_EQ(Slider(dialog, IDC_ASIO_DEPTH_SLIDER, win::TBM_GETNUMTICS), 40);
            // 192 samples is 4.0 ms at 48 samples per millisecond, the same rate that gives 480
            // for 10.0 ms.
            EXPECT_EQ(Text(dialog, IDC_ASIO_DEPTH_TEXT), "4.0 ms\n192 samples");
            EXPECT_EQ(Text(dialog, IDC_WDM_DEPTH_TEXT), "10.0 ms\n480 samples");
            // The stream depth reads in truncated tenths and has no samples line.
            EXPECT_EQ(Text(dialog, IDC_STREAM_DEPTH_TEXT), "2.5 ms");
            EXPECT_EQ(Slider(dialog, IDC_STREAM_DEPTH_SLIDER, win::TBM_GETRANGEMIN), 5);
            EXPECT_EQ(Slider(dialog, IDC_STREAM_DEPTH_SLIDER, win::TBM_GETRANGEMAX), 200);
            EXPECT_EQ(Slider(dialog, IDC_STREAM_DEPTH_SLIDER, win::TBM_GETPOS), 51);
            EXPECT_EQ(Text(dialog, IDC_DROPOUT_COUNT), "7");
            // Nothing has been edited yet, so every Apply button starts disabled.
            for (win::UINT apply : {IDC_APPLY_STREAM_DEPTH, IDC_APPLY_ASIO_DEPTH, IDC_APPLY_WDM_DEPTH})
            {
                EXPECT_FALSE(Enabled(dialog, apply)) << apply;
            }
            // The count follows the driver once a second.
            FireWire().SetDropOutCount(9);
            // One second of clock time lets the dialog's timer poll the driver once and show the
            // new count.
            win::testing::RunFor(1000);
            EXPECT_EQ(Text(dialog, IDC_DROPOUT_COUNT), "9");
            win::EndDialog(dialog, win::IDCANCEL);
        });
    // Opening and cancelling the dialog sends the driver no writes.
    EXPECT_EQ(Writes(), 0u);
}

TEST_F(VXFWSettingsTest, AnEditedDepthShowsWithoutSamplesUntilApplied)
{
    Start();
    Run(
        [&](win::HWND dialog)
        {
            // One right arrow adds one 250 us step: 4000 becomes 4250, shown truncated as "4.2
            // ms". The samples line is dropped while the value is an unapplied edit.
            Key(dialog, IDC_ASIO_DEPTH_SLIDER, win::VK_RIGHT);
            EXPECT_EQ(Text(dialog, IDC_ASIO_DEPTH_TEXT), "4.2 ms");
            EXPECT_TRUE(Enabled(dialog, IDC_APPLY_ASIO_DEPTH));
            // Back to the driver's value: still an edit until it is applied.
            Key(dialog, IDC_ASIO_DEPTH_SLIDER, win::VK_LEFT);
            EXPECT_EQ(Text(dialog, IDC_ASIO_DEPTH_TEXT), "4.0 ms");
            EXPECT_TRUE(Enabled(dialog, IDC_APPLY_ASIO_DEPTH));
            // Two more steps from 4000 reach 4500, the value Apply must send.
            Key(dialog, IDC_ASIO_DEPTH_SLIDER, win::VK_RIGHT);
            Key(dialog, IDC_ASIO_DEPTH_SLIDER, win::VK_RIGHT);
            FireWire().ClearRequests();
            Push(dialog, IDC_APPLY_ASIO_DEPTH);
            EXPECT_EQ(FireWire().Config().asioDepth.current, 4500u);
            // An ASIO apply sends its set request alone, with no configuration-change bracket
            // around it, unlike stream and WDM.
            EXPECT_EQ(RequestCodes().front(), IOCTL_KIV_SET_ASIO_BUFFER_DEPTH);
            EXPECT_EQ(FireWire().RequestCount(IOCTL_KIV_BEGIN_CONFIG_CHANGE), 0u);
            // Read back: the driver's value with its samples, nothing left to apply.
            EXPECT_EQ(Text(dialog, IDC_ASIO_DEPTH_TEXT), "4.5 ms\n216 samples");
            EXPECT_FALSE(Enabled(dialog, IDC_APPLY_ASIO_DEPTH));
            win::EndDialog(dialog, win::IDCANCEL);
        });
}

// Apply pressed with Space disables itself; the focus goes on to the next control instead of
// to no window.
TEST_F(VXFWSettingsTest, ApplyByKeyboardHandsTheFocusToTheNextControl)
{
    Start();
    Run(
        [&](win::HWND dialog)
        {
            Key(dialog, IDC_STREAM_DEPTH_SLIDER, win::VK_RIGHT);
            win::SetFocus(win::GetDlgItem(dialog, static_cast<int>(IDC_APPLY_STREAM_DEPTH)));
            // Space on a focused button clicks it. One stream step adds 50 us: 2000 + 50 = 2050.
            win::testing::PressKey(win::VK_SPACE);
            win::testing::RunPending();
            EXPECT_EQ(FireWire().Config().streamDepth.current, 2050u);
            EXPECT_FALSE(Enabled(dialog, IDC_APPLY_STREAM_DEPTH));
            // The ASIO slider is the expected next control after the disabled stream Apply button.
            EXPECT_EQ(win::GetFocus(), win::GetDlgItem(dialog, static_cast<int>(IDC_ASIO_DEPTH_SLIDER)));
            win::EndDialog(dialog, win::IDCANCEL);
        });
}

TEST_F(VXFWSettingsTest, StreamAndWdmApplyWrapTheWriteInAConfigurationChange)
{
    const struct
    {
        win::UINT slider;
        win::UINT apply;
        win::DWORD setCode;
        win::DWORD expected;
    } cases[] = {
        {IDC_STREAM_DEPTH_SLIDER, IDC_APPLY_STREAM_DEPTH, IOCTL_KIV_SET_STREAM_BUFFER_DEPTH, 2050},
        {IDC_WDM_DEPTH_SLIDER, IDC_APPLY_WDM_DEPTH, IOCTL_KIV_SET_WDM_BUFFER_DEPTH, 10500},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.apply);
        // Each case builds its own world and application, and the explicit TearDown at the end of
        // the iteration releases them before the next case.
        Start();
        Run(
            [&](win::HWND dialog)
            {
                Key(dialog, c.slider, win::VK_RIGHT);
                // The log is cleared after the key press, so only the Apply button's requests are
                // inspected.
                FireWire().ClearRequests();
                Push(dialog, c.apply);
                const std::vector<win::DWORD> codes = RequestCodes();
                ASSERT_GE(codes.size(), 4u);
                EXPECT_EQ(codes[0], c.setCode);
                EXPECT_EQ(codes[1], IOCTL_KIV_BEGIN_CONFIG_CHANGE);
                EXPECT_EQ(codes[2], IOCTL_KIV_END_CONFIG_CHANGE);
                // Then the three depths are read back.
                EXPECT_EQ(codes[3], IOCTL_KIV_GET_STREAM_BUFFER_DEPTH);
                EXPECT_FALSE(Enabled(dialog, c.apply));
                win::EndDialog(dialog, win::IDCANCEL);
            });
        // The driver's stored configuration is checked after the dialog has closed.
        const sim::FireWireConfig held = FireWire().Config();
        EXPECT_EQ(c.setCode == IOCTL_KIV_SET_STREAM_BUFFER_DEPTH ? held.streamDepth.current
                                                                 : held.wdmDepth.current,
                  c.expected);
        TearDown();
    }
}

TEST_F(VXFWSettingsTest, OkAfterMovingASliderWritesNothing)
{
    Start();
    // OK ends the dialog with IDOK. Slider moves are only edits until applied, so OK writes
    // nothing and WDM stays at 10000.
    EXPECT_EQ(Run(
                  [&](win::HWND dialog)
                  {
                      Key(dialog, IDC_WDM_DEPTH_SLIDER, win::VK_RIGHT);
                      Key(dialog, IDC_STREAM_DEPTH_SLIDER, win::VK_LEFT);
                      Push(dialog, win::IDOK);
                  }),
              win::IDOK);
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(FireWire().Config().wdmDepth.current, 10000u);
}

TEST_F(VXFWSettingsTest, ADepthThatCannotBeReadOrShownIsUnavailableAndTheOthersStayUsable)
{
    // Each case breaks only the ASIO depth, through a failing read, a zero step or an out-of-range
    // minimum. The assertions then check that the stream and WDM controls are unaffected.
    const struct
    {
        const char* what;
        std::function<void(sim::FireWireConfig&)> config;
        std::function<void(sim::FireWireDriver&)> fault;
    } cases[] = {
        {"read fails", [](sim::FireWireConfig&) {},
         [](sim::FireWireDriver& driver)
         { driver.FailRequest(IOCTL_KIV_GET_ASIO_BUFFER_DEPTH, 0xE0000047); }},
        {"step 0",
         [](sim::FireWireConfig& config) {
             config.asioDepth = {4000, 1000, 0, 40000};
         },
         [](sim::FireWireDriver&) {}},
        {"minimum above the slider",
         [](sim::FireWireConfig& config) {
             config.asioDepth = {50000, 45000, 250, 60000};
         },
         [](sim::FireWireDriver&) {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        sim::FireWireConfig config = sim::DefaultFireWireConfig();
        c.config(config);
        Start(config);
        // The fault is injected after Start, so it affects the dialog's own read rather than the
        // remote's startup.
        c.fault(FireWire());
        Run(
            [&](win::HWND dialog)
            {
                EXPECT_FALSE(Enabled(dialog, IDC_ASIO_DEPTH_SLIDER));
                EXPECT_EQ(Text(dialog, IDC_ASIO_DEPTH_TEXT), "");
                EXPECT_FALSE(Enabled(dialog, IDC_APPLY_ASIO_DEPTH));
                EXPECT_TRUE(Enabled(dialog, IDC_WDM_DEPTH_SLIDER));
                EXPECT_EQ(Text(dialog, IDC_WDM_DEPTH_TEXT), "10.0 ms\n480 samples");
                EXPECT_TRUE(Enabled(dialog, IDC_STREAM_DEPTH_SLIDER));
                win::EndDialog(dialog, win::IDCANCEL);
            });
        // An unavailable depth never sends a set request.
        EXPECT_EQ(FireWire().RequestCount(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH), 0u);
        TearDown();
    }
}

TEST_F(VXFWSettingsTest, AFailedStatisticsReadShowsUnknownUntilTheNextSuccess)
{
    Start();
    FireWire().SetDropOutCount(4);
    // The third argument limits the failure to one request. The following poll succeeds and shows
    // 4.
    FireWire().FailRequest(IOCTL_KIV_GET_ASIO_STATISTICS, 0xE0000013, 1);
    Run(
        [&](win::HWND dialog)
        {
            EXPECT_EQ(Text(dialog, IDC_DROPOUT_COUNT), "Unknown!");
            win::testing::RunFor(1000);
            EXPECT_EQ(Text(dialog, IDC_DROPOUT_COUNT), "4");
            win::EndDialog(dialog, win::IDCANCEL);
        });
}

TEST_F(VXFWSettingsTest, WithoutACardDriverEverythingIsUnavailable)
{
    // The converter world is built without a driver, so the remote has no VX-FW driver for the
    // dialog to use.
    StartOn(ConverterWorld(QuietOndine16(), false));
    ASSERT_EQ(Remote().GetVXFWDriver(), nullptr);
    Run(
        [&](win::HWND dialog)
        {
            for (win::UINT slider : {IDC_STREAM_DEPTH_SLIDER, IDC_ASIO_DEPTH_SLIDER, IDC_WDM_DEPTH_SLIDER})
            {
                EXPECT_FALSE(Enabled(dialog, slider)) << slider;
            }
            EXPECT_EQ(Text(dialog, IDC_ASIO_DEPTH_TEXT), "");
            EXPECT_EQ(Text(dialog, IDC_DROPOUT_COUNT), "Unknown!");
            // Apply on an unavailable depth sends nothing and keeps it unavailable.
            win::SendMessage(dialog, win::WM_COMMAND, IDC_APPLY_ASIO_DEPTH, 0);
            EXPECT_FALSE(Enabled(dialog, IDC_ASIO_DEPTH_SLIDER));
            win::EndDialog(dialog, win::IDCANCEL);
        });
}

} // namespace
} // namespace mixer_test
