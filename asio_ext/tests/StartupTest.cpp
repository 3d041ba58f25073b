// The exports and start-up: the per-host policy, closing Ondine, opening the converter or the
// card alone, the monitor-mixer preset, and what one load of the library allows.

#include <dlfcn.h>

#include <string>

#include "asio_ext/tests/AsioExtTestSupport.h"
#include "platform/shell/ProcessImage.h"
#include "platform/midi/Midi.h"
#include "platform/midi/SimMidiPorts.h"
#include "platform/registry/Registry.h"
#include "platform/testing/MessageLoop.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"

namespace asio_test
{
namespace
{

TEST_F(ExtensionTest, ExportsOnlyTheSevenEntriesAndAnswersTheVersionAlways)
{
    // Start without Init: GetInterfaceVersion must answer the same before and after Init.
    Start("/opt/hosts/Cubase4.exe");
    EXPECT_EQ(m_ext->GetInterfaceVersion(), 0x0001000C);
    // No class or helper of the library is reachable from outside.
    void* handle = ::dlopen(VXFW_RAVADAR_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(::dlsym(handle, "g_RavaDar"), nullptr);
    EXPECT_EQ(::dlsym(handle, "_ZN8CRavaDar4InitEv"), nullptr);
    EXPECT_EQ(::dlsym(handle, "_Z11GainToStepsj"), nullptr);
    ::dlclose(handle);
    // Before Init there is no converter, so monitoring is not present; Init accepts a null info
    // pointer.
    EXPECT_EQ(m_ext->CanInputMonitor(), ASE_NotPresent);
    EXPECT_EQ(m_ext->Init(nullptr), 0);
    EXPECT_EQ(m_ext->GetInterfaceVersion(), 0x0001000C);
    EXPECT_EQ(m_ext->CanInputMonitor(), ASE_SUCCESS);
}

struct PolicyCase
{
    const char* hostPath;
    // With null the registry is left without a value, so only the built-in host list decides.
    const char* registryHost; // null: no value stored
    win::DWORD type;
    win::DWORD value;
    bool honoured;
};

TEST_F(ExtensionTest, PolicyFollowsTheHostNameAndItsRegistryValue)
{
    const std::string longFolder = "/" + std::string(300, 'd') + "/";
    // The host name is matched without folder, extension or case: CUBASE4.EXE, a backslash path
    // and an extensionless name are all recognised, while Cubase4x is not. A stored value of 0
    // honours and 1 ignores, and only its lowest byte counts, so 256 and 0x0200 honour.
    const PolicyCase cases[] = {
        {"/opt/Steinberg/CUBASE4.EXE", nullptr, 0, 0, true},
        {"C:\\Program Files\\Nuendo3.exe", nullptr, 0, 0, true},
        {"/usr/bin/sam9_e", nullptr, 0, 0, true},
        {"/usr/bin/Reaper", nullptr, 0, 0, false},
        {"/usr/bin/Cubase4x.exe", nullptr, 0, 0, false},
        {"/usr/bin/Reaper.exe", "Reaper", win::REG_DWORD, 0, true},
        {"/usr/bin/Nuendo3.exe", "Nuendo3", win::REG_DWORD, 1, false},
        // Only the lowest byte counts.
        {"/usr/bin/Nuendo3.exe", "Nuendo3", win::REG_DWORD, 256, true},
        {"/usr/bin/Reaper", "Reaper", win::REG_DWORD, 0x0200, true},
        // Four bytes that are not a REG_DWORD leave the built-in choice standing.
        {"/usr/bin/Nuendo3.exe", "Nuendo3", win::REG_BINARY, 1, true},
        {"/usr/bin/Reaper", "Reaper", win::REG_SZ, 0x30, false},
    };
    for (const PolicyCase& c : cases)
    {
        SCOPED_TRACE(c.hostPath);
        // Each case builds a new world before writing the registry value and loading, so nothing
        // carries over from the previous case's load.
        m_world = std::make_unique<sim::TestWorldWith>(sim::DefaultWorldBuilder());
        if (c.registryHost != nullptr)
        {
            win::HKEY key = nullptr;
            ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, (std::string(HOST_KEY_PREFIX) + c.registryHost).c_str(),
                                          0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_SET_VALUE, nullptr, &key,
                                          nullptr),
                      win::ERROR_SUCCESS);
            // Four bytes are written whatever the type, so the REG_BINARY and REG_SZ cases have a
            // DWORD's length but the wrong type and leave the built-in choice standing.
            win::RegSetValueEx(key, "IgnoreDirectMonitor", 0, c.type, reinterpret_cast<const win::BYTE*>(&c.value),
                               4);
            win::RegCloseKey(key);
        }
        win::SetProcessImagePath(c.hostPath);
        m_ext = std::make_unique<LoadedExtension>();
        m_ext->Init(nullptr);
        EXPECT_EQ(m_ext->CanInputMonitor(), c.honoured ? ASE_SUCCESS : ASE_NotPresent);
        // Honoured: the converter is opened on MIDI; ignored: only the card, and no frame goes out.
        EXPECT_EQ(Converter().Log().empty(), !c.honoured);
        if (!c.honoured)
        {
            EXPECT_TRUE(HasTrace("m_pVXFW->Open\n"));
        }
        TearDown();
    }
    // A path far longer than the name's own buffer is read whole before the name is taken.
    StartAndInit(longFolder + "Cubase4.exe");
    EXPECT_EQ(m_ext->CanInputMonitor(), ASE_SUCCESS);
}

TEST_F(ExtensionTest, InitActsOncePerLoad)
{
    StartAndInit("/usr/bin/Cubase4");
    ASSERT_EQ(m_ext->CanInputMonitor(), ASE_SUCCESS);
    // Init on an honouring host opens MIDI output 0 to the converter; Exit closes it.
    EXPECT_TRUE(win::SimMidiPorts::Instance().IsOutputOpen(0));

    m_ext->Exit();
    EXPECT_FALSE(win::SimMidiPorts::Instance().IsOutputOpen(0));
    // No converter object is left, so direct monitoring is not present.
    EXPECT_EQ(m_ext->CanInputMonitor(), ASE_NotPresent);
    ClearWrites();
    // A second Init in the same load returns 0 but opens nothing: no converter, no frames and no
    // panel.
    EXPECT_EQ(m_ext->Init(nullptr), 0);
    EXPECT_EQ(m_ext->CanInputMonitor(), ASE_NotPresent);
    EXPECT_TRUE(Converter().Log().empty());
    EXPECT_EQ(m_ext->ControlPanel(), ASE_InvalidMode);

    // A new load starts afresh.
    m_ext.reset();
    m_ext = std::make_unique<LoadedExtension>();
    EXPECT_EQ(m_ext->Init(nullptr), 0);
    EXPECT_EQ(m_ext->CanInputMonitor(), ASE_SUCCESS);
}

TEST_F(ExtensionTest, WithoutAConverterOnMidiTheCardIsOpenedAlone)
{
    sim::WorldBuilder builder;
    // The converter is not linked on MIDI and the only ports are named "Other", so the converter
    // probe fails and the card is opened on its own.
    builder.Converter("Ondine", sim::ConverterConfig::Ondine16(), sim::ConverterLink::None)
        .MidiPair("Other In", "Other Out")
        .FireWire(sim::FireWireOptions{});
    StartAndInit("/usr/bin/Cubase4", builder);
    EXPECT_TRUE(HasTrace("Unable to Open OndineMixerIF!\n"));
    EXPECT_TRUE(HasTrace("m_pVXFW->Open\n"));
    EXPECT_FALSE(HasTrace("m_pVXFW->Open FAILED!\n"));
    EXPECT_EQ(m_ext->CanInputMonitor(), ASE_NotPresent);
    // The card got its name, as KIV_CPL will show it.
    EXPECT_GT(FireWire().RequestCount(IOCTL_KIV_SET_DEVICE_PROPERTIES), 0u);
}

TEST_F(ExtensionTest, NothingOpensWhenTheCardIsMissingToo)
{
    sim::WorldBuilder builder;
    // With no FireWire driver either, the card fails to open as well, and the panel has no driver
    // to show.
    builder.Converter("Ondine", sim::ConverterConfig::Ondine16(), sim::ConverterLink::None);
    StartAndInit("/usr/bin/Reaper", builder);
    EXPECT_TRUE(HasTrace("m_pVXFW->Open FAILED!\n"));
    EXPECT_EQ(m_ext->ControlPanel(), ASE_InvalidMode);
    EXPECT_TRUE(HasTrace("CRavaDar::ControlPanel: m_pKivDriver is NULL!\n"));
}

TEST_F(ExtensionTest, PresetRoutesEveryOutputAndMutesTheExtendedRows)
{
    Start("/usr/bin/Cubase4");
    MixerRegisters out0{};
    MixerRegisters out1{};
    ASSERT_TRUE(MixerRegistersOf(MIXER_INPUT_A, 0, out0));
    ASSERT_TRUE(MixerRegistersOf(MIXER_INPUT_A, 1, out1));
    // Non-default sources are set before Init, so the checks below show what the preset writes
    // over, output 0 losing its analog source, and what it keeps.
    Converter().SetRegister(out0.source, MIXER_SOURCE_ANALOG_IN + 4);
    Converter().SetRegister(out1.source, MIXER_SOURCE_DIGITAL_IN + 2);
    m_ext->Init(nullptr);

    EXPECT_EQ(Source(MIXER_INPUT_A, 0), MIXER_SOURCE_DIGITAL_IN + 0);
    EXPECT_EQ(Source(MIXER_INPUT_A, 1), MIXER_SOURCE_DIGITAL_IN + 2);
    for (win::BYTE o = 0; o < 16; ++o)
    {
        SCOPED_TRACE(o);
        // Row B feeds each of the 16 outputs from its own slot source at attenuation 0.
        EXPECT_EQ(Source(MIXER_INPUT_B, o), MIXER_SOURCE_VSLOT_IN + o);
        EXPECT_EQ(Attenuation(MIXER_INPUT_B, o), 0);
    }
    // Rows 2 to 17 on outputs 0 to 3 start muted, so no direct monitoring is heard until a request
    // switches a cell on.
    for (win::BYTE row = 2; row < 18; ++row)
    {
        for (win::BYTE o = 0; o < 4; ++o)
        {
            EXPECT_EQ(Attenuation(row, o), MIXER_VOLUME_MUTE) << int(row) << "/" << int(o);
        }
    }
}

// Ondine's main window, as the remote-control program makes it: created by the "Ondine" module,
// holding the converter's MIDI ports until it has shut down, a little after WM_CLOSE.
struct FakeOndine
{
    static constexpr win::UINT_PTR SHUTDOWN_TIMER = 9;
    static inline int s_closes = 0;
    static inline win::HMIDIOUT s_out = nullptr;
    static inline win::HMIDIIN s_in = nullptr;

