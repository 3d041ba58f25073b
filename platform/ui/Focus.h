#pragma once

// The keyboard focus, the active window and the mouse capture of the calling thread.
//
// SetFocus sends WM_KILLFOCUS to the window losing the focus and WM_SETFOCUS to the one gaining
// it, and activates the new window's top-level window first. A disabled or minimised window (or
// one inside such an ancestor) cannot take the focus. Hiding or destroying the focus window
// moves the focus to its parent; disabling it leaves no focus.

#include "platform/ui/UiTypes.h"
#include "platform/ui/Window.h"

namespace win
{

// WM_ACTIVATE wParam (low word).
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

// WM_MOUSEACTIVATE results.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Activation with an explicit WM_ACTIVATE code (a click activates with WA_CLICKACTIVE).
HWND ActivateWindow(HWND hwnd, WORD how);
// After the active window was hidden or destroyed: the next candidate (its owner, else the
// topmost visible enabled top-level window of the thread) becomes active.
void ActivateOtherWindow(HWND leaving);
// Drops references to windows that no longer exist, without messages.
void ForgetDestroyedWindows();

} // namespace win
