/*
 * Shared fixture for the I/O page tests: StartOn builds a simulated world with one converter on a
 * MIDI pair, an app object whose converter interface is a recording subclass, and a visible host
 * window. ServiceFor stands in for the view's polling timers, and Pixel, TextOf and UnitWrites
 * read back what the page painted, what a window's text says and what the unit received. TearDown
 * takes things down host first and world last.
 */
#include "remote_app/tests/io_pages/IoPageTestSupport.h"

#include <cstring>

#include "converter_link/SysExProtocol.h"
#include "platform/time/Clock.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Painting.h"
#include "platform/ui/controls/CommCtrl.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Surface.h"
#include "sim/world/DefaultWorld.h"

// The meter window classes (MeterClasses.h cannot be included beside the converter interface).
win::BOOL RegisterMeterClasses(win::HINSTANCE instance);

namespace io_test
{

win::WORD CRecordingRemote::ResetOverload(win::WORD channel)
{
    // The channel is recorded first and the call is then forwarded, so the converter still
    // receives the reset.
    resets.push_back(channel);
    return COndineRemote::ResetOverload(channel);
}

win::WORD CRecordingRemote::GetPowerUpMode(win::BYTE* mode)
{
    return failPowerUp ? RESULT_FAILED : COndineRemote::GetPowerUpMode(mode);
}

win::WORD CRecordingRemote::GetSyncSource(win::BYTE* source)
{
    // A forced code takes precedence over the silent flag. The silent path returns success without
    // touching *source.
    if (forcedSyncSource >= 0)
    {
        *source = static_cast<win::BYTE>(forcedSyncSource);
        return RESULT_OK;
    }
    return silentSyncSource ? RESULT_OK : COndineRemote::GetSyncSource(source);
}

win::WORD CRecordingRemote::GetTrim(win::WORD group, win::BYTE* level)
{
    return silentTrim ? RESULT_OK : COndineRemote::GetTrim(group, level);
}

HeldKeys::HeldKeys(std::vector<int> keys) : m_keys(std::move(keys))
{
    // Each listed key is marked down in the asynchronous key state, and the destructor marks each
    // one up again.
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

HostWindow::HostWindow(int width, int height)
{
    // A visible popup at the screen origin, using a window class registered with no styles.
    CreateEx(0, AfxRegisterWndClass(0), "Page host", win::WS_POPUP | win::WS_VISIBLE, 0, 0, width, height,
             nullptr, 0);
}

HostWindow::~HostWindow()
{
    if (m_hWnd != nullptr)
    {
        DestroyWindow();
    }
}

sim::ConverterConfig QuietOndine16()
{
    sim::ConverterConfig config = sim::ConverterConfig::Ondine16();
    // The meters are held still, so meter pixels do not move between reads.
    config.metersMoving = false;
    return config;
}

sim::ConverterConfig QuietOndine8()
{
    sim::ConverterConfig config = sim::ConverterConfig::Ondine8();
    config.metersMoving = false;
    return config;
}

void IoPageTest::StartOn(const sim::ConverterConfig& config, bool failPowerUp)
{
    sim::WorldBuilder builder;
    builder.Converter(sim::DEFAULT_CONVERTER_NAME, config, sim::ConverterLink::Midi)
        .MidiPair(sim::DEFAULT_MIDI_IN_NAME, sim::DEFAULT_MIDI_OUT_NAME, sim::DEFAULT_CONVERTER_NAME);
    // A FireWire driver is added only when the configuration has a card that needs it.
    if (config.HasVxfw())
    {
        builder.FireWire();
    }
    m_world = std::make_unique<sim::TestWorldWith>(builder);
    ASSERT_TRUE(m_world->HasWorld());
    // The message box answerer is created before the app, so that any box raised during start-up
    // is answered.
    m_boxes = std::make_unique<win::testing::MessageBoxAnswerer>();
    COndineRemote::SetTransportFactory(nullptr);
    m_app = std::make_unique<COndineApp>();
    // As the main view's creation does before it makes the pages.
    win::InitCommonControls();
    RegisterMeterClasses(m_app->m_hInstance);
    // Start-up makes these; they are process-wide.
    if (StatusBrushRed == nullptr)
    {
        StatusBrushRed = win::CreateSolidBrush(win::RGB(255, 0, 0));
        StatusBrushYellow = win::CreateSolidBrush(win::RGB(255, 255, 0));
        StatusBrushGreen = win::CreateSolidBrush(win::RGB(0, 255, 0));
    }
    m_remote = new CRecordingRemote();
    m_remote->failPowerUp = failPowerUp;
    m_app->m_pOndineMixerIF = m_remote;
    // The connection must open and select connection 0 before polling, or the fixture stops here.
    ASSERT_EQ(m_remote->Open(), RESULT_OK);
    ASSERT_EQ(m_remote->SelectConnection(0), RESULT_OK);
    // A full poll round fills the register shadow from the unit.
    ServiceFor(3000);
    // Clearing the log after the start-up poll means UnitWrites reports only writes made by the
    // test.
    Converter().ClearLog();
    m_host = std::make_unique<HostWindow>(940, 520);
}

void IoPageTest::TearDown()
{
    // The host goes first, taking any page still parented to it along with it.
    m_host.reset();
    // The converter object and its ports go before the world.
    m_app.reset();
    m_boxes.reset();
    m_world.reset();
}

void IoPageTest::ServiceFor(win::DWORD ms)
{
    const win::DWORD start = win::GetTickCount();
    // The tick difference is unsigned, so the loop still ends correctly if the tick counter wraps
    // around.
    while (win::GetTickCount() - start < ms)
    {
        m_remote->Service();
        win::Sleep(1);
    }
}

win::COLORREF IoPageTest::Pixel(win::HWND child, int x, int y) const
{
    win::POINT p{x, y};
    // The child-relative point is mapped into host coordinates, because the painted surface
    // belongs to the host. For example, (2,2) in a child placed at (100,50) reads host pixel
    // (102,52).
    win::MapWindowPoints(child, m_host->GetSafeHwnd(), &p, 1);
    return win::gdi::ColorFromPixel(win::GetWindowSurface(m_host->GetSafeHwnd())->Get(p.x, p.y));
}

std::string IoPageTest::TextOf(win::HWND window)
{
    char text[128];
    std::memset(text, 0, sizeof text);
    // At most 127 characters are copied, so the zeroed buffer always ends with a terminator.
    // Longer text is truncated.
    win::SendMessage(window, win::WM_GETTEXT, sizeof text - 1, reinterpret_cast<win::LPARAM>(text));
    return text;
}

std::vector<std::pair<win::WORD, win::BYTE>> IoPageTest::UnitWrites() const
{
    std::vector<std::pair<win::WORD, win::BYTE>> writes;
    // The writes come back as (register, value) pairs in the order the unit received them.
    for (const SysExHeader& header : m_world->World().Converter(0)->ReceivedCommands(CMD_REGISTER_WRITE))
    {
        writes.emplace_back(header.reg, header.value);
    }
    return writes;
}

} // namespace io_test
