/*
 * Keeps the calling thread's keyboard focus, active window and mouse capture in thread-local
 * handles, and changes them with the usual message pairs: WM_KILLFOCUS and WM_SETFOCUS,
 * WM_NCACTIVATE and WM_ACTIVATE, and WM_CAPTURECHANGED. SetFocus activates the target's root
 * window through ActivateWindow first, and ActivateWindow calls SetFocus back to keep the focus
 * inside the active window. Each setter stores the new handle before sending anything, so handlers
 * already see it. After every SendMessage it checks IsWindow and the stored handle again, because
 * a handler may destroy windows or move the state on. ForgetDestroyedWindows clears stale handles
 * without sending messages.
 */
#include "platform/ui/Focus.h"

#include "platform/base/LastError.h"
#include "platform/sync/Thread.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Display.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/WindowObject.h"

namespace win
{

namespace
{

// The input state of a thread, as the system keeps it per input queue.
thread_local HWND t_focus = nullptr;
thread_local HWND t_active = nullptr;
thread_local HWND t_capture = nullptr;

// The window must belong to the calling thread. The walk climbs through child ancestors up to the
// first non-child window and rejects the window if any window on that path is disabled or
// minimised. It holds the windows mutex for the whole walk.
bool CanTakeFocus(HWND hwnd)
{
    std::lock_guard lock(WindowsMutex());
    auto window = FindWindowObjectLocked(hwnd);
    if (!window || window->threadId != GetCurrentThreadId())
    {
        return false;
    }
    while (window)
    {
        if (window->style & (WS_DISABLED | WS_MINIMIZE))
        {
            return false;
        }
        if (!(window->style & WS_CHILD))
        {
            break;
        }
        window = FindWindowObjectLocked(window->parent);
    }
    return true;
}

// A null handle is never inside; the root counts as inside itself, as does any descendant at any
// depth.
bool Inside(HWND root, HWND hwnd) { return hwnd != nullptr && (hwnd == root || IsChild(root, hwnd)); }

} // namespace

HWND SetFocus(HWND hwnd)
{
    if (hwnd != nullptr)
    {
        if (!IsWindow(hwnd))
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (!CanTakeFocus(hwnd))
        {
            return nullptr;
        }
        HWND top = GetAncestor(hwnd, GA_ROOT);
        // ActivateWindow may itself move the focus to the root when the focus lies outside it, and
        // its messages may destroy hwnd, hence the check that follows.
        if (top != t_active)
        {
            ActivateWindow(top, WA_ACTIVE);
            if (!IsWindow(hwnd))
            {
                return nullptr;
            }
        }
    }
    HWND previous = t_focus;
    if (previous == hwnd)
    {
        return previous;
    }
    // The new focus is in place while the old window handles WM_KILLFOCUS, so GetFocus there
    // names the window taking it.
    t_focus = hwnd;
    if (previous != nullptr && IsWindow(previous))
    {
        SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    // A WM_KILLFOCUS handler that moved the focus elsewhere or destroyed hwnd suppresses
    // WM_SETFOCUS.
    if (hwnd != nullptr && t_focus == hwnd && IsWindow(hwnd))
    {
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    // A previous window destroyed during the messages is reported as null.
    return IsWindow(previous) ? previous : nullptr;
}

HWND GetFocus() { return t_focus; }

HWND ActivateWindow(HWND hwnd, WORD how)
{
    if (hwnd != nullptr)
    {
        // Any window is reduced to its root; a handle whose record is not found yields null
        // without changing anything.
        hwnd = GetAncestor(hwnd, GA_ROOT);
        if (!hwnd)
        {
            return nullptr;
        }
    }
    HWND previous = t_active;
    if (previous == hwnd)
    {
        return previous;
    }
    t_active = hwnd;
    NoteForegroundWindow(hwnd);
    if (previous != nullptr && IsWindow(previous))
    {
        SendMessage(previous, WM_NCACTIVATE, FALSE, 0);
        SendMessage(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(previous) ? 1 : 0),
                    reinterpret_cast<LPARAM>(hwnd));
    }
    if (hwnd == nullptr)
    {
        SetFocus(nullptr);
        return previous;
    }
    // The old window's WM_ACTIVATE handler may have activated another window or destroyed this
    // one.
    if (t_active != hwnd || !IsWindow(hwnd))
    {
        return previous;
    }
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(previous));
    // The focus always belongs to the active window: when its handler placed it nowhere
    // inside, the window itself takes it.
    if (t_active == hwnd && IsWindow(hwnd) && !Inside(hwnd, t_focus) && !IsIconic(hwnd))
    {
        SetFocus(hwnd);
    }
    return IsWindow(previous) ? previous : nullptr;
}

HWND SetActiveWindow(HWND hwnd)
{
    if (hwnd != nullptr && !IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return ActivateWindow(hwnd, WA_ACTIVE);
}

HWND GetActiveWindow() { return t_active; }

void ActivateOtherWindow(HWND leaving)
{
    // Candidates must be visible, enabled, not minimised, not the leaving window, and owned by the
    // calling thread.
    auto usable = [&](HWND candidate) {
        return candidate != nullptr && candidate != leaving && IsWindow(candidate) && IsWindowVisible(candidate) &&
               IsWindowEnabled(candidate) && !IsIconic(candidate) &&
               GetWindowThreadProcessId(candidate, nullptr) == GetCurrentThreadId();
    };
    // The window taking the leaving one's place has the keyboard, as it had.
    auto activate = [](HWND next)
    {
        ActivateWindow(next, WA_ACTIVE);
        HandKeyboardTo(next);
    };
    HWND owner = GetWindow(leaving, GW_OWNER);
    if (usable(owner))
    {
        activate(owner);
        return;
    }
    // The first usable window in the order TopLevelWindows gives wins.
    for (auto& top : TopLevelWindows())
    {
        if (usable(top->handle))
        {
            activate(top->handle);
            return;
        }
    }
    // No candidate: deactivation, which also clears the focus through SetFocus(nullptr).
    ActivateWindow(nullptr, WA_ACTIVE);
}

HWND SetCapture(HWND hwnd)
{
    if (hwnd != nullptr && !IsWindow(hwnd))
    {
        return nullptr;
    }
    HWND previous = t_capture;
    t_capture = hwnd;
    NoteCaptureChanged();
    // Setting the same window again sends nothing. A destroyed previous window is still returned,
    // unlike SetFocus.
    if (previous != nullptr && previous != hwnd && IsWindow(previous))
    {
        SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    return previous;
}

BOOL ReleaseCapture()
{
    HWND previous = t_capture;
    t_capture = nullptr;
    NoteCaptureChanged();
    if (previous != nullptr && IsWindow(previous))
    {
        SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    }
    // TRUE even when there was no capture.
    return TRUE;
}

HWND GetCapture() { return t_capture; }

void ForgetDestroyedWindows()
{
    for (HWND* slot : {&t_focus, &t_active, &t_capture})
    {
        if (*slot != nullptr && !IsWindow(*slot))
        {
            *slot = nullptr;
        }
    }
}

} // namespace win
