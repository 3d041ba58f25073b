#include "asio_ext/RavaDar.h"

#include <cstring>
#include <vector>

#include "platform/shell/ModuleFileName.h"
#include "platform/shell/ProcessImage.h"
#include "asio_ext/RavaDarSupport.h"
#include "converter_link/DebugTrace.h"
#include "converter_link/OndineRemote.h"
#include "converter_link/PageAllocator.h"
#include "converter_link/VXFWAVC.h"
#include "platform/base/StringBounded.h"
#include "platform/midi/Midi.h"
#include "platform/sync/Thread.h"
#include "platform/time/Clock.h"
#include "platform/ui/Message.h"
#include "platform/ui/Window.h"

namespace
{

// Hosts that honour direct monitoring unless their registry value says otherwise.
const char* const BUILT_IN_HOSTS[] = {"Nuendo2", "Nuendo3", "Cubasesx2", "Cubasesx3", "Cubase4", "Sam8_E", "Sam9_E"};

// The longest executable path read before the base name is taken.
constexpr win::DWORD MAX_HOST_PATH = 32768;

// Dispatches what the calling thread has waiting, then lets a little time pass.
void PumpAndPause()
{
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE | win::PM_NOYIELD))
    {
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    win::Sleep(10);
}

struct MidiPortSet
{
    std::vector<win::UINT> inputs;
    std::vector<win::UINT> outputs;
};

bool InputPortFree(win::UINT id)
{
    win::HMIDIIN handle = nullptr;
    if (win::midiInOpen(&handle, id, 0, 0, win::CALLBACK_NULL) != win::MMSYSERR_NOERROR)
    {
        return false;
    }
    win::midiInClose(handle);
    return true;
}

bool OutputPortFree(win::UINT id)
{
    win::HMIDIOUT handle = nullptr;
    if (win::midiOutOpen(&handle, id, 0, 0, win::CALLBACK_NULL) != win::MMSYSERR_NOERROR)
    {
        return false;
    }
    win::midiOutClose(handle);
    return true;
}

// The ports some program holds open now.
MidiPortSet BusyMidiPorts()
{
    MidiPortSet busy;
    for (win::UINT id = 0; id < win::midiInGetNumDevs(); ++id)
    {
        if (!InputPortFree(id))
        {
            busy.inputs.push_back(id);
        }
    }
    for (win::UINT id = 0; id < win::midiOutGetNumDevs(); ++id)
    {
        if (!OutputPortFree(id))
        {
            busy.outputs.push_back(id);
        }
    }
    return busy;
}

bool AllFree(const MidiPortSet& ports)
{
    for (win::UINT id : ports.inputs)
    {
        if (!InputPortFree(id))
        {
            return false;
        }
    }
    for (win::UINT id : ports.outputs)
    {
        if (!OutputPortFree(id))
        {
            return false;
        }
    }
    return true;
}

// Asks the window to close and waits, for a bounded time, until it has. A window of the calling
// thread handles the message at once; one of another thread or process gets it posted, so a
// program that never answers cannot hold the host's start-up forever.
void CloseWindowBounded(win::HWND hwnd)
{
    if (win::GetWindowThreadProcessId(hwnd, nullptr) == win::GetCurrentThreadId())
    {
        win::SendMessage(hwnd, win::WM_CLOSE, 0, 0);
        return;
    }
    if (!win::PostMessage(hwnd, win::WM_CLOSE, 0, 0))
    {
        return;
    }
    const win::DWORD start = win::GetTickCount();
    while (win::IsWindow(hwnd) && win::GetTickCount() - start < ONDINE_CLOSE_TIMEOUT_MS)
    {
        PumpAndPause();
    }
}

} // namespace

CRavaDar::~CRavaDar()
{
    ClearChannelInfo();
    Close();
}

