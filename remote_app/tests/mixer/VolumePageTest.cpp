// A monitor-mixer page on the simulated converter: what its strips show and what the converter
// receives when the user moves faders with keys, wheel and mouse, clicks mutes and picks sources,
// with Shift and Ctrl.

#include <set>

#include "platform/sync/Thread.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Surface.h"
#include "remote_app/ChildDialog.h"
#include "remote_app/ControlCodes.h"
#include "remote_app/FaderClasses.h"
#include "remote_app/VolumePage.h"
#include "remote_app/tests/mixer/MixerTestSupport.h"

namespace mixer_test
{
namespace
{

// All cells addressed by the pages start at this attenuation step. At 0.5 dB per step it reads
// "-20.0" and sits at fader position 400 − 5 × 40 = 200.
constexpr win::BYTE START_STEP = 40;
// The mute button's painted face colours when off and when on. The test reads them from host
// pixels rather than from any button state.
constexpr win::COLORREF MUTE_OFF_FACE = win::RGB(192, 192, 192);
constexpr win::COLORREF MUTE_ON_FACE = win::RGB(255, 255, 0);

class VolumePageTest : public OndineTest
{
protected:
    // Every cell the pages address starts at the same attenuation and source, so any change
    // stands out.
    void Start(const sim::ConverterConfig& config = QuietOndine16())
    {
        StartOn(ConverterWorld(config));
        // MixerRegistersOf returns false for input/output pairs that have no cell, and those are
        // skipped.
        for (win::BYTE output = 0; output < MIXER_OUTPUT_COUNT; ++output)
        {
            for (win::BYTE input = 0; input < MIXER_INPUT_COUNT; ++input)
            {
                MixerRegisters regs{};
                if (MixerRegistersOf(input, output, regs))
                {
                    SetUnitAttenuation(input, output, START_STEP);
                    SetUnitSource(input, output, 0);
                }
            }
        }
        // Three seconds of polling let the remote pick up the new register values. Clearing the
        // log afterwards leaves only writes caused by the page.
        ServiceFor(3000);
        ClearUnitLog();
    }

    void MakePage(bool analogTab, int pageId)
    {
        m_host = std::make_unique<HostWindow>(480, 260);
        // The page is a raw pointer deleted in TearDown. It is created as a child of the host, so
        // it must go before the host does.
        m_page = new CVolumePage;
        ASSERT_TRUE(m_page->Create(IDD_VOLUME_PAGE, m_host.get()));
        m_page->ShowWindow(win::SW_SHOW);
        EXPECT_EQ(m_page->InitPage(analogTab, pageId), win::TRUE);
        m_page->SetDevice(0);
        // The page reads device 0's cells only when refreshed, so Refresh is needed before any
        // strip shows values.
        m_page->Refresh();
        win::testing::RunPending();
    }

    void TearDown() override
    {
        // The page is destroyed before its parent host window, and both before the base class
        // drops the application and world.
        delete m_page;
        m_page = nullptr;
        m_host.reset();
        OndineTest::TearDown();
    }

    win::HWND Item(win::UINT first, int strip) const
    {
        // Each strip's controls are numbered consecutively from the first ID, so strip s is first
        // + s.
        return win::GetDlgItem(m_page->GetSafeHwnd(), static_cast<int>(first + strip));
    }
    win::HWND Fader(int strip) const { return Item(IDC_FADER_FIRST, strip); }

    // What a fader posts to the page, for positions a mouse on a 135-pixel fader cannot hit.
    void PostScroll(int strip, win::WORD code, win::WORD pos)
    {
        // The scroll code goes in the low word and the position in the high word. The fader handle
        // in lParam tells the page which strip is scrolling.
        m_page->PostMessage(win::WM_VSCROLL, win::MAKEWPARAM(code, pos),
                            reinterpret_cast<win::LPARAM>(Fader(strip)));
        win::testing::RunPending();
    }

    void Press(int strip, int key)
    {
        win::SetFocus(Fader(strip));
        win::testing::PressKey(key);
        win::testing::RunPending();
        // A refresh after each key puts the knob back on the stored step, so the next key starts
        // from the value the converter holds.
        m_page->Refresh();
    }

