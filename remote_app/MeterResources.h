#pragma once

// The drawing resources the meter classes share while any of their windows exists.

#include "platform/ui/gdi/GdiTypes.h"

struct MeterResources
{
    int count = 0;
    win::HPEN greenPen = nullptr;     // lit, lower zone
    win::HPEN darkGreenPen = nullptr; // unlit, lower zone
    win::HPEN yellowPen = nullptr;    // lit, upper zone
    win::HPEN dimYellowPen = nullptr; // unlit, upper zone
    win::HPEN shadowPen = nullptr;
    win::HPEN highlightPen = nullptr;
    win::HBRUSH redBrush = nullptr;     // lamp on
    win::HBRUSH darkRedBrush = nullptr; // lamp off
    win::HFONT labelFont = nullptr;
};

MeterResources& SharedMeterResources();
