#pragma once

// What the monitor-mixer page and VX-FW dialog tests share: a simulated world, the application
// object holding a register-protocol converter that found the world's converter on MIDI, and a
// visible top-level window at the screen origin to host pages.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "converter_link/OndineRemote.h"
#include "converter_link/RegisterMap.h"
#include "platform/framework/Wnd.h"
#include "platform/testing/ModalAnswerers.h"
#include "remote_app/OndineApp.h"
#include "sim/world/TestWorldWith.h"

namespace mixer_test
{

// A world like the default one: the converter (an "Ondine 16" with a VX-FW card)
// on MIDI, the FireWire driver when withDriver.
sim::WorldBuilder ConverterWorld(const sim::ConverterConfig& config, bool withDriver = true);
sim::ConverterConfig QuietOndine16();

// Holds a physical key down (as the asynchronous key state sees it) while it lives.
class HeldKeys
{
public:
    explicit HeldKeys(std::vector<int> keys);
    ~HeldKeys();
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    std::vector<int> m_keys;
};

class OndineTest : public ::testing::Test
{
protected:
    // The world, then the application object with a converter opened on it and connection 0.
    void StartOn(const sim::WorldBuilder& builder);
    void TearDown() override;

    // Polls the converter as the view's timer would, for ms of clock time.
    void ServiceFor(win::DWORD ms);

    sim::SimConverter& Converter() { return *m_world->World().Converter(0); }
    sim::FireWireDriver& FireWire() { return *m_world->World().FireWire(); }
    COndineRemote& Remote() { return *static_cast<COndineRemote*>(m_app->m_pOndineMixerIF); }

    // The converter's attenuation and source registers of a mixer cell, as the unit holds them.
    win::BYTE UnitAttenuation(win::BYTE input, win::BYTE output);
    win::BYTE UnitSource(win::BYTE input, win::BYTE output);
    void SetUnitAttenuation(win::BYTE input, win::BYTE output, win::BYTE value);
    void SetUnitSource(win::BYTE input, win::BYTE output, win::BYTE value);
    // Register writes the converter heard since the log was last cleared.
    std::vector<std::pair<win::WORD, win::BYTE>> UnitWrites();
    void ClearUnitLog();

    std::unique_ptr<sim::TestWorldWith> m_world;
    std::unique_ptr<win::testing::MessageBoxAnswerer> m_boxes;
    std::unique_ptr<COndineApp> m_app;
};

// A visible popup at the screen origin, the stand-in for the tab view that hosts pages.
class HostWindow : public CWnd
{
public:
    HostWindow(int width, int height);
    ~HostWindow() override;
};

// A window's text (also of windows that do not terminate what they copy).
std::string TextOf(win::HWND window);

} // namespace mixer_test