    // A wheel turn away from the user as the focus fader gets it, with the cursor over `over`.
    void WheelOver(win::HWND focusFader, win::HWND over)
    {
        win::RECT r{};
        win::GetWindowRect(over, &r);
        win::SetFocus(focusFader);
        // One notch of +WHEEL_DELTA turns away from the user. lParam carries the screen centre of
        // `over`, which may not be the focused fader.
        win::PostMessage(focusFader, win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, win::WHEEL_DELTA),
                         win::MAKELPARAM(static_cast<win::WORD>((r.left + r.right) / 2),
                                         static_cast<win::WORD>((r.top + r.bottom) / 2)));
        win::testing::RunPending();
    }

    win::COLORREF MuteFace(int strip)
    {
        // The point (3, 3) inside the mute button is mapped into host coordinates and sampled from
        // the host's window surface.
        win::POINT p{3, 3};
        win::MapWindowPoints(Item(IDC_MUTE_BUTTON_FIRST, strip), m_host->GetSafeHwnd(), &p, 1);
        return win::gdi::ColorFromPixel(win::GetWindowSurface(m_host->GetSafeHwnd())->Get(p.x, p.y));
    }

    std::unique_ptr<HostWindow> m_host;
    CVolumePage* m_page = nullptr;
};

TEST_F(VolumePageTest, FirstRefreshShowsWhatTheConverterHolds)
{
    Start();
    const struct
    {
        win::BYTE source;
        const char* label;
        win::BYTE step;
        int position;
        const char* text;
    } strips[] = {
        {15, "A16", 0, 400, "-0.0"}, {16, "D1", 1, 395, "-0.5"}, {32, "V1", 79, 5, "-39.5"},
        {63, "V32", 254, 0, "off"},  {0, "A1", 80, 0, "off"},
    };
    for (std::size_t s = 0; s < std::size(strips); ++s)
    {
        // On source B's non-analog page, strip s addresses output MIXER_OUTPUT_DIGITAL + s of
        // input B.
        SetUnitSource(MIXER_INPUT_B, static_cast<win::BYTE>(MIXER_OUTPUT_DIGITAL + s), strips[s].source);
        SetUnitAttenuation(MIXER_INPUT_B, static_cast<win::BYTE>(MIXER_OUTPUT_DIGITAL + s), strips[s].step);
    }
    ServiceFor(3000);
    // The mute is set through the remote rather than the unit registers, and the page must still
    // show strip 6 as muted.
    Remote().SetMute(MIXER_INPUT_B, MIXER_OUTPUT_DIGITAL + 6, 1);
    ClearUnitLog();

    MakePage(false, PAGE_ID_SOURCE_B);

    for (std::size_t s = 0; s < std::size(strips); ++s)
    {
        SCOPED_TRACE(s);
        const int strip = static_cast<int>(s);
        EXPECT_EQ(TextOf(Item(IDC_SOURCE_BUTTON_FIRST, strip)), strips[s].label);
        EXPECT_EQ(GetFaderPos(Fader(strip)), strips[s].position);
        EXPECT_EQ(TextOf(Item(IDC_FADER_VALUE_FIRST, strip)), strips[s].text);
    }
    // Strip 15 was not changed, so it still shows START_STEP 40 × 0.5 = 20.0 dB.
    EXPECT_EQ(TextOf(Item(IDC_FADER_VALUE_FIRST, 15)), "-20.0");
    EXPECT_EQ(MuteFace(5), MUTE_OFF_FACE);
    EXPECT_EQ(MuteFace(6), MUTE_ON_FACE);
    // Strip labels on this page are one-based output numbers.
    EXPECT_EQ(TextOf(Item(IDC_STRIP_LABEL_FIRST, 15)), "16");
    // Showing the page sent the converter nothing.
    EXPECT_TRUE(UnitWrites().empty());
}

TEST_F(VolumePageTest, ExtendedPagesLabelTheirStripsWithInputLetters)
{
    Start();
    // On an extended output page, strip s addresses input MIXER_INPUT_EXT + s of that page's
    // output. Step 7 reads −3.5.
    SetUnitAttenuation(MIXER_INPUT_EXT + 15, 3, 7);
    ServiceFor(3000);
    MakePage(true, PAGE_ID_OUTPUT_4);
    // The strip letters start at C, so strip 15 is C + 15 = R.
    EXPECT_EQ(TextOf(Item(IDC_STRIP_LABEL_FIRST, 0)), "C");
    EXPECT_EQ(TextOf(Item(IDC_STRIP_LABEL_FIRST, 15)), "R");
    EXPECT_EQ(TextOf(Item(IDC_FADER_VALUE_FIRST, 15)), "-3.5");
}

TEST_F(VolumePageTest, FaderPositionsBecomeAttenuationSteps)
{
    Start();
    MakePage(true, PAGE_ID_SOURCE_A);
    const struct
    {
        int position;
        win::BYTE unit; // a requested "off" (255) is stored and written as 254
        const char* text;
    } cases[] = {
        {400, 0, "-0.0"}, {396, 0, "-0.0"}, {395, 1, "-0.5"},
        {5, 79, "-39.5"}, {1, 79, "-39.5"}, {0, 254, "off"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].position);
        const int strip = static_cast<int>(i);
        // Each case uses its own strip, so earlier cases cannot affect later ones.
        PostScroll(strip, SB_ENDSCROLL, static_cast<win::WORD>(cases[i].position));
        EXPECT_EQ(UnitAttenuation(MIXER_INPUT_A, static_cast<win::BYTE>(strip)), cases[i].unit);
        // The knob and text follow the stored value, not the mouse.
        m_page->Refresh();
        EXPECT_EQ(TextOf(Item(IDC_FADER_VALUE_FIRST, strip)), cases[i].text);
        EXPECT_EQ(GetFaderPos(Fader(strip)), CVolumePage::StepToPosition(cases[i].unit));
    }
}

