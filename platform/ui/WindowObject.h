#pragma once

// The layer's record of one window. Internal to platform/ui: product code sees only HWND.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sync/LightMutex.h"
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
    std::vector<HWND> children; // Z order: the first child is the topmost (creation order by default)
    // Counts every change that may reorder the children or their ids; GetDlgItem's memo of the
    // child it found for an id holds only while the count stands.
    std::uint64_t childrenVersion = 0;
    std::unordered_map<int, std::pair<HWND, std::uint64_t>> dlgItemMemo;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::string text;
    std::vector<BYTE> extra;
    LONG_PTR userData = 0;
    DWORD threadId = 0;
    RECT rect{}; // window rectangle in parent client coordinates (screen for top-level)
    RECT client{}; // client rectangle in the same coordinates
    HMENU menu = nullptr; // menu bar of a top-level window
    bool destroying = false;
    bool needsPaint = false; // kept equal to "update region not empty"
    std::vector<RECT> update; // update region, client coordinates
    bool eraseNeeded = false;
    bool ncPaintNeeded = false;
    bool redraw = true; // WM_SETREDRAW
    RECT restored{}; // rectangle before minimising or maximising
    std::uint64_t raisedAt = 0; // desktop-wide stamp of the last move to the top (top-level windows)
    // The framebuffer of a top-level window; children draw into their top-level's.
    std::shared_ptr<void> surface;
    // GetDC's last answer for the client area: its origin and clip on the top-level window's
    // surface. It holds while the layout count it was worked out at stands.
    struct DcMemo
    {
        std::uint64_t layout = 0;
        const WindowObject* top = nullptr;
        POINT origin{0, 0};
        std::vector<RECT> clip;
    };
    DcMemo dcMemo;
};

// The table of live windows. The lock is a leaf: nothing that sends, posts or waits runs while it
// is held.
LightMutex& WindowsMutex();
std::shared_ptr<WindowObject> FindWindowObject(HWND hwnd);
// All live windows whose thread is threadId (under the lock of the caller's choice).
std::vector<std::shared_ptr<WindowObject>> WindowsOfThread(DWORD threadId);
std::vector<std::shared_ptr<WindowObject>> TopLevelWindows();
// The one way needsPaint changes: it keeps the thread's list of windows to paint. Lock held.
void SetNeedsPaintLocked(WindowObject& window, bool needsPaint);
// The live windows of threadId that need painting, in the order of their handle values.
std::vector<std::shared_ptr<WindowObject>> WindowsNeedingPaint(DWORD threadId);

std::shared_ptr<WindowObject> FindWindowObjectLocked(HWND hwnd);
// The same without a reference of its own, for look-ups on every drawing call: valid only while
// the lock stays held.
WindowObject* WindowObjectLocked(HWND hwnd);
// The Z-ordered list a window belongs to (its parent's children or the top-level windows), top
// first; null for message-only windows. Call with WindowsMutex held.
std::vector<HWND>* SiblingListLocked(const WindowObject& window);
// Recomputes the client rectangle from the window rectangle, styles and menu. Lock held.
void RecalcClientLocked(WindowObject& window);
// The layout count: it changes whenever a window is created or destroyed, or a window's place,
// styles, parent, Z order or surface changes, so what was worked out from the windows' layout
// holds while it stands. Lock held for both.
std::uint64_t LayoutCountLocked();
void NoteLayoutChangedLocked();

// Steps of the windowing layer inside creation and destruction.
void WindowManagerAfterCreate(const std::shared_ptr<WindowObject>& window, DWORD requestedStyle);
void WindowManagerBeforeDestroy(const std::shared_ptr<WindowObject>& window);
void WindowManagerAfterDestroy(const std::shared_ptr<WindowObject>& window);

// DefWindowProc for the messages of the windowing layer (geometry, activation, painting).
LRESULT DefWindowProcExtended(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Calls a window's procedure, counting the dispatch depth of the calling thread.
LRESULT InvokeWindowProc(const std::shared_ptr<WindowObject>& window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace win
