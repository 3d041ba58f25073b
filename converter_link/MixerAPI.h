#pragma once

// One audio mixer interface for the PCI-card path, taken at run time from the maker's mixer
// library or, when that is absent, incomplete or sees no mixer devices, from the system's. It
// holds one open mixer device and caches the controls of one line so they can be found by name.


#include "platform/mixer/Library.h"
#include "platform/mixer/MixerApi.h"

// Every message box of the PCI-card path goes through here: no owner window, the caller's text,
// caption and style. Returns the button chosen.
int MixerMessageBox(const char* text, const char* caption, win::UINT type);

inline constexpr const char* MAKER_MIXER_LIBRARY_NAME = "TernWDM.Dll";
inline constexpr const char* SYSTEM_MIXER_LIBRARY_NAME = "WINMM.DLL";

// The nine entry points in the order they are resolved.
enum MixerEntry
{
    MIXER_ENTRY_GET_NUM_DEVS,
    MIXER_ENTRY_GET_ID,
    MIXER_ENTRY_GET_DEV_CAPS,
    MIXER_ENTRY_OPEN,
    MIXER_ENTRY_CLOSE,
    MIXER_ENTRY_GET_LINE_INFO,
    MIXER_ENTRY_GET_LINE_CONTROLS,
    MIXER_ENTRY_GET_CONTROL_DETAILS,
    MIXER_ENTRY_SET_CONTROL_DETAILS,
    MIXER_ENTRY_COUNT
};

// The exported name of an entry point in the maker's or the system's library.
const char* MixerEntryName(MixerEntry entry, bool maker);

// A line's control list is fetched whole; no line of the card comes near this many controls, and
// the cap keeps a driver's count from sizing an absurd allocation.
inline constexpr win::DWORD MIXER_MAX_LINE_CONTROLS = 1024;

class CMixerAPI
{
public:
    CMixerAPI();
    virtual ~CMixerAPI();
    CMixerAPI(const CMixerAPI&) = delete;
    CMixerAPI& operator=(const CMixerAPI&) = delete;

    bool Load(bool maker);
    bool Unload();

    bool IsLoaded() const { return m_bLoaded; }
    bool IsMakerLibrary() const { return m_bMakerLibrary; }
    bool IsDeviceOpen() const { return m_hMixer != nullptr; }

    win::UINT GetNumDevs();
    win::MMRESULT GetDevCaps(win::UINT deviceIndex, win::MIXERCAPSA* caps, win::UINT size);
    win::MMRESULT Open(win::UINT deviceIndex, win::DWORD_PTR callback, win::DWORD_PTR instance,
                       win::DWORD flags);
    win::MMRESULT Close();
    win::MMRESULT GetLineInfo(win::MIXERLINEA* line, win::DWORD flags);
    win::MMRESULT GetLineControls(win::MIXERLINECONTROLSA* request, win::DWORD flags);
    win::MMRESULT GetControlDetails(win::MIXERCONTROLDETAILS* details, win::DWORD flags);
    win::MMRESULT SetControlDetails(win::MIXERCONTROLDETAILS* details, win::DWORD flags);

    bool GetLineIDByType(win::DWORD componentType, win::MIXERLINEA* line);
    bool LoadLineControls(const win::MIXERLINEA* line);
    bool FindControl(const char* shortName, win::MIXERCONTROLA* control);
    bool FreeLineControls();

    win::DWORD CachedControlCount() const { return m_nControls; }

private:
    win::HMIXER m_hMixer = nullptr;
    win::HMODULE m_hLibrary = nullptr;
    bool m_bLoaded = false;
    bool m_bMakerLibrary = false;

    win::PFN_mixerGetNumDevs m_pfnGetNumDevs = nullptr;
    win::PFN_mixerGetID m_pfnGetID = nullptr;
    win::PFN_mixerGetDevCaps m_pfnGetDevCaps = nullptr;
    win::PFN_mixerOpen m_pfnOpen = nullptr;
    win::PFN_mixerClose m_pfnClose = nullptr;
    win::PFN_mixerGetLineInfo m_pfnGetLineInfo = nullptr;
    win::PFN_mixerGetLineControls m_pfnGetLineControls = nullptr;
    win::PFN_mixerGetControlDetails m_pfnGetControlDetails = nullptr;
    win::PFN_mixerSetControlDetails m_pfnSetControlDetails = nullptr;

    win::DWORD m_nControls = 0;
    win::MIXERCONTROLA* m_pControls = nullptr;
};
