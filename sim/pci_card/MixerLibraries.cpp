/*
 * Builds the two mixer libraries' export tables from one set of templated entry points, one
 * instantiation per library kind. Each entry point either forwards to the platform's mixer
 * function of the same role or, when its library's configuration says to report no devices,
 * returns a fixed failure without calling it. Every call, forwarded or not, is written to the
 * current card system's log under the library's name and the entry's exported name. The
 * configuration is read from the current system on each call, so changing it takes effect on the
 * next call.
 */
#include "sim/pci_card/MixerLibraries.h"

#include "platform/mixer/MixerApi.h"
#include "platform/mixer/MixerExports.h"
#include "platform/time/Clock.h"
#include "sim/pci_card/PciCardSystem.h"

namespace sim
{

using namespace win;

namespace
{

// Exported names of the maker's library, indexed by Entry; SYSTEM_NAMES must keep the same order.
const char* const MAKER_NAMES[MIXER_ENTRY_COUNT] = {
    "QmixerGetNumDevs",
    "QmixerGetID",
    "QmixerGetDevCaps",
    "QmixerOpen",
    "QmixerClose",
    "QmixerGetLineInfo",
    "QmixerGetLineControls",
    "QmixerGetControlDetails",
    "QmixerSetControlDetails",
};

const char* const SYSTEM_NAMES[MIXER_ENTRY_COUNT] = {
    "mixerGetNumDevs",
    "mixerGetID",
    "mixerGetDevCapsA",
    "mixerOpen",
    "mixerClose",
    "mixerGetLineInfoA",
    "mixerGetLineControlsA",
    "mixerGetControlDetailsA",
    "mixerSetControlDetails",
};

// Indexes both name tables, so an entry point logs and exports under the name of the library it
// belongs to.
enum Entry
{
    GET_NUM_DEVS,
    GET_ID,
    GET_DEV_CAPS,
    OPEN,
    CLOSE,
    GET_LINE_INFO,
    GET_LINE_CONTROLS,
    GET_CONTROL_DETAILS,
    SET_CONTROL_DETAILS,
};

// With no current card system the library behaves as if it had no devices.
template <MixerLibraryKind K> bool ReportsNoDevices()
{
    PciCardSystem* system = PciCardSystem::Current();
    if (!system)
    {
        return true;
    }
    return (K == MixerLibraryKind::Maker ? system->MakerLibrary() : system->SystemLibrary()).reportsNoDevices;
}

// Returns the result unchanged, so each entry point can log and return in one expression; with no
// current system nothing is logged.
template <MixerLibraryKind K> DWORD Logged(Entry entry, DWORD result)
{
    if (PciCardSystem* system = PciCardSystem::Current())
    {
        CardLogEntry log;
        log.time = GetClock().Now();
        log.kind = CardRequestKind::LibraryCall;
        log.source = K == MixerLibraryKind::Maker ? MAKER_MIXER_LIBRARY : SYSTEM_MIXER_LIBRARY;
        log.operation = MixerEntryNames(K)[entry];
        log.result = result;
        system->Log()->Add(std::move(log));
    }
    return result;
}

// Each entry point does what the system function does, unless its library is set to report no
// devices.
template <MixerLibraryKind K> UINT GetNumDevs()
{
    return Logged<K>(GET_NUM_DEVS, ReportsNoDevices<K>() ? 0 : mixerGetNumDevs());
}

template <MixerLibraryKind K> MMRESULT GetID(HMIXEROBJ mixer, UINT* id, DWORD flags)
{
    return Logged<K>(GET_ID, ReportsNoDevices<K>() ? MMSYSERR_BADDEVICEID : mixerGetID(mixer, id, flags));
}

template <MixerLibraryKind K> MMRESULT GetDevCaps(UINT_PTR id, MIXERCAPSA* caps, UINT size)
{
    return Logged<K>(GET_DEV_CAPS,
                     ReportsNoDevices<K>() ? MMSYSERR_BADDEVICEID : mixerGetDevCapsA(id, caps, size));
}

template <MixerLibraryKind K>
MMRESULT Open(HMIXER* mixer, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    // The handle is cleared so a caller that ignores the result does not go on with a stale value.
    if (ReportsNoDevices<K>())
    {
        if (mixer != nullptr)
        {
            *mixer = nullptr;
        }
        return Logged<K>(OPEN, MMSYSERR_BADDEVICEID);
    }
    return Logged<K>(OPEN, mixerOpen(mixer, id, callback, instance, flags));
}

template <MixerLibraryKind K> MMRESULT Close(HMIXER mixer)
{
    // Close is the one call that reports MMSYSERR_INVALHANDLE instead of MMSYSERR_BADDEVICEID when
    // no devices are reported.
    return Logged<K>(CLOSE, ReportsNoDevices<K>() ? MMSYSERR_INVALHANDLE : mixerClose(mixer));
}

template <MixerLibraryKind K> MMRESULT GetLineInfo(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags)
{
    return Logged<K>(GET_LINE_INFO,
                     ReportsNoDevices<K>() ? MMSYSERR_BADDEVICEID : mixerGetLineInfoA(mixer, line, flags));
}

template <MixerLibraryKind K>
MMRESULT GetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSA* request, DWORD flags)
{
    return Logged<K>(GET_LINE_CONTROLS, ReportsNoDevices<K>() ? MMSYSERR_BADDEVICEID
                                                              : mixerGetLineControlsA(mixer, request, flags));
}

template <MixerLibraryKind K>
MMRESULT GetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags)
{
    return Logged<K>(GET_CONTROL_DETAILS, ReportsNoDevices<K>()
                                              ? MMSYSERR_BADDEVICEID
                                              : mixerGetControlDetailsA(mixer, details, flags));
}