TEST_F(VolumePageTest, ScrollCodesMoveFromTheKnobAndStopAtTheEnds)
{
    Start();
    MakePage(true, PAGE_ID_SOURCE_A);
    const struct
    {
        int start;
        win::WORD code;
        win::BYTE unit;
    } cases[] = {
        {398, SB_LINEUP, 0},   {20, SB_PAGEDOWN, 254},   {100, SB_PAGEUP, 54}, {100, SB_TOP, 0},
        {300, SB_BOTTOM, 254}, {300, SB_THUMBTRACK, 22}, // the position carried by the message: 290
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(i);
        const int strip = static_cast<int>(i);
        SetFaderPos(Fader(strip), cases[i].start);
        PostScroll(strip, cases[i].code, cases[i].code == SB_THUMBTRACK ? 290 : 0);
        EXPECT_EQ(UnitAttenuation(MIXER_INPUT_A, static_cast<win::BYTE>(strip)), cases[i].unit);
    }
}

TEST_F(VolumePageTest, KeysOnAFaderStepItsStrip)
{
    Start();
    MakePage(true, PAGE_ID_SOURCE_A);
    const struct
    {
        int key;
        win::BYTE unit;
    } presses[] = {
        {win::VK_UP, 39},    {win::VK_LEFT, 38}, {win::VK_DOWN, 39}, {win::VK_RIGHT, 40},
        {win::VK_PRIOR, 34}, {win::VK_NEXT, 40}, {win::VK_HOME, 0},  {win::VK_END, 254},
    };
    for (const auto& press : presses)
    {
        SCOPED_TRACE(press.key);
        Press(2, press.key);
        EXPECT_EQ(UnitAttenuation(MIXER_INPUT_A, 2), press.unit);
    }
    EXPECT_EQ(TextOf(Item(IDC_FADER_VALUE_FIRST, 2)), "off");
    // Only strip 2 was touched.
    for (const auto& [reg, value] : UnitWrites())
    {
        MixerRegisters regs{};
        MixerRegistersOf(MIXER_INPUT_A, 2, regs);
        EXPECT_EQ(reg, regs.attenuation);
    }
}

