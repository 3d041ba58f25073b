/*
 * Builds the export table of the system mixer library. Each of the nine mixer entry points is
 * keyed by its exported name and points, through ToFarProc, at this layer's own function of that
 * name.
 */
#include "platform/mixer/MixerExports.h"

#include "platform/mixer/MixerApi.h"

namespace win
{

LibraryExports SystemMixerExports()
{
    return {
        {"mixerGetNumDevs", ToFarProc(&mixerGetNumDevs)},
        {"mixerGetID", ToFarProc(&mixerGetID)},
        {"mixerGetDevCapsA", ToFarProc(&mixerGetDevCapsA)},
        {"mixerOpen", ToFarProc(&mixerOpen)},
        {"mixerClose", ToFarProc(&mixerClose)},
        {"mixerGetLineInfoA", ToFarProc(&mixerGetLineInfoA)},
        {"mixerGetLineControlsA", ToFarProc(&mixerGetLineControlsA)},
        {"mixerGetControlDetailsA", ToFarProc(&mixerGetControlDetailsA)},
        {"mixerSetControlDetails", ToFarProc(&mixerSetControlDetails)},
    };
}

} // namespace win