template <MixerLibraryKind K>
MMRESULT SetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags)
{
    return Logged<K>(SET_CONTROL_DETAILS, ReportsNoDevices<K>()
                                              ? MMSYSERR_BADDEVICEID
                                              : mixerSetControlDetails(mixer, details, flags));
}

// Pairs each exported name with its function pointer for kind K.
template <MixerLibraryKind K> LibraryExports AllEntries()
{
    const char* const* names = MixerEntryNames(K);
    return {
        {names[GET_NUM_DEVS], ToFarProc(&GetNumDevs<K>)},
        {names[GET_ID], ToFarProc(&GetID<K>)},
        {names[GET_DEV_CAPS], ToFarProc(&GetDevCaps<K>)},
        {names[OPEN], ToFarProc(&Open<K>)},
        {names[CLOSE], ToFarProc(&Close<K>)},
        {names[GET_LINE_INFO], ToFarProc(&GetLineInfo<K>)},
        {names[GET_LINE_CONTROLS], ToFarProc(&GetLineControls<K>)},
        {names[GET_CONTROL_DETAILS], ToFarProc(&GetControlDetails<K>)},
        {names[SET_CONTROL_DETAILS], ToFarProc(&SetControlDetails<K>)},
    };
}

} // namespace

const char* const* MixerEntryNames(MixerLibraryKind kind)
{
    return kind == MixerLibraryKind::Maker ? MAKER_NAMES : SYSTEM_NAMES;
}

// Starts from all nine entries and removes each name listed in missingEntries, so a loader looking
// one up fails to find it.
LibraryExports MixerLibraryExports(MixerLibraryKind kind, const MixerLibraryConfig& config)
{
    LibraryExports exports = kind == MixerLibraryKind::Maker ? AllEntries<MixerLibraryKind::Maker>()
                                                             : AllEntries<MixerLibraryKind::System>();
    for (const std::string& missing : config.missingEntries)
    {
        exports.erase(missing);
    }
    return exports;
}

} // namespace sim
