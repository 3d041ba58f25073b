/*
 * Shared fixture for the mixer tests: ConverterWorld describes a world with one converter on a
 * MIDI pair (optionally with a FireWire driver), and StartOn builds it, creates the app with a
 * plain converter object, polls once and clears the unit's log. The Unit helpers map an
 * input/output pair to its mixer registers and read or write them directly on the simulated unit,
 * while UnitWrites lists the register writes the unit received since the last ClearUnitLog.
 */
#include "remote_app/tests/mixer/MixerTestSupport.h"

#include <cstring>

#include "converter_link/SysExProtocol.h"
#include "platform/time/Clock.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/controls/CommCtrl.h"
#include "remote_app/FaderClasses.h"
#include "sim/world/DefaultWorld.h"

namespace mixer_test
{

sim::ConverterConfig QuietOndine16()
{
    sim::ConverterConfig config = sim::ConverterConfig::Ondine16();
    // The meters are held still, so readings do not move during a test.
    config.metersMoving = false;
    return config;
}

sim::WorldBuilder ConverterWorld(const sim::ConverterConfig& config, bool withDriver)
{
    sim::WorldBuilder builder;
    builder.Converter(sim::DEFAULT_CONVERTER_NAME, config, sim::ConverterLink::Midi)
        .MidiPair(sim::DEFAULT_MIDI_IN_NAME, sim::DEFAULT_MIDI_OUT_NAME, sim::DEFAULT_CONVERTER_NAME);
    // Only worlds built with the driver get a FireWire bus.
    if (withDriver)
    {
        builder.FireWire();
    }
    return builder;
}

HeldKeys::HeldKeys(std::vector<int> keys) : m_keys(std::move(keys))
{
    for (int key : m_keys)
    {
        win::SetAsyncKeyDown(key, true);
    }
}

HeldKeys::~HeldKeys()
{
    for (int key : m_keys)
    {
        win::SetAsyncKeyDown(key, false);
    }
}

void OndineTest::StartOn(const sim::WorldBuilder& builder)
{
    m_world = std::make_unique<sim::TestWorldWith>(builder);
    ASSERT_TRUE(m_world->HasWorld());
    m_boxes = std::make_unique<win::testing::MessageBoxAnswerer>();
    COndineRemote::SetTransportFactory(nullptr);
    m_app = std::make_unique<COndineApp>();
    // As start-up and the first tab view do.
    RegisterFaderClasses(m_app->m_hInstance);
    win::InitCommonControls();
    auto* remote = new COndineRemote();
    m_app->m_pOndineMixerIF = remote;
    ASSERT_EQ(remote->Open(), RESULT_OK);
    ASSERT_EQ(remote->SelectConnection(0), RESULT_OK);
    // A full poll round fills the register shadow from the unit.
    ServiceFor(3000);
    // The log is cleared after the first poll, so UnitWrites counts only what a test sends.
    ClearUnitLog();
}

void OndineTest::TearDown()
{
    // The converter object and its ports go before the world.
    m_app.reset();
    m_boxes.reset();
    m_world.reset();
}

void OndineTest::ServiceFor(win::DWORD ms)
{
    const win::DWORD start = win::GetTickCount();
    while (win::GetTickCount() - start < ms)
    {
        // The app's converter interface is polled directly, about once per millisecond, for the
        // given span of clock time.
        m_app->m_pOndineMixerIF->Service();
        win::Sleep(1);
    }
}

namespace
{
MixerRegisters RegistersOf(win::BYTE input, win::BYTE output)
{
    MixerRegisters regs{};
    // A pair with no mixer registers fails the test and returns the zero-initialized set.
    EXPECT_TRUE(MixerRegistersOf(input, output, regs)) << int(input) << "/" << int(output);
    return regs;
}
} // namespace

win::BYTE OndineTest::UnitAttenuation(win::BYTE input, win::BYTE output)
{
    // These four helpers read and write the unit's own registers, bypassing the app's shadow copy.
    return Converter().Register(RegistersOf(input, output).attenuation);
}

win::BYTE OndineTest::UnitSource(win::BYTE input, win::BYTE output)
{
    return Converter().Register(RegistersOf(input, output).source);
}

void OndineTest::SetUnitAttenuation(win::BYTE input, win::BYTE output, win::BYTE value)
{
    Converter().SetRegister(RegistersOf(input, output).attenuation, value);
}

void OndineTest::SetUnitSource(win::BYTE input, win::BYTE output, win::BYTE value)
{
    Converter().SetRegister(RegistersOf(input, output).source, value);
}

std::vector<std::pair<win::WORD, win::BYTE>> OndineTest::UnitWrites()
{
    std::vector<std::pair<win::WORD, win::BYTE>> writes;
    // Only register-write commands are collected, as (register, value) pairs in received order.
    for (const SysExHeader& header : Converter().ReceivedCommands(CMD_REGISTER_WRITE))
    {
        writes.emplace_back(header.reg, header.value);
    }
    return writes;
}

void OndineTest::ClearUnitLog()
{
    Converter().ClearLog();
}

HostWindow::HostWindow(int width, int height)
{
    CreateEx(0, AfxRegisterWndClass(0), "Mixer host", win::WS_POPUP | win::WS_VISIBLE, 0, 0, width, height,
             nullptr, 0);
}

HostWindow::~HostWindow()
{
    if (m_hWnd != nullptr)
    {
        DestroyWindow();
    }
}

std::string TextOf(win::HWND window)
{
    char text[128];
    std::memset(text, 0, sizeof text);
    // The text is capped at 127 characters, so the zeroed buffer keeps its terminator.
    win::SendMessage(window, win::WM_GETTEXT, sizeof text - 1, reinterpret_cast<win::LPARAM>(text));
    return text;
}

} // namespace mixer_test
