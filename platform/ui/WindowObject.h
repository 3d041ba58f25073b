#pragma once

// The layer's record of one window. Internal to platform/ui: product code sees only HWND.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace win
{

struct WindowClassRecord
{
    WNDCLASS wc{};
    std::string name;
    std::vector<BYTE> classExtra;
};

struct WindowObject
{
    HWND handle = nullptr;
    std::shared_ptr<WindowClassRecord> windowClass;
    WNDPROC proc = nullptr;
    HWND parent = nullptr; // null for top-level windows; HWND_MESSAGE for message-only ones
    HWND owner = nullptr;
    std::vector<HWND> children; // bottom of the list is the top of the Z order
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::string text;
    std::vector<BYTE> extra;
    LONG_PTR userData = 0;
    DWORD threadId = 0;
    RECT rect{}; // window rectangle in parent client coordinates (screen for top-level)
    bool destroying = false;
    bool needsPaint = false;
};

// The table of live windows. The lock is a leaf: nothing that sends, posts or waits runs while it
// is held.
std::mutex& WindowsMutex();
std::shared_ptr<WindowObject> FindWindowObject(HWND hwnd);
// All live windows whose thread is threadId (under the lock of the caller's choice).
std::vector<std::shared_ptr<WindowObject>> WindowsOfThread(DWORD threadId);
std::vector<std::shared_ptr<WindowObject>> TopLevelWindows();

// Calls a window's procedure, counting the dispatch depth of the calling thread.
LRESULT InvokeWindowProc(const std::shared_ptr<WindowObject>& window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace win