void CRavaDar::Init()
{
    Close();
    ReadHostName();

    char keyPath[RAVADAR_KEY_PATH_SIZE];
    win::FormatBounded(keyPath, sizeof keyPath, "%s\\%s", RAVADAR_ASIO_KEY, m_szHostName);

    m_bIgnoreDirectMonitor = 1;
    for (const char* host : BUILT_IN_HOSTS)
    {
        if (SameNameNoCase(m_szHostName, host))
        {
            m_bIgnoreDirectMonitor = 0;
        }
    }
    win::DWORD value = 0;
    if (ReadRegistryDword(keyPath, RAVADAR_IGNORE_VALUE, &value))
    {
        m_bIgnoreDirectMonitor = static_cast<win::BYTE>(value & 0xFF);
    }

    if (m_bIgnoreDirectMonitor == 0)
    {
        CloseOndine();
        OpenConverter();
        if (m_pOndineMixerIF != nullptr)
        {
            PresetMonitorMixer();
            return;
        }
    }
    OpenCardAlone();
}

void CRavaDar::ReadHostName()
{
    // The whole path first: a base name taken from a path cut short would be the wrong host.
    std::vector<char> path(256);
    for (;;)
    {
        win::DWORD n = win::GetModuleFileNameA(nullptr, path.data(), static_cast<win::DWORD>(path.size()));
        if (n < path.size() || path.size() >= MAX_HOST_PATH)
        {
            if (n == 0)
            {
                path[0] = '\0';
            }
            break;
        }
        path.resize(path.size() * 2);
    }
    TakeBaseName(path.data(), m_szHostName, sizeof m_szHostName);
}

void CRavaDar::CloseOndine()
{
    // Only Ondine's own windows are closed: another program's window may carry the same title.
    std::vector<win::HWND> seen;
    MidiPortSet held;
    bool closedAny = false;
    win::HWND after = nullptr;
    for (int guard = 0; guard < 1024; ++guard)
    {
        win::HWND hwnd = FindWindowByTitlePrefix(ONDINE_TITLE_PREFIX, after);
        if (hwnd == nullptr)
        {
            break;
        }
        after = hwnd;
        bool known = false;
        for (win::HWND s : seen)
        {
            known = known || s == hwnd;
        }
        if (known)
        {
            continue;
        }
        seen.push_back(hwnd);
        if (!WindowBelongsToProgram(hwnd, ONDINE_PROGRAM_NAME))
        {
            continue;
        }
        if (!closedAny)
        {
            // What Ondine holds now is what the probe must wait for.
            held = BusyMidiPorts();
            closedAny = true;
        }
        CloseWindowBounded(hwnd);
        if (!win::IsWindow(hwnd))
        {
            // Gone from the Z order: scan again from the top, passing the windows already seen.
            after = nullptr;
        }
    }
    if (!closedAny)
    {
        return;
    }
    // Ondine lets go of its MIDI ports as it shuts down; a probe before that would find them
    // taken and no converter behind them.
    const win::DWORD start = win::GetTickCount();
    while (!AllFree(held) && win::GetTickCount() - start < ONDINE_PORT_RELEASE_TIMEOUT_MS)
    {
        PumpAndPause();
    }
}

void CRavaDar::OpenConverter()
{
    COndineRemote* remote = new COndineRemote;
    win::WORD count = 0;
    if (remote != nullptr && remote->Open() == RESULT_OK)
    {
        remote->GetNumConnections(&count);
    }
    if (remote == nullptr || count == 0)
    {
        delete remote;
        DebugTrace("Unable to Open OndineMixerIF!\n");
        return;
    }
    m_pOndineMixerIF = remote;
    m_pOndineMixerIF->SelectConnection(0);
}

