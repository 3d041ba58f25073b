#pragma once

// Resource ids of Ondine's own module.

#include "platform/base/WinTypes.h"

// The pointing hand over faders, hot spot at the fingertip.
inline constexpr win::UINT IDC_FADER_HAND = 141;
// The fader's knob (13 x 29) and its track (21 x 210).
inline constexpr win::UINT IDB_FADER_KNOB = 142;
inline constexpr win::UINT IDB_FADER_TRACK = 143;

// The program's own ids, by area: the application, frame, view and About box; the analog and
// digital pages; the monitor-mixer pages and the VX-FW settings dialog.
#include "remote_app/res/ProgramIds.h"
#include "remote_app/res/IoPageIds.h"
#include "remote_app/res/MixerIds.h"
