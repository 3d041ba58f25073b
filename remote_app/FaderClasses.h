#pragma once

// Ondine's fader controls, used as custom controls in dialog templates:
//   "Fader"      a vertical fader with a bitmap track and knob; reports the user's moves to its
//                parent as posted WM_VSCROLL (code in the low word, position in the high word for
//                SB_THUMBTRACK and SB_ENDSCROLL, the fader as lParam);
//   "FaderValue" a dark box showing the text under a fader;
//   "Panner"     a horizontal pan control reporting as posted WM_HSCROLL.
// The controls hold no audio state: the knob moves only when the owner sets the position.

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

inline constexpr char FADER_CLASS[] = "Fader";
inline constexpr char PANNER_CLASS[] = "Panner";
inline constexpr char FADER_VALUE_CLASS[] = "FaderValue";

inline constexpr int PANNER_MIN = -64;
inline constexpr int PANNER_MAX = 64;

// Registers "Fader", "Panner" and "FaderValue"; stops at the first failure, TRUE only when all
// three are registered.
win::BOOL RegisterFaderClasses(win::HINSTANCE instance);

// Stores the range; nothing is redrawn.
void SetFaderRange(win::HWND fader, int min, int max);
// Stores the value and redraws the fader at once with the knob there; nothing for a fader without
// data or with a maximum of 0.
void SetFaderPos(win::HWND fader, int value);
// The stored value, or -1 for a window without fader data.
int GetFaderPos(win::HWND fader);

// The panner's stored pan (clamped to -64..64) and the window whose text shows it (null: none).
void SetPannerPos(win::HWND panner, int pan);
void SetPannerLabel(win::HWND panner, win::HWND label);

// The drawing resources of the three classes, one count for all: created on the first acquire,
// deleted when the count returns to 0.
void AcquireFaderResources();
void ReleaseFaderResources();

win::LRESULT FaderWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT PannerWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT FaderValueWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
