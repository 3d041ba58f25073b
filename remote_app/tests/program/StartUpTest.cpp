// Start-up as the user meets it: one Ondine at a time, the converter search with the PCI card
// first, the error box when nothing answers, the window that opens, and the end of the run.

#include <gtest/gtest.h>

#include "converter_link/OndineMixer.h"
#include "converter_link/OndineRemote.h"
#include "platform/midi/Midi.h"
#include "platform/testing/MessageLoop.h"
#include "platform/time/TimerResolution.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/MessageBox.h"
#include "remote_app/tests/program/ProgramTestSupport.h"
#include "sim/world/DefaultWorld.h"

namespace program_test
{
namespace
{

// A top-level window of another program with the given title.
class OtherWindow
{
public:
    // Creates a visible popup window under a class that is registered once per process, so any
    // number of windows with any titles can stand in for other running programs.
    explicit OtherWindow(const char* title)
    {
        // The lambda runs on the first construction only; later windows reuse the class, and each
        // one asserts that this single registration succeeded.
        static const bool registered = []
        {
            win::WNDCLASS wc;
            wc.lpszClassName = "OtherProgramWindow";
            wc.lpfnWndProc = &win::DefWindowProc;
            return win::RegisterClass(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        // The handle is not checked here; a test that needs it asserts that it is non-null itself.
        m_hwnd = win::CreateWindowEx(0, "OtherProgramWindow", title, win::WS_POPUP | win::WS_VISIBLE, 10, 10,
                                     100, 50, nullptr, nullptr, nullptr, nullptr);
    }
    // Destroying the window with the object keeps each window inside its own test, so it never
    // shows up in a later test's window search.
    ~OtherWindow() { win::DestroyWindow(m_hwnd); }
    // Copying is deleted because two owners would destroy the same handle twice.
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    win::HWND Handle() const { return m_hwnd; }

private:
    win::HWND m_hwnd = nullptr;
};

using StartUp = OndineProgramTest;

TEST_F(StartUp, TitlePrefixMatchesOnlyTheExactCaseAndNeverAnEmptyTitle)
{
    MakeWorld(DefaultWorld());
    OtherWindow empty("");
    OtherWindow lower("tern Ondine Remote Control");
    // Both non-matching windows exist at this point, so a null result shows that neither the empty
    // title nor the one differing only in case counts as a match.
    EXPECT_EQ(FindWindowByTitlePrefix(ONDINE_TITLE, nullptr), nullptr);
    ASSERT_NE(lower.Handle(), nullptr);
    OtherWindow longer("Tern Ondine Remote Control - Ondine 16");
    EXPECT_EQ(FindWindowByTitlePrefix(ONDINE_TITLE, nullptr), longer.Handle());
    // The second argument is the window to search after; starting past the only match gives null.
    EXPECT_EQ(FindWindowByTitlePrefix(ONDINE_TITLE, longer.Handle()), nullptr);
}

TEST_F(StartUp, ASecondInstanceRaisesEveryRunningOndineBeepsOnceAndEnds)
{
    MakeWorld(DefaultWorld());
    OtherWindow first(ONDINE_TITLE);
    OtherWindow second("Tern Ondine Remote Control (error box)");
    OtherWindow unrelated("Another program");
    // The unrelated window is put on top first, so only the raising of the two matching windows
    // can push it below them.
    win::SetWindowPos(unrelated.Handle(), win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    // The beep count is taken as a baseline because earlier tests may already have beeped.
    const unsigned beeps = win::MessageBeepCount();

    // A false result means the program ends without opening a window of its own.
    EXPECT_FALSE(Start());

    EXPECT_EQ(win::MessageBeepCount(), beeps + 1);
    EXPECT_TRUE(m_app->FoundRunningOndine());
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(Converter(), nullptr);
    // Both were raised above the unrelated window, and one of them is in front.
    const win::HWND top = win::GetTopWindow(nullptr);
    EXPECT_TRUE(top == first.Handle() || top == second.Handle());
    // The window directly below the front one is not the unrelated one, so the second match was
    // raised as well.
    EXPECT_NE(win::GetWindow(top, win::GW_HWNDNEXT), unrelated.Handle());
    const win::HWND foreground = win::GetForegroundWindow();
    EXPECT_TRUE(foreground == first.Handle() || foreground == second.Handle());
    // Apart from the beep, a second instance ends without showing any message box.
    EXPECT_EQ(m_boxes->Count(), 0u);
}

TEST_F(StartUp, WithoutAnyConverterOneErrorBoxAndNoWindow)
{
    // The world has a MIDI pair with nothing behind it, so the converter search finds nothing on
    // the ports.
    MakeWorld(sim::WorldBuilder().MidiPair("Some MIDI In", "Some MIDI Out"));

    EXPECT_FALSE(Start());

    ASSERT_EQ(m_boxes->Count(), 1u);
    const win::testing::ShownMessageBox box = m_boxes->Shown()[0];
    EXPECT_EQ(box.text, "Unable to locate an Ondine!");
    EXPECT_EQ(box.caption, ONDINE_TITLE);
    EXPECT_EQ(box.type, win::MB_OK);
    // Ended for want of a converter, not for another Ondine.
    EXPECT_FALSE(m_app->FoundRunningOndine());
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(Converter(), nullptr);
}

TEST_F(StartUp, ThePciCardIsPreferredAndItsLinkNeverGetsTheVxFwMenu)
{
    sim::ConverterConfig midiConverter = sim::ConverterConfig::Ondine16();
    midiConverter.metersMoving = false;
    sim::WorldBuilder builder = MidiWorld(midiConverter);
    // Both a PCI card and a MIDI converter are present, so the test shows which one the search
    // picks.
    builder.PciCard();
    MakeWorld(builder);

    ASSERT_TRUE(Start());

    // The dynamic type of the link object shows which protocol was chosen.
    EXPECT_NE(dynamic_cast<COndineMixer*>(Converter()), nullptr);
    // The register protocol was never tried: the MIDI converter heard nothing.
    EXPECT_TRUE(World().Converter(sim::DEFAULT_CONVERTER_NAME)->Log().empty());
    Run(300);
    EXPECT_EQ(MenuBarText(0), "&Mixer");
    // An empty title for the second menu means nothing follows the mixer menu.
    EXPECT_EQ(MenuBarText(1), "");
}

// One row of the table-driven test below: the model code and slot card the simulated converter
// reports, and what the menu should then offer.
struct MidiCase
{
    const char* name;
    win::BYTE model;
    win::BYTE slotCard;
    bool vxfwMenu;
    std::vector<win::UINT> modes; // channel-mode commands offered
};

TEST_F(StartUp, MidiLinkGetsTheVxFwMenuOnlyWithTheCardAndOnlyTheModesOfTheModel)
{
    const std::vector<MidiCase> cases = {
        {"Ondine 16 with VX-FW", DEVICE_ID_ONDINE_16, VSLOT_ID_VX_FW, true, {188, 189, 190, 191, 193, 194}},
        {"Ondine 8 with VX-FW", DEVICE_ID_ONDINE_8, VSLOT_ID_VX_FW, true, {188, 189, 190}},
        {"Ondine 16 without a card", DEVICE_ID_ONDINE_16, 0, false, {}},
    };
    for (const MidiCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Any model code other than the 8-channel one falls back to the 16-channel configuration.
        sim::ConverterConfig config = c.model == DEVICE_ID_ONDINE_8 ? sim::ConverterConfig::Ondine8()
                                                                    : sim::ConverterConfig::Ondine16();
        config.metersMoving = false;
        // A slot id of 0 means an empty slot: HasVxfw is then false and the converter reports mode
        // 0.
        config.vslotDeviceId = c.slotCard;
        MakeWorld(MidiWorld(config));

        ASSERT_TRUE(Start());
        EXPECT_NE(dynamic_cast<COndineRemote*>(Converter()), nullptr);
        EXPECT_EQ(MenuBarText(1), c.vxfwMenu ? "&VX-FW" : "");
        // Every command in the range is checked both ways: the listed ones must be in the menu,
        // and all the others must be absent.
        for (win::UINT command = ID_VXFW_MODE_FIRST; command <= ID_VXFW_MODE_LAST; ++command)
        {
            const bool offered = std::find(c.modes.begin(), c.modes.end(), command) != c.modes.end();
            // A state of (UINT)-1 is taken to mean that the item is absent, as the Windows
            // GetMenuState call returns for a missing item.
            EXPECT_EQ(MenuItemState(command) != static_cast<win::UINT>(-1), offered) << command;
        }
        // The fixture tears down only after the whole test, so each loop pass tears down by hand,
        // and the answerers are made anew so the next case starts with empty ones.
        TearDown();
        m_boxes = std::make_unique<win::testing::MessageBoxAnswerer>();
        m_dialogs = std::make_unique<win::testing::DialogAnswerer>();
    }
}

TEST_F(StartUp, TheMainWindowOpensTitledAtItsFixedSizeAndTheFirstTickShowsTheLink)
{
    MakeWorld(DefaultWorld());
    ASSERT_TRUE(Start());

    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title.Str(), ONDINE_TITLE);
    EXPECT_TRUE(frame->IsWindowVisible());
    const win::RECT rect = WindowRect();
    EXPECT_EQ(rect.right - rect.left, MAIN_FRAME_WIDTH);
    EXPECT_EQ(rect.bottom - rect.top, MAIN_FRAME_HEIGHT);
    EXPECT_EQ(StatusPane(), "CONNECT");
    // Exactly one timer-period request for 16 is outstanding while the window is up; the closing
    // test checks that it drops back to zero.
    EXPECT_EQ(win::TimerPeriodRequests(16), 1);

    Run(20);
    EXPECT_EQ(StatusPane(), "Connected");
}

TEST_F(StartUp, TimerMessagesNeverStartIdleProcessing)
{
    MakeWorld(DefaultWorld());
    // Only the application object is built, without Start, because IsIdleMessage needs no window.
    m_app = std::make_unique<COndineApp>();
    win::MSG timer{};
    timer.message = win::WM_TIMER;
    win::MSG key{};
    key.message = win::WM_KEYDOWN;
    // WM_TIMER must not count as an idle-starting message, or every tick would start idle
    // processing; a key press does count.
    EXPECT_FALSE(m_app->IsIdleMessage(&timer));
    EXPECT_TRUE(m_app->IsIdleMessage(&key));
}

TEST_F(StartUp, ClosingTheWindowFreesTheMidiPortsAtOnceAndStopsTheClock)
{
    MakeWorld(DefaultWorld());
    ASSERT_TRUE(Start());
    Run(100);
    // The dereference assumes that the default world gives the default converter a MIDI pair.
    const win::SimMidiPorts::Pair ports = *World().MidiPairOf(sim::DEFAULT_CONVERTER_NAME);
    ASSERT_TRUE(win::SimMidiPorts::Instance().IsOutputOpen(ports.output));

    // As the ASIO extension does before it takes the ports.
    Frame()->SendMessage(win::WM_CLOSE);

    // WM_CLOSE is sent synchronously, so the ports are already closed when SendMessage returns,
    // before any pending message runs.
    EXPECT_FALSE(win::SimMidiPorts::Instance().IsOutputOpen(ports.output));
    EXPECT_FALSE(win::SimMidiPorts::Instance().IsInputOpen(ports.input));
    EXPECT_EQ(win::TimerPeriodRequests(16), 0);
    // The object itself stays until the application object goes.
    EXPECT_NE(Converter(), nullptr);
    // Running the pending messages lets the window's destruction finish, after which the
    // application has no main window.
    win::testing::RunPending();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

} // namespace
} // namespace program_test
