#pragma once

// Resource ids of Ondine's own module.

#include "platform/base/WinTypes.h"

// The pointing hand over faders, hot spot at the fingertip.
inline constexpr win::UINT IDC_FADER_HAND = 141;
// The fader's knob (13 x 29) and its track (21 x 210).
inline constexpr win::UINT IDB_FADER_KNOB = 142;
inline constexpr win::UINT IDB_FADER_TRACK = 143;