TEST_F(VolumePageTest, WheelMovesOnlyAFaderUnderTheCursor)
{
    Start();
    MakePage(true, PAGE_ID_SOURCE_A);
    for (win::UINT first :
         {IDC_SOURCE_BUTTON_FIRST, IDC_FADER_VALUE_FIRST, IDC_MUTE_BUTTON_FIRST, IDC_STRIP_LABEL_FIRST})
    {
        SCOPED_TRACE(first);
        // A wheel over the source button, value text, mute button or label of strip 3 must move
        // nothing, even with fader 3 focused.
        WheelOver(Fader(3), Item(first, 3));
    }
    EXPECT_TRUE(UnitWrites().empty());

    // With fader 3 focused but the cursor over fader 5, strip 5 moves one step and strip 3 stays.
    WheelOver(Fader(3), Fader(5));
    EXPECT_EQ(UnitAttenuation(MIXER_INPUT_A, 5), START_STEP - 1);
    EXPECT_EQ(UnitAttenuation(MIXER_INPUT_A, 3), START_STEP);
}

TEST_F(VolumePageTest, DraggingAFaderSetsTheStepUnderTheMouse)
{
    Start();
    MakePage(true, PAGE_ID_SOURCE_A);
    win::RECT r{};
    win::GetClientRect(Fader(7), &r);

    // The top pixel of the fader maps to step 0.
    win::testing::Click(Fader(7), win::POINT{r.right / 2, 0});
    win::testing::RunPending();
    EXPECT_EQ(UnitAttenuation(MIXER_INPUT_A, 7), 0);
    // The track and the release both report the top, which reaches the converter once.
    EXPECT_EQ(UnitWrites().size(), 1u);

    win::testing::Click(Fader(7), win::POINT{r.right / 2, r.bottom - 1});
    win::testing::RunPending();
    EXPECT_EQ(UnitAttenuation(MIXER_INPUT_A, 7), 254);
    // The knob moves only when the page refreshes.
    EXPECT_EQ(GetFaderPos(Fader(7)), 200);
    m_page->Refresh();
    EXPECT_EQ(GetFaderPos(Fader(7)), 0);
}

// Describes where a Shift-moved pair lands. The strip's partner is the neighbour s ^ 1 (0↔1,
// 15↔14). On extended pages the pair is taken over outputs instead, so output 1 pairs with 0 and
// output 2 with 3.
struct PairCase
{
    bool analogTab;
    int pageId;
    int strip;
    // Mixer input and the outputs whose cell of that input moves.
    win::BYTE input;
    std::set<win::BYTE> outputs;
};

TEST_F(VolumePageTest, ShiftMovesTheStripPairedWithTheFader)
{
    const PairCase cases[] = {
        {true, PAGE_ID_SOURCE_A, 0, MIXER_INPUT_A, {0, 1}},
        {true, PAGE_ID_SOURCE_A, 15, MIXER_INPUT_A, {15, 14}},
        {false, PAGE_ID_SOURCE_B, 0, MIXER_INPUT_B, {16, 17}},
        {true, PAGE_ID_OUTPUT_1 + 1, 4, MIXER_INPUT_EXT + 4, {1, 0}},
        {true, PAGE_ID_OUTPUT_1 + 2, 4, MIXER_INPUT_EXT + 4, {2, 3}},
    };
    for (const PairCase& c : cases)
    {
        SCOPED_TRACE(c.pageId * 100 + c.strip);
        Start();
        MakePage(c.analogTab, c.pageId);
        {
            // HeldKeys releases Shift at the end of the block, before the checks and before the
            // next case's Start.
            HeldKeys shift({win::VK_SHIFT});
            Press(c.strip, win::VK_UP);
        }
        for (win::BYTE output = 0; output < MIXER_OUTPUT_COUNT; ++output)
        {
            MixerRegisters regs{};
            if (MixerRegistersOf(c.input, output, regs))
            {
                EXPECT_EQ(UnitAttenuation(c.input, output),
                          c.outputs.count(output) ? START_STEP - 1 : START_STEP)
                    << int(output);
            }
        }
        // One step on two cells means exactly two register writes.
        EXPECT_EQ(UnitWrites().size(), 2u);
        TearDown();
    }
}

