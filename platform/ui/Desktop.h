#pragma once

// The top-level windows of the desktop in Z order (this process's and, on the shared desktop,
// those of the user's other processes): finding them by class or exact title, by title prefix,
// their last active pop-up, and the foreground window.

#include <string>

#include "platform/ui/UiTypes.h"
#include "platform/ui/Window.h"

namespace win
{

// Null className or windowName matches any; the title compares exactly, the class without case.
HWND FindWindow(LPCSTR className, LPCSTR windowName);
inline HWND FindWindowA(LPCSTR className, LPCSTR windowName) { return FindWindow(className, windowName); }
// Next top-level window in Z order after `after` (from the topmost when null) whose title is
// not empty and starts with prefix (case-sensitive).
HWND FindTopLevelWindowByTitlePrefix(const std::string& prefix, HWND after);

// The highest visible, enabled pop-up the window owns; the window itself when it owns none.
HWND GetLastActivePopup(HWND hwnd);

BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Called by activation: the active window of the process is its foreground window.
void NoteForegroundWindow(HWND hwnd);

} // namespace win
