/*
 * Builds the simulated worlds the program tests run on, and drives a real application object over
 * them. MakeWorld must come before Start, because Start runs the application's start-up against
 * whatever world and dialog answers are then in place. TearDown takes everything down in the
 * reverse order. The remaining helpers read the running program through its main window; those
 * that check for a missing frame return empty text or null.
 */
#include "remote_app/tests/program/ProgramTestSupport.h"

#include "converter_link/MidiPortsDialog.h"
#include "converter_link/OndineRemote.h"
#include "platform/framework/CMenu.h"
#include "platform/testing/MessageLoop.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Menu.h"
#include "sim/world/DefaultWorld.h"

namespace program_test
{

sim::WorldBuilder DefaultWorld()
{
    sim::ConverterConfig config = sim::ConverterConfig::Ondine16();
    config.metersMoving = false;
    return MidiWorld(config);
}

sim::WorldBuilder MidiWorld(const sim::ConverterConfig& config)
{
    sim::WorldBuilder builder;
    builder.Converter(sim::DEFAULT_CONVERTER_NAME, config, sim::ConverterLink::Midi)
        .MidiPair(sim::DEFAULT_MIDI_IN_NAME, sim::DEFAULT_MIDI_OUT_NAME, sim::DEFAULT_CONVERTER_NAME);
    // The FireWire driver is added only for a configuration that has the VX-FW card, so a world
    // without the card has MIDI alone.
    if (config.HasVxfw())
    {
        builder.FireWire();
    }
    return builder;
}

void OndineProgramTest::MakeWorld(const sim::WorldBuilder& builder)
{
    m_world = std::make_unique<sim::TestWorldWith>(builder);
    ASSERT_TRUE(m_world->HasWorld());
    COndineRemote::SetTransportFactory(nullptr);
    // Nobody picks ports in the MIDI port dialog of a world without an answering converter.
    m_dialogs->OnTemplate(IDD_MIDI_PORTS,
                          [](win::HWND dialog) { win::testing::PressDialogButton(dialog, win::IDCANCEL); });
}

bool OndineProgramTest::Start()
{
    m_app = std::make_unique<COndineApp>();
    // A writable array, since argv holds non-const char pointers; argc is 1, the program name
    // only.
    char name[] = "Ondine";
    char* argv[] = {name, nullptr};
    if (!AfxWinInit(m_app.get(), 1, argv))
    {
        return false;
    }
    // False either when framework set-up fails or when InitInstance answers FALSE, so a test
    // cannot tell which of the two happened.
    return m_app->InitInstance() != win::FALSE;
}

void OndineProgramTest::TearDown()
{
    // The main window is destroyed first, and RunPending then handles the messages that
    // destruction leaves, while the application object still exists.
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr)
    {
        main->DestroyWindow();
    }
    win::testing::RunPending();
    // The converter object and its ports go before the world.
    m_app.reset();
    // The answerers go after the application, so any box it raises while being destroyed is still
    // answered; the world goes last of all.
    m_dialogs.reset();
    m_boxes.reset();
    m_world.reset();
}

CMainFrame* OndineProgramTest::Frame() const
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

COndineView* OndineProgramTest::View() const
{
    CMainFrame* frame = Frame();
    return frame != nullptr ? frame->m_pView : nullptr;
}

void OndineProgramTest::Run(win::DWORD ms)
{
    win::testing::RunFor(ms);
}

std::string OndineProgramTest::StatusPane() const
{
    CMainFrame* frame = Frame();
    return frame != nullptr ? frame->GetStatusText().Str() : std::string();
}

std::string OndineProgramTest::MenuBarText(int position) const
{
    char text[64] = {};
    const win::HMENU bar = Frame() != nullptr ? Frame()->GetMenu() : nullptr;
    // A position at or past the item count, or no menu bar at all, gives "".
    if (bar == nullptr || position >= win::GetMenuItemCount(bar))
    {
        return "";
    }
    win::GetMenuString(bar, static_cast<win::UINT>(position), text, sizeof(text), win::MF_BYPOSITION);
    return text;
}

std::vector<std::string> OndineProgramTest::MixerMenuItems()
{
    std::vector<std::string> items;
    const win::HMENU bar = Frame()->GetMenu();
    const win::HMENU mixer = win::GetSubMenu(bar, 0);
    // The frame gets the same message a real menu open sends, so it rebuilds the popup before the
    // items are read; calling this twice must therefore not grow the list.
    Frame()->SendMessage(win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(mixer), 0);
    for (int k = 0; k < win::GetMenuItemCount(mixer); ++k)
    {
        // Items with command ID 0 are taken to be separators.
        if (win::GetMenuItemID(mixer, k) == 0)
        {
            items.emplace_back("-");
            continue;
        }
        char text[256] = {};
        win::GetMenuString(mixer, static_cast<win::UINT>(k), text, sizeof(text), win::MF_BYPOSITION);
        items.emplace_back(text);
    }
    return items;
}

win::UINT OndineProgramTest::MenuItemState(win::UINT command) const
{
    return win::GetMenuState(Frame()->GetMenu(), command, win::MF_BYCOMMAND);
}

win::RECT OndineProgramTest::WindowRect() const
{
    win::RECT rect{};
    win::GetWindowRect(Frame()->GetSafeHwnd(), &rect);
    return rect;
}

} // namespace program_test