struct MuteCase
{
    int pageId;
    std::vector<int> keys;
    win::BYTE input;
    std::set<win::BYTE> muted;
};

TEST_F(VolumePageTest, MuteButtonTogglesItsStripTheShiftPairOrWithCtrlTheWholePage)
{
    std::set<win::BYTE> all;
    // Ctrl on source A's page mutes all 16 outputs of input A.
    for (win::BYTE output = 0; output < 16; ++output)
    {
        all.insert(output);
    }
    const MuteCase cases[] = {
        {PAGE_ID_SOURCE_A, {}, MIXER_INPUT_A, {2}},
        {PAGE_ID_SOURCE_A, {win::VK_SHIFT}, MIXER_INPUT_A, {2, 3}},
        {PAGE_ID_SOURCE_A, {win::VK_CONTROL}, MIXER_INPUT_A, all},
        // Shift is asked first.
        {PAGE_ID_SOURCE_A, {win::VK_SHIFT, win::VK_CONTROL}, MIXER_INPUT_A, {2, 3}},
        // Ctrl means nothing on the extended pages.
        {PAGE_ID_OUTPUT_1, {win::VK_CONTROL}, MIXER_INPUT_EXT + 2, {0}},
        {PAGE_ID_OUTPUT_1 + 1, {win::VK_SHIFT}, MIXER_INPUT_EXT + 2, {1, 0}},
    };
    for (const MuteCase& c : cases)
    {
        SCOPED_TRACE(c.pageId * 10 + static_cast<int>(c.keys.size()));
        Start();
        MakePage(true, c.pageId);
        // Round 0 mutes and round 1 unmutes the same strip. The second round checks that each cell
        // gets START_STEP back.
        for (int round = 0; round < 2; ++round)
        {
            {
                HeldKeys keys(c.keys);
                win::testing::ClickWindow(Item(IDC_MUTE_BUTTON_FIRST, 2));
            }
            for (win::BYTE output = 0; output < 4; ++output)
            {
                // Muted cells hold the mute value; unmuting writes the stored volume back.
                const bool muted = round == 0 && c.muted.count(output) != 0;
                EXPECT_EQ(UnitAttenuation(c.input, output), muted ? MIXER_VOLUME_MUTE : START_STEP)
                    << "round " << round << " output " << int(output);
            }
            // This second loop covers muted outputs beyond 0–3, which matters for the Ctrl case.
            for (win::BYTE output : c.muted)
            {
                EXPECT_EQ(UnitAttenuation(c.input, output), round == 0 ? MIXER_VOLUME_MUTE : START_STEP);
            }
            m_page->Refresh();
            win::testing::RunPending();
            EXPECT_EQ(MuteFace(2), round == 0 ? MUTE_ON_FACE : MUTE_OFF_FACE);
        }
        TearDown();
    }
}

TEST_F(VolumePageTest, EightChannelModelHidesStripsNineToSixteenButCtrlMutesThemToo)
{
    // The 8-channel model hides strips 8–15 on the source page. Ctrl on the mute button still
    // mutes all 16 outputs, as the loop below checks.
    Start(sim::ConverterConfig::Ondine8());
    MakePage(true, PAGE_ID_SOURCE_A);
    for (int s = 0; s < 16; ++s)
    {
        for (win::UINT first : {IDC_SOURCE_BUTTON_FIRST, IDC_FADER_FIRST, IDC_FADER_VALUE_FIRST,
                                IDC_MUTE_BUTTON_FIRST, IDC_STRIP_LABEL_FIRST})
        {
            EXPECT_EQ(win::IsWindowVisible(Item(first, s)) != win::FALSE, s < 8) << first + s;
        }
    }
    {
        HeldKeys ctrl({win::VK_CONTROL});
        win::testing::ClickWindow(Item(IDC_MUTE_BUTTON_FIRST, 0));
    }
    for (win::BYTE output = 0; output < 16; ++output)
    {
        EXPECT_EQ(UnitAttenuation(MIXER_INPUT_A, output), MIXER_VOLUME_MUTE) << int(output);
    }
}