void CRavaDar::PresetMonitorMixer()
{
    // Every analog and AES output plays its own digital input on source A (unless the user put
    // it elsewhere than an analog or VSlot input) and its VSlot channel on source B at full
    // level; the extended rows stay muted until the host asks for direct monitoring.
    for (win::BYTE o = 0; o < 16; ++o)
    {
        win::BYTE source = MIXER_SOURCE_MASK + 1;
        m_pOndineMixerIF->GetSource(MIXER_INPUT_A, o, &source);
        if (source <= 15 || (source >= 32 && source <= 47))
        {
            m_pOndineMixerIF->SetSource(MIXER_INPUT_A, o, static_cast<win::BYTE>(MIXER_SOURCE_DIGITAL_IN + o));
        }
        m_pOndineMixerIF->SetSource(MIXER_INPUT_B, o, static_cast<win::BYTE>(MIXER_SOURCE_VSLOT_IN + o));
        m_pOndineMixerIF->SetVolume(MIXER_INPUT_B, o, 0, 0);
        m_pOndineMixerIF->SetMute(MIXER_INPUT_B, o, 0);
    }
    for (win::BYTE row = MIXER_INPUT_EXT; row < MIXER_INPUT_COUNT; ++row)
    {
        for (win::BYTE output = 0; output < MIXER_EXT_OUTPUT_COUNT; ++output)
        {
            m_pOndineMixerIF->SetMute(row, output, 1);
        }
    }
}

void CRavaDar::OpenCardAlone()
{
    CVXFWAVC* card = new CVXFWAVC;
    if (card == nullptr)
    {
        return;
    }
    DebugTrace("m_pVXFW->Open\n");
    if (card->Open(0))
    {
        m_pVXFW = card;
        return;
    }
    DebugTrace("m_pVXFW->Open FAILED!\n");
    delete card;
}

void CRavaDar::Close()
{
    // The panel talks to a driver inside one of these objects.
    EndPanel();
    if (m_pVXFW != nullptr)
    {
        m_pVXFW->Close();
        delete m_pVXFW;
        m_pVXFW = nullptr;
    }
    if (m_pOndineMixerIF != nullptr)
    {
        delete m_pOndineMixerIF;
        m_pOndineMixerIF = nullptr;
    }
}

void CRavaDar::SetChannelInfo(std::uint32_t inputCount, const AE_CHANNEL_INFO* inputs, std::uint32_t outputCount,
                              const AE_CHANNEL_INFO* outputs)
{
    ClearChannelInfo();
    // A null array is an empty table whatever its count says. The byte count is taken in the
    // pointer width, where a 32-bit count of 12-byte records cannot overflow.
    static_assert(sizeof(std::size_t) >= 8);
    if (inputCount > 0 && inputs != nullptr)
    {
        const std::size_t bytes = static_cast<std::size_t>(inputCount) * sizeof(AE_CHANNEL_INFO);
        m_pInputChannels = static_cast<AE_CHANNEL_INFO*>(CPageAllocator::Allocate(bytes));
        if (m_pInputChannels != nullptr)
        {
            std::memcpy(m_pInputChannels, inputs, bytes);
            m_nInputChannels = inputCount;
        }
    }
    if (outputCount > 0 && outputs != nullptr)
    {
        const std::size_t bytes = static_cast<std::size_t>(outputCount) * sizeof(AE_CHANNEL_INFO);
        m_pOutputChannels = static_cast<AE_CHANNEL_INFO*>(CPageAllocator::Allocate(bytes));
        if (m_pOutputChannels != nullptr)
        {
            std::memcpy(m_pOutputChannels, outputs, bytes);
            m_nOutputChannels = outputCount;
        }
    }
}

void CRavaDar::ClearChannelInfo()
{
    m_nInputChannels = 0;
    m_nOutputChannels = 0;
    CPageAllocator::Free(m_pInputChannels);
    m_pInputChannels = nullptr;
    CPageAllocator::Free(m_pOutputChannels);
    m_pOutputChannels = nullptr;
}

const AE_CHANNEL_INFO* CRavaDar::GetInputChannel(std::uint32_t index) const
{
    return index < m_nInputChannels ? &m_pInputChannels[index] : nullptr;
}

const AE_CHANNEL_INFO* CRavaDar::GetOutputChannel(std::uint32_t index) const
{
    return index < m_nOutputChannels ? &m_pOutputChannels[index] : nullptr;
}

std::int32_t CRavaDar::CanInputMonitor() const
{
    // Without a converter object there is nothing that could monitor, whatever the policy.
    if (m_bIgnoreDirectMonitor != 0 || m_pOndineMixerIF == nullptr)
    {
        return ASE_NotPresent;
    }
    return ASE_SUCCESS;
}
