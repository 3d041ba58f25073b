#pragma once

// The layer's record of one window. Internal to platform/ui: product code sees only HWND.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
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

// A window's words (its class's cbWndExtra bytes). A control updated on every timer tick reads
// and writes them each time, so the first few live in the window record itself.
class WindowWords
{
public:
    // The given number of zero bytes.
    void Reset(std::size_t size)
    {
        m_size = static_cast<std::uint32_t>(size);
        m_inline.fill(0);
        m_heap = size > INLINE ? std::make_unique<BYTE[]>(size) : nullptr;
    }
    std::size_t size() const { return m_size; }
    BYTE* data() { return m_heap ? m_heap.get() : m_inline.data(); }
    const BYTE* data() const { return m_heap ? m_heap.get() : m_inline.data(); }

private:
    static constexpr std::size_t INLINE = 16;
    std::uint32_t m_size = 0;
    std::array<BYTE, INLINE> m_inline{};
    std::unique_ptr<BYTE[]> m_heap;
};

// What GetDlgItem found under a window: every child's id, in the order of the ids and, for
// children alike in id, in Z order. It holds while the window's children version stands.
struct DlgItemTable
{
    std::uint64_t version = ~std::uint64_t{0};
    std::vector<std::pair<int, HWND>> items;
};

struct alignas(64) WindowObject
{
    HWND handle = nullptr;
    // First, on the record's first two cache lines, what the drawing of a control reads on every
    // update: its client rectangle, its words and GetDC's memo.
    RECT client{}; // client rectangle in the same coordinates as rect
    WindowWords extra;
    // GetDC's last answer for the client area: its origin and clip on the top-level window's
    // surface. It holds while the layout count it was worked out at stands.
    struct DcMemo
    {
        std::uint64_t layout = 0;
        const WindowObject* top = nullptr;
        POINT origin{0, 0};
        // The clip: one rectangle for nearly every control, kept here; a longer one in several.
        std::uint32_t clipCount = 0;
        RECT firstClip{};
        std::vector<RECT> several;

        const RECT* Clip() const { return clipCount > 1 ? several.data() : &firstClip; }
        void SetClip(const std::vector<RECT>& clip)
        {
            clipCount = static_cast<std::uint32_t>(clip.size());
            if (clip.size() == 1)
            {
                firstClip = clip[0];
                several.clear();
            }
            else
            {
                several = clip;
            }
        }
    };
    DcMemo dcMemo;

    std::shared_ptr<WindowClassRecord> windowClass;
    WNDPROC proc = nullptr;
    HWND parent = nullptr; // null for top-level windows; HWND_MESSAGE for message-only ones
    HWND owner = nullptr;
    std::vector<HWND> children; // Z order: the first child is the topmost (creation order by default)
    // Counts every change that may reorder the children or their ids; GetDlgItem's table holds
    // only while the count stands.
    std::uint64_t childrenVersion = 0;
    DlgItemTable dlgItems;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::string text;
    LONG_PTR userData = 0;
    DWORD threadId = 0;
    RECT rect{}; // window rectangle in parent client coordinates (screen for top-level)
    HMENU menu = nullptr; // menu bar of a top-level window
    bool destroying = false;
    bool needsPaint = false; // kept equal to "update region not empty"
    std::vector<RECT> update; // update region, client coordinates
    bool eraseNeeded = false;
    bool ncPaintNeeded = false;
    bool redraw = true; // WM_SETREDRAW
    RECT restored{}; // rectangle before minimising or maximising
    // False for an overlapped window created at CW_USEDEFAULT until it is moved: the desktop may
    // choose its place (a window manager does), as the system chooses it on Windows.
    bool placeChosen = true;
    std::uint64_t raisedAt = 0; // desktop-wide stamp of the last move to the top (top-level windows)
    // The framebuffer of a top-level window; children draw into their top-level's.
    std::shared_ptr<void> surface;
    // Each standard scroll bar's range, page and position (SetScrollInfo), and where its thumb
    // is while dragged.
    struct ScrollState
    {
        int min = 0;
        int max = 0;
        UINT page = 0;
        int pos = 0;
        int trackPos = 0;
        bool tracking = false;
    };
    ScrollState hscroll;
    ScrollState vscroll;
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
