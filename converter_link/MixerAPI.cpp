/*
 * Loads the nine mixer entry points at run time, first from the maker's library and then from the
 * system's, and wraps each one. Every wrapper first checks that a library is loaded, and the line
 * and control calls also check that a device is open. Open keeps at most one device handle, and
 * Close releases it together with the cached controls. GetLineIDByType finds a line,
 * LoadLineControls caches all of its controls, and FindControl then looks one up by short name, so
 * these run in that order. The cache lasts until the next load, Close or destruction.
 */
#include "converter_link/MixerAPI.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/base/StringBounded.h"
#include "platform/ui/MessageBox.h"

using namespace win;

namespace
{

// One row per MixerEntry: the export name in the maker's library and the one in the system's.
struct EntryNames
{
    const char* maker;
    const char* system;
};

// Indexed by MixerEntry, so the rows must stay in the enum's order. The system names that end in A
// pick the narrow-character variants, which match the A structures the wrappers take.
constexpr EntryNames ENTRY_NAMES[MIXER_ENTRY_COUNT] = {
    {"QmixerGetNumDevs", "mixerGetNumDevs"},
    {"QmixerGetID", "mixerGetID"},
    {"QmixerGetDevCaps", "mixerGetDevCapsA"},
    {"QmixerOpen", "mixerOpen"},
    {"QmixerClose", "mixerClose"},
    {"QmixerGetLineInfo", "mixerGetLineInfoA"},
    {"QmixerGetLineControls", "mixerGetLineControlsA"},
    {"QmixerGetControlDetails", "mixerGetControlDetailsA"},
    {"QmixerSetControlDetails", "mixerSetControlDetails"},
};

// The loader hands out a generic entry point; the detour through void (*)() keeps the cast to
// the entry's real type free of function-type warnings.
template <class Function> Function EntryCast(FARPROC proc)
{
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

} // namespace

int MixerMessageBox(const char* text, const char* caption, UINT type)
{
    return MessageBox(nullptr, text, caption, type);
}

const char* MixerEntryName(MixerEntry entry, bool maker)
{
    // Out-of-range entries, MIXER_ENTRY_COUNT included, get an empty name instead of a read past
    // the table.
    if (entry < 0 || entry >= MIXER_ENTRY_COUNT)
    {
        return "";
    }
    return maker ? ENTRY_NAMES[entry].maker : ENTRY_NAMES[entry].system;
}

CMixerAPI::CMixerAPI()
{
    // Unload starts from a known empty state. If the maker's library cannot be used, the system's
    // is tried. If both fail the object stays unloaded: GetNumDevs returns 0 and every MMRESULT
    // call returns MMSYSERR_NODRIVER.
    Unload();
    if (!Load(true))
    {
        Load(false);
    }
}

CMixerAPI::~CMixerAPI()
{
    FreeLineControls();
    Unload();
}

bool CMixerAPI::Load(bool maker)
{
    // A second load must not leak the library of the first.
    Unload();
    // Set before the load, and Unload leaves it as it is, so IsMakerLibrary reports the library
    // last tried even when the load fails.
    m_bMakerLibrary = maker;
    m_hLibrary = LoadLibraryA(maker ? MAKER_MIXER_LIBRARY_NAME : SYSTEM_MIXER_LIBRARY_NAME);
    if (m_hLibrary == nullptr)
    {
        return false;
    }

    // All nine are resolved into locals first, and the members are set only once every entry was
    // found. A half-resolved library therefore never leaves callable pointers.
    FARPROC procs[MIXER_ENTRY_COUNT] = {};
    for (int i = 0; i < MIXER_ENTRY_COUNT; ++i)
    {
        const auto entry = static_cast<MixerEntry>(i);
        const char* name = MixerEntryName(entry, maker);
        procs[i] = GetProcAddress(m_hLibrary, name);
        if (procs[i] == nullptr)
        {
            // The caption names the export that could not be found, for example
            // "QmixerGetLineInfo" when the maker's library lacks it.
            MixerMessageBox("GetProcAddress failed", name, MB_OK);
            // The library stays loaded nowhere else: free it before the fallback is tried.
            Unload();
            return false;
        }
        // The device count is entry 0, so a maker library that sees no devices is dropped before
        // the other eight names are looked up.
        if (maker && entry == MIXER_ENTRY_GET_NUM_DEVS)
        {
            // The maker's library is installed with the card driver; without a card it sees
            // no devices, and the system's mixer functions are the ones to use.
            if (EntryCast<PFN_mixerGetNumDevs>(procs[i])() == 0)
            {
                Unload();
                return false;
            }
        }
    }

    m_pfnGetNumDevs = EntryCast<PFN_mixerGetNumDevs>(procs[MIXER_ENTRY_GET_NUM_DEVS]);
    m_pfnGetID = EntryCast<PFN_mixerGetID>(procs[MIXER_ENTRY_GET_ID]);
    m_pfnGetDevCaps = EntryCast<PFN_mixerGetDevCaps>(procs[MIXER_ENTRY_GET_DEV_CAPS]);
    m_pfnOpen = EntryCast<PFN_mixerOpen>(procs[MIXER_ENTRY_OPEN]);
    m_pfnClose = EntryCast<PFN_mixerClose>(procs[MIXER_ENTRY_CLOSE]);
    m_pfnGetLineInfo = EntryCast<PFN_mixerGetLineInfo>(procs[MIXER_ENTRY_GET_LINE_INFO]);
    m_pfnGetLineControls = EntryCast<PFN_mixerGetLineControls>(procs[MIXER_ENTRY_GET_LINE_CONTROLS]);
    m_pfnGetControlDetails = EntryCast<PFN_mixerGetControlDetails>(procs[MIXER_ENTRY_GET_CONTROL_DETAILS]);
    m_pfnSetControlDetails = EntryCast<PFN_mixerSetControlDetails>(procs[MIXER_ENTRY_SET_CONTROL_DETAILS]);
    // Set only after every pointer is in place, because each wrapper tests this flag rather than
    // the pointers themselves.
    m_bLoaded = true;
    return true;
}

bool CMixerAPI::Unload()
{
    // Does nothing harmful when nothing is loaded, which Load and the constructor rely on. It
    // leaves m_hMixer and the cached controls alone and always returns true.
    if (m_hLibrary != nullptr)
    {
        FreeLibrary(m_hLibrary);
        m_hLibrary = nullptr;
    }
    m_pfnGetNumDevs = nullptr;
    m_pfnGetID = nullptr;
    m_pfnGetDevCaps = nullptr;
    m_pfnOpen = nullptr;
    m_pfnClose = nullptr;
    m_pfnGetLineInfo = nullptr;
    m_pfnGetLineControls = nullptr;
    m_pfnGetControlDetails = nullptr;
    m_pfnSetControlDetails = nullptr;
    m_bLoaded = false;
    return true;
}

UINT CMixerAPI::GetNumDevs()
{
    if (!m_bLoaded)
    {
        return 0;
    }
    return m_pfnGetNumDevs();
}

MMRESULT CMixerAPI::GetDevCaps(UINT deviceIndex, MIXERCAPSA* caps, UINT size)
{
    if (!m_bLoaded)
    {
        return MMSYSERR_NODRIVER;
    }
    return m_pfnGetDevCaps(deviceIndex, caps, size);
}

MMRESULT CMixerAPI::Open(UINT deviceIndex, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (!m_bLoaded)
    {
        return MMSYSERR_NODRIVER;
    }
    // Example: device 0 is open and Open(1, ...) is called. Device 0 is closed first, and if
    // opening device 1 then fails, no device is open and the driver's error is returned.
    if (m_hMixer != nullptr)
    {
        // One device at a time: a handle overwritten here would stay open for good.
        m_pfnClose(m_hMixer);
        m_hMixer = nullptr;
    }
    // Opened into a local so that a failed open leaves m_hMixer null rather than whatever the
    // driver wrote.
    HMIXER mixer = nullptr;
    MMRESULT result = m_pfnOpen(&mixer, deviceIndex, callback, instance, flags);
    if (result == MMSYSERR_NOERROR)
    {
        m_hMixer = mixer;
    }
    return result;
}

MMRESULT CMixerAPI::Close()
{
    if (!m_bLoaded)
    {
        return MMSYSERR_NODRIVER;
    }
    // The cache is dropped even when no device is open, and closing with nothing open counts as
    // success.
    FreeLineControls();
    if (m_hMixer == nullptr)
    {
        return MMSYSERR_NOERROR;
    }
    MMRESULT result = m_pfnClose(m_hMixer);
    m_hMixer = nullptr;
    return result;
}

// Without an open device the device-level calls fail: a null handle would otherwise be taken as
// mixer device number 0 and reach another card's controls.
MMRESULT CMixerAPI::GetLineInfo(MIXERLINEA* line, DWORD flags)
{
    if (!m_bLoaded)
    {
        return MMSYSERR_NODRIVER;
    }
    if (m_hMixer == nullptr)
    {
        return MMSYSERR_INVALHANDLE;
    }
    return m_pfnGetLineInfo(MixerObject(m_hMixer), line, flags);
}

MMRESULT CMixerAPI::GetLineControls(MIXERLINECONTROLSA* request, DWORD flags)
{
    if (!m_bLoaded)
    {
        return MMSYSERR_NODRIVER;
    }
    if (m_hMixer == nullptr)
    {
        return MMSYSERR_INVALHANDLE;
    }
    return m_pfnGetLineControls(MixerObject(m_hMixer), request, flags);
}

MMRESULT CMixerAPI::GetControlDetails(MIXERCONTROLDETAILS* details, DWORD flags)
{
    if (!m_bLoaded)
    {
        return MMSYSERR_NODRIVER;
    }
    if (m_hMixer == nullptr)
    {
        return MMSYSERR_INVALHANDLE;
    }
    return m_pfnGetControlDetails(MixerObject(m_hMixer), details, flags);
}

MMRESULT CMixerAPI::SetControlDetails(MIXERCONTROLDETAILS* details, DWORD flags)
{
    if (!m_bLoaded)
    {
        return MMSYSERR_NODRIVER;
    }
    if (m_hMixer == nullptr)
    {
        return MMSYSERR_INVALHANDLE;
    }
    return m_pfnSetControlDetails(MixerObject(m_hMixer), details, flags);
}

bool CMixerAPI::GetLineIDByType(DWORD componentType, MIXERLINEA* line)
{
    if (line == nullptr)
    {
        return false;
    }
    // Zeroed so no stale field reaches the driver. Only the size and the component type are
    // inputs; on success the driver fills in the line's id, control count and channels.
    std::memset(line, 0, sizeof(MIXERLINEA));
    line->cbStruct = sizeof(MIXERLINEA);
    line->dwComponentType = componentType;
    return GetLineInfo(line, MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR;
}

bool CMixerAPI::LoadLineControls(const MIXERLINEA* line)
{
    FreeLineControls();
    if (line == nullptr)
    {
        return false;
    }
    // The count comes from the driver: capped before it sizes anything, so the table's byte
    // size cannot overflow.
    if (line->cControls > MIXER_MAX_LINE_CONTROLS)
    {
        return false;
    }
    m_nControls = line->cControls;
    // A line with no controls still gets a one-entry table, so m_pControls is non-null after
    // success, while a count of 0 makes FindControl match nothing. A count of 1024 allocates 1024
    // records; 1025 is refused above.
    m_pControls = new (std::nothrow) MIXERCONTROLA[m_nControls == 0 ? 1 : m_nControls];
    if (m_pControls == nullptr)
    {
        m_nControls = 0;
        return false;
    }
    std::memset(static_cast<void*>(m_pControls), 0,
                sizeof(MIXERCONTROLA) * (m_nControls == 0 ? 1 : m_nControls));

    // Asks for every control of the line, by its id, into the m_nControls records of m_pControls,
    // each cbmxctrl bytes long.
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof(MIXERLINECONTROLSA);
    request.dwLineID = line->dwLineID;
    request.cControls = m_nControls;
    request.cbmxctrl = sizeof(MIXERCONTROLA);
    request.pamxctrl = m_pControls;
    if (GetLineControls(&request, MIXER_GETLINECONTROLSF_ALL) != MMSYSERR_NOERROR)
    {
        // A failed fetch leaves no half-filled table behind, and m_nControls returns to 0.
        FreeLineControls();
        return false;
    }
    return true;
}

bool CMixerAPI::FindControl(const char* shortName, MIXERCONTROLA* control)
{
    if (m_pControls == nullptr || shortName == nullptr || control == nullptr)
    {
        return false;
    }
    // The driver's short name fills its 16 bytes and need not end in a terminator: compare
    // within the field only, and a longer name never matches.
    const std::size_t length = std::strlen(shortName);
    // Example: "Volume" has length 6 and matches only a record whose field holds exactly those six
    // characters.
    if (length > MIXER_SHORT_NAME_CHARS)
    {
        return false;
    }
    // The first match in the driver's order wins. The whole record is copied out, so the caller's
    // copy outlives the cache.
    for (DWORD i = 0; i < m_nControls; ++i)
    {
        const MIXERCONTROLA& candidate = m_pControls[i];
        if (BoundedLength(candidate.szShortName, MIXER_SHORT_NAME_CHARS) == length &&
            std::memcmp(candidate.szShortName, shortName, length) == 0)
        {
            std::memcpy(control, &candidate, sizeof(MIXERCONTROLA));
            return true;
        }
    }
    return false;
}

bool CMixerAPI::FreeLineControls()
{
    // Deleting null is allowed, so this also runs on an empty cache; it always returns true.
    delete[] m_pControls;
    m_pControls = nullptr;
    m_nControls = 0;
    return true;
}
