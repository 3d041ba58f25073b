// The buffer-depth panel: what it shows, what Close applies, and how it ends.

#include <cstring>
#include <string>

#include "asio_ext/tests/AsioExtTestSupport.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/controls/Trackbar.h"
#include "sim/firewire/FireWireConfig.h"

namespace asio_test
{
namespace
{

// Reads a control's text into a 128-byte buffer; longer text comes back cut.
std::string Text(win::HWND dialog, int id)
{
    char text[128] = {};
    win::GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// An Ondine 16 on MIDI plus a FireWire driver whose ASIO depth is current, minimum and step with
// 40000 as the last field; with 4000, 1000 and 250 the slider runs 1000/250 = 4 to 40000/250 = 160
// at position 4000/250 = 16.
sim::WorldBuilder WorldWithDepth(win::DWORD current, win::DWORD minimum, win::DWORD step)
{
    sim::FireWireConfig config = sim::DefaultFireWireConfig();
    config.asioDepth = {current, minimum, step, 40000};
    sim::WorldBuilder builder;
    builder.Converter("Ondine", sim::ConverterConfig::Ondine16(), sim::ConverterLink::Midi)
        .MidiPair("Ondine MIDI In", "Ondine MIDI Out", "Ondine")
        .FireWireDriver(config);
    return builder;
}

class Panel : public ExtensionTest
{
protected:
    // Runs the panel with the action inside its modal loop; returns AE_ControlPanel's answer.
    int32_t RunPanel(const std::function<void(win::HWND)>& action)
    {
        // The answerer runs the action when the dialog built from template 104 appears, inside
        // ControlPanel's modal loop; ControlPanel returns only after the dialog ends, so the
        // action must close it.
        win::testing::DialogAnswerer answerer;
        answerer.OnTemplate(104, [&](win::HWND dialog) { action(dialog); });
        return m_ext->ControlPanel();
    }
    std::size_t DepthWrites() { return FireWire().RequestCount(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH); }
};

TEST_F(Panel, ShowsTheDepthAndDropOutsAndCloseAppliesBoth)
{
    StartAndInit("/usr/bin/Cubase4", WorldWithDepth(4000, 1000, 250));
    // Set before the panel opens, so the first count shown is 3.
    FireWire().SetDropOutCount(3);
    const int32_t result = RunPanel(
        [&](win::HWND dialog)
        {
            EXPECT_TRUE(HasTrace("CRavaDar::ControlPanel\n"));
            char caption[64] = {};
            win::GetWindowText(dialog, caption, sizeof caption);
            EXPECT_STREQ(caption, "VX-FW ASIO Control Panel");
            win::HWND slider = win::GetDlgItem(dialog, 1002);
            EXPECT_EQ(win::SendMessage(slider, win::TBM_GETRANGEMIN, 0, 0), 4);
            EXPECT_EQ(win::SendMessage(slider, win::TBM_GETRANGEMAX, 0, 0), 160);
            EXPECT_EQ(win::SendMessage(slider, win::TBM_GETPOS, 0, 0), 16);
            const std::string shown = Text(dialog, 1003);
            // rfind at position 0 tests that the text starts with "4.0 ms\n"; the sample count on
            // the second line is checked only for its suffix.
            EXPECT_EQ(shown.rfind("4.0 ms\n", 0), 0u) << shown;
            EXPECT_NE(shown.find(" samples"), std::string::npos);
            EXPECT_EQ(Text(dialog, 1004), "3");
            EXPECT_EQ(win::IsDlgButtonChecked(dialog, 1005), 0u);

            // One step right, then back.
            win::SendMessage(slider, win::TBM_SETPOS, win::TRUE, 17);
            // TBM_SETPOS does not notify the dialog, so the scroll message is sent by hand as a
            // real drag would; position 17 is 17 × 250 = 4250, shown as "4.2 ms".
            win::SendMessage(dialog, win::WM_HSCROLL, win::TB_LINEDOWN, reinterpret_cast<win::LPARAM>(slider));
            EXPECT_EQ(Text(dialog, 1003), "4.2 ms");
            win::SendMessage(slider, win::TBM_SETPOS, win::TRUE, 16);
            win::SendMessage(dialog, win::WM_HSCROLL, win::TB_LINEUP, reinterpret_cast<win::LPARAM>(slider));
            // Back at 16 the text returns to exactly what was first shown.
            EXPECT_EQ(Text(dialog, 1003), shown);

            FireWire().SetDropOutCount(5);
            // Pumping 600 ms lets the panel refresh the drop-out count from the driver; a failed
            // statistics request then shows "Unknown!" instead of a number.
            win::testing::RunFor(600);
            EXPECT_EQ(Text(dialog, 1004), "5");
            FireWire().FailRequest(IOCTL_KIV_GET_ASIO_STATISTICS, 31);
            win::testing::RunFor(600);
            EXPECT_EQ(Text(dialog, 1004), "Unknown!");

            // Escape and Alt+F4 leave it up; a second request is turned away.
            win::testing::PressKey(win::VK_ESCAPE);
            win::testing::PressKey(win::VK_F4, win::testing::Alt);
            win::testing::PumpInput();
            EXPECT_TRUE(win::IsWindow(dialog));
            // While the panel is up, a second ControlPanel call returns ASE_InvalidMode at once
            // instead of opening another.
            EXPECT_EQ(m_ext->ControlPanel(), ASE_InvalidMode);

            // Position 20 is 20 × 250 = 5000, the depth Close is expected to send.
            win::SendMessage(slider, win::TBM_SETPOS, win::TRUE, 20);
            win::CheckDlgButton(dialog, 1005, 1);
            win::SendMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
        });
    EXPECT_EQ(result, ASE_SUCCESS);
    const auto writes = FireWire().Requests(IOCTL_KIV_SET_ASIO_BUFFER_DEPTH);
    ASSERT_EQ(writes.size(), 1u);
    _KIV_BUFFER_DEPTH sent{};
    ASSERT_EQ(writes[0].input.size(), sizeof sent);
    std::memcpy(&sent, writes[0].input.data(), sizeof sent);
    EXPECT_EQ(sent.CurrentDepth, 5000u);
    // The depth goes out on its own, without a begin-config-change request.
    EXPECT_EQ(FireWire().RequestCount(IOCTL_KIV_BEGIN_CONFIG_CHANGE), 0u);
    // Starting from 7, a read that stored nothing cannot pass as 0 or 1.
    win::DWORD stored = 7;
    EXPECT_TRUE(ReadIgnoreValue("Cubase4", stored));
    EXPECT_EQ(stored, 1u);
    // The box takes effect at once.
    EXPECT_EQ(m_ext->CanInputMonitor(), ASE_NotPresent);

    // Unticked again: honoured again; Close without a move still sends the depth.
    RunPanel(
        [&](win::HWND dialog)
        {
            EXPECT_EQ(win::IsDlgButtonChecked(dialog, 1005), 1u);
            win::CheckDlgButton(dialog, 1005, 0);
            win::SendMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
        });
    EXPECT_EQ(m_ext->CanInputMonitor(), ASE_SUCCESS);
    EXPECT_TRUE(ReadIgnoreValue("Cubase4", stored));
    EXPECT_EQ(stored, 0u);
    // Both Closes sent a depth, the second though the slider never moved.
    EXPECT_EQ(DepthWrites(), 2u);
}

TEST_F(Panel, DepthsItCannotShowAreUnavailableAndNotWrittenBack)
{
    struct Case
    {
        win::DWORD current, minimum, step;
        bool failRead;
    } cases[] = {{4000, 1000, 250, true}, {4000, 1000, 0, false}, {45000, 41000, 250, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        StartAndInit("/usr/bin/Reaper", WorldWithDepth(c.current, c.minimum, c.step));
        if (c.failRead)
        {
            FireWire().FailRequest(IOCTL_KIV_GET_ASIO_BUFFER_DEPTH, 31);
        }
        EXPECT_EQ(RunPanel(
                      [&](win::HWND dialog)
                      {
                          EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog, 1002)));
                          EXPECT_EQ(Text(dialog, 1003), "");
                          // The card-alone panel of an ignoring host starts ticked.
                          EXPECT_EQ(win::IsDlgButtonChecked(dialog, 1005), 1u);
                          win::SendMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
                      }),
                  ASE_SUCCESS);
        // An unusable depth is never sent back, while the tick box is still stored on Close.
        EXPECT_EQ(DepthWrites(), 0u);
        win::DWORD stored = 7;
        EXPECT_TRUE(ReadIgnoreValue("Reaper", stored));
        EXPECT_EQ(stored, 1u);
        // Each case ends with its own TearDown so the next StartAndInit gets a fresh load and
        // world.
        TearDown();
    }
}

TEST_F(Panel, ExitWhileThePanelIsUpEndsItSafely)
{
    StartAndInit("/usr/bin/Cubase4", WorldWithDepth(4000, 1000, 250));
    EXPECT_EQ(RunPanel(
                  [&](win::HWND dialog)
                  {
                      // Exit runs from inside the modal loop, so the panel is still up when the
                      // driver goes away.
                      m_ext->Exit();
                      // Timers and a late Close reach nothing that was freed.
                      win::testing::RunFor(1000);
                      // The panel may already have ended on its own, so Close is sent only to a
                      // window that still exists.
                      if (win::IsWindow(dialog))
                      {
                          win::SendMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
                      }
                  }),
              ASE_SUCCESS);
    EXPECT_EQ(DepthWrites(), 0u);
    // The panel ended: a new request finds no driver rather than a panel still open.
    EXPECT_EQ(m_ext->ControlPanel(), ASE_InvalidMode);
    EXPECT_TRUE(HasTrace("CRavaDar::ControlPanel: m_pKivDriver is NULL!\n"));
}

} // namespace
} // namespace asio_test
