/*
 * Answers window searches and foreground requests from the backend's snapshot of top-level
 * windows, topmost first. The prefix search remembers, under a mutex, the order it last saw, so a
 * caller that closes each match can pass the closed window and go on. The foreground window is
 * kept as a window value in an atomic, set by activation or SetForegroundWindow. A window of
 * another process is handed to the backend to activate.
 */
#include "platform/ui/Desktop.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/sync/Thread.h"
#include "platform/ui/DesktopBackend.h"
#include "platform/ui/Display.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Message.h"
#include "platform/ui/WindowObject.h"

namespace win
{

namespace
{

// Zero when this process holds no foreground window, e.g. after a remote window was brought
// forward.
std::atomic<DWORD> g_foreground{0};
// The Z order the last prefix scan saw.
std::mutex g_scanMutex;
std::vector<HWND> g_lastScan;

// Only ASCII letters fold: 'A' to 'Z' equal 'a' to 'z', and all other bytes must match exactly.
bool SameNoCase(const std::string& a, const char* b)
{
    std::size_t n = std::strlen(b);
    if (a.size() != n)
    {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
        {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z')
        {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y)
        {
            return false;
        }
    }
    return true;
}

} // namespace

HWND FindWindow(LPCSTR className, LPCSTR windowName)
{
    for (const auto& window : Desktop().TopLevelWindows())
    {
        if (className != nullptr && !SameNoCase(window.className, className))
        {
            continue;
        }
        if (windowName != nullptr && window.title != windowName)
        {
            continue;
        }
        return window.handle;
    }
    return nullptr;
}

HWND FindTopLevelWindowByTitlePrefix(const std::string& prefix, HWND after)
{
    auto tops = Desktop().TopLevelWindows();
    auto indexOf = [&tops](HWND hwnd)
    {
        for (std::size_t i = 0; i < tops.size(); ++i)
        {
            if (tops[i].handle == hwnd)
            {
                return i;
            }
        }
        return tops.size();
    };
    std::size_t start = 0;
    if (after != nullptr)
    {
        // If `after` is in the current list, the search resumes just below it. If it is gone and
        // nothing that stood below it in the last scan remains, start stays past the end and null
        // is returned.
        start = indexOf(after);
        if (start < tops.size())
        {
            ++start;
        }
        else
        {
            // A scan that closes each window it finds goes on after the window just closed: from
            // the first window that stood below it in the previous scan and is still there.
            std::lock_guard lock(g_scanMutex);
            auto it = std::find(g_lastScan.begin(), g_lastScan.end(), after);
            // E.g. the last scan saw A, B, C; B was closed, so the list is now A, C, and after=B
            // resumes at C.
            for (it = it == g_lastScan.end() ? it : std::next(it); it != g_lastScan.end(); ++it)
            {
                if (std::size_t i = indexOf(*it); i < tops.size())
                {
                    start = i;
                    break;
                }
            }
        }
    }
    {
        std::lock_guard lock(g_scanMutex);
        // Every call replaces the remembered order with the current one, even a call that finds
        // nothing.
        g_lastScan.clear();
        for (const auto& window : tops)
        {
            g_lastScan.push_back(window.handle);
        }
    }
    for (std::size_t i = start; i < tops.size(); ++i)
    {
        // The title as a 256-character buffer would hold it.
        std::string title = tops[i].title.substr(0, 255);
        if (!title.empty() && title.compare(0, prefix.size(), prefix) == 0 && title.size() >= prefix.size())
        {
            return tops[i].handle;
        }
    }
    return nullptr;
}

HWND GetLastActivePopup(HWND hwnd)
{
    for (const auto& window : Desktop().TopLevelWindows())
    {
        if (window.handle == hwnd)
        {
            return window.lastActivePopup != nullptr ? window.lastActivePopup : hwnd;
        }
    }
    // A live window missing from the top-level list, such as a child, answers itself; anything
    // else answers null.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (hwnd != nullptr && !IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (IsRemoteWindow(hwnd))
    {
        // The window's own thread activates it; this process no longer holds the foreground.
        if (!Desktop().Call(hwnd, RemoteOp::Foreground, 0, 0, 0, nullptr))
        {
            return FALSE;
        }
        g_foreground.store(0);
        return TRUE;
    }
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (top == nullptr)
    {
        return FALSE;
    }
    // Only the window's own thread activates it; another thread's window is only raised, without
    // activation.
    if (GetWindowThreadProcessId(top, nullptr) == GetCurrentThreadId())
    {
        ActivateWindow(top, WA_ACTIVE);
    }
    else
    {
        SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    NoteForegroundWindow(top);
    BringTopLevelWindowForward(top);
    return TRUE;
}

HWND GetForegroundWindow()
{
    // The stored value is turned back into a handle and checked, so a destroyed foreground window
    // reads as null.
    HWND hwnd = WindowFromValue(g_foreground.load());
    return IsWindow(hwnd) ? hwnd : nullptr;
}

void NoteForegroundWindow(HWND hwnd)
{
    if (hwnd != nullptr)
    {
        g_foreground.store(WindowValue(hwnd));
    }
}

} // namespace win
