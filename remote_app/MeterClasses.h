#pragma once

// Ondine's level display, used as custom controls in dialog templates:
//   "VUMeter"    a bar of 70 one-pixel segments showing the converter's 4-bit level; it rises
//                at once and falls one segment per update;
//   "VUValue"    the column of scale labels beside the bars;
//   "VUOverload" a lamp showing an overload flag; a click posts WM_COMMAND (BN_CLICKED) with its
//                control id to the parent.

#include "converter_link/OndineMixerInterface.h" // METER_LEVEL_MAX, the converter's top level
#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

inline constexpr char VU_METER_CLASS[] = "VUMeter";
inline constexpr char VU_VALUE_CLASS[] = "VUValue";
inline constexpr char VU_OVERLOAD_CLASS[] = "VUOverload";

inline constexpr int METER_SEGMENTS = 70;
// Segments 0 .. METER_UPPER_ZONE - 1 (the top) are yellow, the rest green.
inline constexpr int METER_UPPER_ZONE = 24;
inline constexpr int METER_LABEL_COUNT = 16;

// The lowest level that lights each segment, 0 the top; fixed by RegisterMeterClasses.
extern int g_MeterThreshold[METER_SEGMENTS];
extern const int METER_LABELS[METER_LABEL_COUNT];

// Fixes the meter scale, then registers "VUMeter", "VUValue" and "VUOverload"; stops at the first
// failure, TRUE only when all three are registered.
win::BOOL RegisterMeterClasses(win::HINSTANCE instance);

// Level 0 .. 15 (above 15 counts as 15); draws the change at once through a window device
// context. A negative level repaints the stored state.
void SetMeterLevel(win::HWND meter, int level);
// Stores the flag (0 off, anything else on) and paints the lamp at once.
void SetOverload(win::HWND lamp, int value);

// Draws what changes between the meter's stored state and the level (level < 0: every segment
// as stored) and stores the new state.
void DrawMeterLevel(win::HWND meter, win::HDC dc, int level);

void AcquireMeterResources();
void ReleaseMeterResources();

win::LRESULT VUMeterWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT VUValueWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT VUOverloadWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