TEST_F(VolumePageTest, ExtendedPagesShowEveryStripOnTheEightChannelModel)
{
    Start(sim::ConverterConfig::Ondine8());
    MakePage(true, PAGE_ID_OUTPUT_1);
    // Extended pages keep strip 15 visible even on the 8-channel model.
    EXPECT_TRUE(win::IsWindowVisible(Fader(15)));
}

// Opens the strip's source menu with the keys held and picks a command, as the user does.
struct SourceCase
{
    int strip;
    win::UINT command;
    bool ctrl;
    // Expected sources of outputs 0-15 that differ from 0.
    std::vector<std::pair<win::BYTE, win::BYTE>> sources;
};

TEST_F(VolumePageTest, SourceMenuSetsTheStripAndWithCtrlTheStripsAfterIt)
{
    // With Ctrl, the chosen source goes to the clicked strip and each later strip gets the next
    // source, up to strip 15 or source 63. So source 61 on strip 0 fills 61, 62 and 63.
    const SourceCase cases[] = {
        {14, ID_SOURCE_FIRST + 14, false, {{14, 14}}},
        {14, ID_SOURCE_FIRST + 14, true, {{14, 14}, {15, 15}}},
        {15, ID_SOURCE_FIRST + 14, true, {{15, 14}}},
        // The chain ends with the last source there is.
        {0, ID_SOURCE_FIRST + 61, true, {{0, 61}, {1, 62}, {2, 63}}},
        {3, ID_SOURCE_FIRST + 16, false, {{3, 16}}},
    };
    for (const SourceCase& c : cases)
    {
        SCOPED_TRACE(c.strip * 1000 + static_cast<int>(c.command - ID_SOURCE_FIRST));
        Start();
        MakePage(true, PAGE_ID_SOURCE_A);
        {
            // An empty key list holds nothing, so the same code path serves the cases without
            // Ctrl.
            HeldKeys ctrl(c.ctrl ? std::vector<int>{win::VK_CONTROL} : std::vector<int>{});
            win::testing::MenuCommandChooser chooser(c.command);
            win::testing::ClickWindow(Item(IDC_SOURCE_BUTTON_FIRST, c.strip));
            win::testing::RunPending();
            EXPECT_TRUE(chooser.Chosen());
        }
        for (win::BYTE output = 0; output < 16; ++output)
        {
            win::BYTE expected = 0;
            for (const auto& [o, source] : c.sources)
            {
                // The last matching pair wins. Outputs not listed keep source 0 from Start.
                expected = o == output ? source : expected;
            }
            EXPECT_EQ(UnitSource(MIXER_INPUT_A, output), expected) << int(output);
        }
        m_page->Refresh();
        char label[8];
        // The button label is compared with FormatSource's output for the first expected pair,
        // after a refresh.
        CVolumePage::FormatSource(c.sources.front().second, label, sizeof label);
        EXPECT_EQ(TextOf(Item(IDC_SOURCE_BUTTON_FIRST, c.sources.front().first)), label);
        TearDown();
    }
}

