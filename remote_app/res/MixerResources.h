#pragma once

// The module that holds the monitor-mixer page's and the VX-FW dialog's resources; calling it
// keeps their registration in every program that uses these windows.

#include "platform/ui/UiTypes.h"

win::HINSTANCE MixerResourceModule();
