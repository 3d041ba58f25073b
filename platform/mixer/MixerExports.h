#pragma once

// The system's mixer functions as "WINMM.DLL" exports them, for a world to register in the
// library table (as they are, or wrapped).

#include "platform/mixer/Library.h"

namespace win
{

// "mixerGetNumDevs", "mixerGetID", "mixerGetDevCapsA", "mixerOpen", "mixerClose",
// "mixerGetLineInfoA", "mixerGetLineControlsA", "mixerGetControlDetailsA",
// "mixerSetControlDetails".
LibraryExports SystemMixerExports();

constexpr const char* SYSTEM_MIXER_LIBRARY = "WINMM.DLL";

} // namespace win
