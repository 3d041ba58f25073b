#pragma once

// The two mixer libraries a world puts in the library table: the maker's "TernWDM.Dll" with its
// nine Qmixer entry points, and the system's "WINMM.DLL" mixer functions. Both reach the same
// mixer devices, log each call, and can be absent, lack entries or report no devices.

#include <set>
#include <string>

#include "platform/mixer/Library.h"

namespace sim
{

constexpr const char* MAKER_MIXER_LIBRARY = "TernWDM.Dll";

struct MixerLibraryConfig
{
    bool present = true;
    // Entry-point names the library does not export.
    std::set<std::string> missingEntries;
    // GetNumDevs reports 0 and every device call fails with MMSYSERR_BADDEVICEID.
    bool reportsNoDevices = false;
};

enum class MixerLibraryKind
{
    Maker,
    System,
};

// The exported names in the loader's order: GetNumDevs, GetID, GetDevCaps, Open, Close,
// GetLineInfo, GetLineControls, GetControlDetails, SetControlDetails.
const char* const* MixerEntryNames(MixerLibraryKind kind);
constexpr int MIXER_ENTRY_COUNT = 9;

// The exports of one library under the given configuration.
win::LibraryExports MixerLibraryExports(MixerLibraryKind kind, const MixerLibraryConfig& config);

} // namespace sim