TEST_F(VolumePageTest, SourceMenuOpensBelowTheButtonWithTheCurrentSourceMarked)
{
    Start();
    // On the extended page for output 1, strip 5 addresses input EXT + 5, so source 40 is the item
    // that must be checked.
    SetUnitSource(MIXER_INPUT_EXT + 5, 1, 40);
    ServiceFor(3000);
    MakePage(true, PAGE_ID_OUTPUT_1 + 1);
    win::UINT marked = 0;
    int opened = 0;
    win::SetMenuIdleHook(
        [&](const win::MenuTrackingState& state)
        {
            // The checked item is recorded only on the first idle call. Escape is posted on every
            // call, so the menu closes without choosing anything.
            if (opened++ == 0 && !state.levels.empty())
            {
                win::HMENU popup = state.levels.front().menu;
                for (win::UINT id = ID_SOURCE_FIRST; id <= ID_SOURCE_LAST; ++id)
                {
                    if (win::GetMenuState(popup, id, win::MF_BYCOMMAND) & win::MF_CHECKED)
                    {
                        marked = id;
                    }
                }
            }
            // Escape closes the menu without a command.
            win::MSG key{};
            key.hwnd = state.owner;
            key.message = win::WM_KEYDOWN;
            key.wParam = static_cast<win::WPARAM>(win::VK_ESCAPE);
            key.lParam = 1;
            win::PostInputMessage(win::GetCurrentThreadId(), key);
        });
    win::testing::ClickWindow(Item(IDC_SOURCE_BUTTON_FIRST, 5));
    win::testing::RunPending();
    win::SetMenuIdleHook(nullptr);
    EXPECT_GE(opened, 1);
    EXPECT_EQ(marked, ID_SOURCE_FIRST + 40);
    EXPECT_TRUE(UnitWrites().empty());
}

TEST_F(VolumePageTest, SourceMenuIsChosenWithTheMouseThroughItsSubmenu)
{
    Start();
    MakePage(true, PAGE_ID_SOURCE_A);
    win::HWND button = Item(IDC_SOURCE_BUTTON_FIRST, 2);
    win::RECT below{};
    win::GetWindowRect(button, &below);
    win::testing::MenuUser user({
        [&](const win::MenuTrackingState& s)
        {
            // The menu hangs from the button's bottom-left corner.
            win::RECT r{};
            win::GetWindowRect(s.levels[0].window, &r);
            EXPECT_EQ(r.left, below.left);
            EXPECT_EQ(r.top, below.bottom);
            // Item 1 of the top level opens the submenu, and item 2 of that submenu is the third
            // digital input: 16 + 2 = 18.
            win::testing::MouseMoveTo(win::testing::MenuItemCentre(s, 0, 1)); // "Digital Input"
            return true;
        },
        [&](const win::MenuTrackingState& s)
        {
            if (s.levels.size() < 2)
            {
                // Returning false keeps this step pending until the submenu has opened.
                return false; // resting on "Digital Input" until its submenu opens
            }
            win::testing::ClickAt(win::testing::MenuItemCentre(s, 1, 2)); // "Digital In 3"
            return true;
        },
    });
    win::testing::ClickWindow(button);
    win::testing::RunPending();
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(UnitSource(MIXER_INPUT_A, 2), 18);
}

TEST(VolumePageText, SourceLabelsStayInTheirBuffer)
{
    const struct
    {
        win::BYTE code;
        const char* label;
    } cases[] = {{0, "A1"}, {15, "A16"}, {16, "D1"}, {31, "D16"}, {32, "V1"}, {63, "V32"}, {255, "V224"}};
    for (const auto& c : cases)
    {
        char label[8];
        CVolumePage::FormatSource(c.code, label, sizeof label);
        EXPECT_STREQ(label, c.label);
    }
    char tiny[3];
    // A three-byte buffer keeps two characters and the terminator, giving "V2".
    CVolumePage::FormatSource(255, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "V2");
}

// The pan page is kept with the resources though the program never shows it: it still builds,
// its sixteen panners from the class registered at start-up.
TEST_F(VolumePageTest, ThePanPageBuildsItsSixteenPanners)
{
    Start();
    m_host = std::make_unique<HostWindow>(480, 260);
    CChildDialog pans;
    ASSERT_TRUE(pans.Create(IDD_PAN_PAGE, m_host.get()));
    for (int s = 0; s < VOLUME_PAGE_STRIPS; ++s)
    {
        EXPECT_NE(win::GetDlgItem(pans.GetSafeHwnd(), static_cast<int>(IDC_PANNER_FIRST) + s), nullptr) << s;
    }
    // The panner dialog is destroyed here, while its host window still exists.
    pans.DestroyWindow();
}

} // namespace
} // namespace mixer_test
