#include "platform/ui/Desktop.h"

#include <atomic>
#include <cstring>

#include "platform/sync/Thread.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Message.h"
#include "platform/ui/WindowObject.h"

namespace win
{

namespace
{

std::atomic<DWORD> g_foreground{0};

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
    for (auto& window : TopLevelWindows())
    {
        std::string title;
        std::string cls;
        {
            std::lock_guard lock(WindowsMutex());
            title = window->text;
            cls = window->windowClass ? window->windowClass->name : "";
        }
        if (className != nullptr && !SameNoCase(cls, className))
        {
            continue;
        }
        if (windowName != nullptr && title != windowName)
        {
            continue;
        }
        return window->handle;
    }
    return nullptr;
}

HWND FindTopLevelWindowByTitlePrefix(const std::string& prefix, HWND after)
{
    auto tops = TopLevelWindows();
    std::size_t start = 0;
    if (after != nullptr)
    {
        start = tops.size();
        for (std::size_t i = 0; i < tops.size(); ++i)
        {
            if (tops[i]->handle == after)
            {
                start = i + 1;
                break;
            }
        }
    }
    for (std::size_t i = start; i < tops.size(); ++i)
    {
        char buffer[256];
        int n = GetWindowText(tops[i]->handle, buffer, sizeof buffer);
        if (n > 0 && std::strncmp(buffer, prefix.c_str(), prefix.size()) == 0)
        {
            return tops[i]->handle;
        }
    }
    return nullptr;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (top == nullptr)
    {
        return FALSE;
    }
    if (GetWindowThreadProcessId(top, nullptr) == GetCurrentThreadId())
    {
        ActivateWindow(top, WA_ACTIVE);
    }
    else
    {
        SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    NoteForegroundWindow(top);
    return TRUE;
}

HWND GetForegroundWindow()
{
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
