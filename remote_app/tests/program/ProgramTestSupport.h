#pragma once

// Ondine started as its main() starts it, on a simulated world of the test's choosing: the
// application object's start-up, then the program's message loop run on the virtual clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/testing/MessageLoop.h"
#include "platform/testing/ModalAnswerers.h"
#include "remote_app/MainFrm.h"
#include "remote_app/OndineApp.h"
#include "remote_app/OndineView.h"
#include "remote_app/res/ProgramIds.h"
#include "sim/world/TestWorldWith.h"

namespace program_test
{

inline constexpr char ONDINE_TITLE[] = "Tern Ondine Remote Control";

// The default world without meters moving, so runs stay short.
sim::WorldBuilder DefaultWorld();
// One MIDI converter of that configuration, with the FireWire driver when it has the card.
sim::WorldBuilder MidiWorld(const sim::ConverterConfig& config);

class OndineProgramTest : public ::testing::Test
{
protected:
    void TearDown() override;

    void MakeWorld(const sim::WorldBuilder& builder);
    // InitInstance's answer.
    bool Start();
    // The main window's frame once started; null otherwise.
    CMainFrame* Frame() const;
    COndineView* View() const;
    COndineMixerInterface* Converter() const { return m_app ? m_app->m_pOndineMixerIF : nullptr; }
    sim::World& World() { return m_world->World(); }
    // Runs the program's loop for ms of clock time.
    void Run(win::DWORD ms);
    std::string StatusPane() const;
    // The text of the menu bar's popup at position, "" when there is none.
    std::string MenuBarText(int position) const;
    // Opens the "&Mixer" popup as the menu bar does and returns its item texts in order
    // ("-" for a separator).
    std::vector<std::string> MixerMenuItems();
    win::UINT MenuItemState(win::UINT command) const;
    // Window rectangle of the main window.
    win::RECT WindowRect() const;

    std::unique_ptr<sim::TestWorldWith> m_world;
    std::unique_ptr<win::testing::MessageBoxAnswerer> m_boxes =
        std::make_unique<win::testing::MessageBoxAnswerer>();
    std::unique_ptr<win::testing::DialogAnswerer> m_dialogs =
        std::make_unique<win::testing::DialogAnswerer>();
    std::unique_ptr<COndineApp> m_app;
};

} // namespace program_test
