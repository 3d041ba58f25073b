#pragma once

// The extension object behind the exports: the per-host direct-monitor policy, the converter it
// opens over MIDI (or the VX-FW card alone), the host's channel tables, direct monitoring through
// the converter's monitor mixer, and the buffer-depth panel. One static object, g_RavaDar; no
// lock, the exports are called from one thread at a time.

#include <cstdint>

#include "asio_ext/AsioExtension.h"
#include "driver_client/KivDriverDefs.h"
#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

class COndineMixerInterface;
class CKiv1394Driver;
class CVXFWAVC;

inline constexpr char RAVADAR_ASIO_KEY[] = "Software\\ASIO\\ASIO Tern Ondine";
inline constexpr char RAVADAR_IGNORE_VALUE[] = "IgnoreDirectMonitor";
inline constexpr char ONDINE_TITLE_PREFIX[] = "Tern Ondine Remote Control";
// The program whose windows start-up closes.
inline constexpr char ONDINE_PROGRAM_NAME[] = "Ondine";
inline constexpr int RAVADAR_HOST_NAME_SIZE = 255;
inline constexpr int RAVADAR_KEY_PATH_SIZE = 256;

// The panel.
inline constexpr win::WORD IDD_RAVADAR_PANEL = 104;
inline constexpr int IDC_ASIO_DEPTH_SLIDER = 1002;
inline constexpr int IDC_ASIO_DEPTH_TEXT = 1003;
inline constexpr int IDC_ASIO_DROPOUTS = 1004;
inline constexpr int IDC_IGNORE_DIRECT_MONITOR = 1005;
inline constexpr win::UINT ID_TIMER_DROPOUTS = 27;
inline constexpr win::UINT RAVADAR_DROPOUT_PERIOD_MS = 500;
inline constexpr win::DWORD RAVADAR_MAX_ASIO_DEPTH = 40000;

// How long start-up waits for one Ondine window to go, and for Ondine's MIDI ports to be free.
inline constexpr win::DWORD ONDINE_CLOSE_TIMEOUT_MS = 5000;
inline constexpr win::DWORD ONDINE_PORT_RELEASE_TIMEOUT_MS = 3000;

class CRavaDar
{
public:
    CRavaDar() = default;
    ~CRavaDar();
    CRavaDar(const CRavaDar&) = delete;
    CRavaDar& operator=(const CRavaDar&) = delete;

    void Init();
    void Close();
    void SetChannelInfo(std::uint32_t inputCount, const AE_CHANNEL_INFO* inputs, std::uint32_t outputCount,
                        const AE_CHANNEL_INFO* outputs);
    void ClearChannelInfo();
    const AE_CHANNEL_INFO* GetInputChannel(std::uint32_t index) const;
    const AE_CHANNEL_INFO* GetOutputChannel(std::uint32_t index) const;
    std::int32_t CanInputMonitor() const;
    std::int32_t SetInputMonitor(std::int32_t input, std::int32_t output, std::int32_t gain, std::int32_t state,
                                 std::int32_t pan);
    std::int32_t ControlPanel();

    // The panel's dialog procedure; its parameter is the extension object.
    static win::INT_PTR PanelProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

private:
    void ReadHostName();
    void CloseOndine();
    void OpenConverter();
    void PresetMonitorMixer();
    void OpenCardAlone();

    // The panel.
    bool OnPanelInit(win::HWND hwnd);
    void OnPanelClose(win::HWND hwnd);
    void OnPanelTimer(win::UINT_PTR id);
    void RefreshDepth(win::HWND hwnd);
    void UpdateDepthText(win::HWND hwnd);
    // Ends the panel from outside its own Close (the library shutting down under it).
    void EndPanel();

    COndineMixerInterface* m_pOndineMixerIF = nullptr;
    std::uint32_t m_nInputChannels = 0;
    AE_CHANNEL_INFO* m_pInputChannels = nullptr;
    std::uint32_t m_nOutputChannels = 0;
    AE_CHANNEL_INFO* m_pOutputChannels = nullptr;
    win::BYTE m_bPanelOpen = 0;
    CKiv1394Driver* m_pKivDriver = nullptr;
    _KIV_BUFFER_DEPTH m_AsioDepth{};
    win::DWORD m_uAsioMaxDepth = RAVADAR_MAX_ASIO_DEPTH;
    win::BYTE m_bMonitorRoutingSet = 0;
    char m_szHostName[RAVADAR_HOST_NAME_SIZE]{};
    win::BYTE m_bIgnoreDirectMonitor = 1;
    CVXFWAVC* m_pVXFW = nullptr;
    win::HWND m_hPanelWnd = nullptr;
    win::UINT_PTR m_nTimer = 0;
    win::UINT m_nTimerID = 0;
    // Whether m_AsioDepth holds a usable record of this panel (read, with a step and a minimum
    // inside the slider's range); Close writes the depth only then.
    bool m_bDepthValid = false;
};

extern CRavaDar g_RavaDar;

// The attenuation in 0.5-dB steps for an ASIO gain: 0 to 199, or 180 below every threshold.
win::BYTE GainToSteps(std::uint32_t gain);