    // WM_CLOSE does not destroy the window: it starts a 200 ms timer, and only when that fires are
    // the MIDI ports closed and the window destroyed, so a closer must wait for the ports rather
    // than take them at once.
    static win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
    {
        if (message == win::WM_CLOSE)
        {
            ++s_closes;
            win::SetTimer(hwnd, SHUTDOWN_TIMER, 200, nullptr);
            return 0;
        }
        if (message == win::WM_TIMER && wParam == SHUTDOWN_TIMER)
        {
            win::KillTimer(hwnd, SHUTDOWN_TIMER);
            win::midiOutClose(s_out);
            win::midiInClose(s_in);
            win::DestroyWindow(hwnd);
            return 0;
        }
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }

    static win::HWND Create(const char* module, const char* title)
    {
        win::WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        // The instance comes from a registered resource module, so WindowBelongsToProgram, looking
        // at a window of this process, finds the given module name.
        wc.hInstance = win::RegisterResourceModule(module);
        wc.lpszClassName = "FakeOndineFrame";
        win::RegisterClass(&wc);
        return win::CreateWindowEx(0, "FakeOndineFrame", title, win::WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                   nullptr, wc.hInstance, nullptr);
    }
};

TEST_F(ExtensionTest, StartUpClosesOnlyOndineAndWaitsForItsPorts)
{
    Start("/usr/bin/Cubase4");
    FakeOndine::s_closes = 0;
    // Both titles share the remote-control prefix; only the window created by the "Ondine" module
    // may be closed.
    win::HWND ondine = FakeOndine::Create("Ondine", "Tern Ondine Remote Control - Ondine 16");
    win::HWND lookalike = FakeOndine::Create("Notes", "Tern Ondine Remote Control notes.txt");
    ASSERT_NE(ondine, nullptr);
    // The fake holds MIDI output and input 0, the converter's ports, until its shutdown timer
    // fires.
    ASSERT_EQ(win::midiOutOpen(&FakeOndine::s_out, 0, 0, 0, win::CALLBACK_NULL), win::MMSYSERR_NOERROR);
    ASSERT_EQ(win::midiInOpen(&FakeOndine::s_in, 0, 0, 0, win::CALLBACK_NULL), win::MMSYSERR_NOERROR);

    m_ext->Init(nullptr);
    // Exactly one WM_CLOSE went out and the window is gone once Init returns, so Init waited
    // through the 200 ms shutdown.
    EXPECT_EQ(FakeOndine::s_closes, 1);
    EXPECT_FALSE(win::IsWindow(ondine));
    EXPECT_TRUE(win::IsWindow(lookalike));
    // The probe ran once Ondine had let go of the ports, and found the converter.
    EXPECT_FALSE(HasTrace("Unable to Open OndineMixerIF!\n"));
    EXPECT_EQ(m_ext->CanInputMonitor(), ASE_SUCCESS);
    win::DestroyWindow(lookalike);
}

TEST_F(ExtensionTest, IgnoringHostLeavesOndineAlone)
{
    Start("/usr/bin/Reaper");
    FakeOndine::s_closes = 0;
    win::HWND ondine = FakeOndine::Create("Ondine", "Tern Ondine Remote Control");
    m_ext->Init(nullptr);
    // An ignoring host does not touch Ondine at all.
    EXPECT_EQ(FakeOndine::s_closes, 0);
    EXPECT_TRUE(win::IsWindow(ondine));
    win::DestroyWindow(ondine);
}

TEST_F(ExtensionTest, ChannelTablesAreCopiesAndNullArraysAreEmpty)
{
    StartAndInit("/usr/bin/Cubase4");
    // Null arrays count as empty even with a nonzero count, and SetChannelInfo still returns 0.
    EXPECT_EQ(m_ext->SetChannelInfo(0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(m_ext->SetChannelInfo(4, nullptr, 4, nullptr), 0);
    ClearWrites();
    // With no channels the request is refused; the first switch-on still makes the one-time
    // routing change, and nothing else.
    m_ext->SetInputMonitor(0, 0, AE_GAIN_UNITY, 1, AE_PAN_CENTRE);
    // Refused: only the one-time routing change went out.
    for (const SysExHeader& w : Writes())
    {
        EXPECT_EQ(w.reg, REG_ROUTING);
    }

    auto inputs = Channels({2});
    auto outputs = Channels({0, 1});
    EXPECT_EQ(m_ext->SetChannelInfo(1, inputs.data(), 2, outputs.data()), 0);
    // The driver's arrays need not outlive the call.
    inputs = Channels({9});
    outputs = Channels({2, 3});
    // Input 0 is hardware 2, row 4; output 1 names the pair that starts at even record 0, hardware
    // 0 and 1, so both cells open at unity. Row 11 on output 2, which the replaced arrays would
    // have named, stays muted.
    m_ext->SetInputMonitor(0, 1, AE_GAIN_UNITY, 1, AE_PAN_CENTRE);
    EXPECT_EQ(Attenuation(4, 0), 0);
    EXPECT_EQ(Attenuation(4, 1), 0);
    EXPECT_EQ(Attenuation(11, 2), MIXER_VOLUME_MUTE);
}

} // namespace
} // namespace asio_test
