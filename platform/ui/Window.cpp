/*
 * Keeps one process-wide registry of window classes and windows behind WindowsMutex, and
 * implements creation, destruction, text and per-window data on top of it. Windows are owned by
 * shared pointers in a map keyed by handle value, mirrored in a raw-pointer index for lookups made
 * with the lock held. Top-level Z order, per-thread paint sets and a layout counter sit alongside.
 * Window procedures run through InvokeWindowProc without the lock. The outermost call on each
 * thread collects deferred actions, so a window destroyed mid-dispatch stays allocated until the
 * stack unwinds. Functions named ...Locked take no lock of their own.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unistd.h>
#include <unordered_map>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/sync/Thread.h"
#include "platform/ui/WindowIndex.h"
#include "platform/ui/DesktopBackend.h"
#include "platform/ui/Display.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Painting.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowObject.h"

namespace win
{

namespace
{

// Where the system puts an overlapped window that leaves its place to it.
constexpr int DEFAULT_WINDOW_OFFSET = 26;

// Class names match without regard to ASCII case: registration and every lookup key the map by
// this lowered form. A null pointer becomes the empty string.
std::string LowerAscii(const char* s)
{
    std::string out = s ? s : "";
    for (char& c : out)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Shared state of all windows and classes. The public functions here reach it under WindowsMutex.
struct Registry
{
    // Owns the window records. Erasing an entry drops the registry's reference, and the record
    // then lives only through other shared pointers.
    std::unordered_map<DWORD, std::shared_ptr<WindowObject>> windows;
    WindowIndex index; // the same windows, for look-ups under the lock
    std::vector<HWND> order; // Z order of top-level windows, topmost first
    // Keyed by the lowered name. The record keeps the name as it was registered.
    std::map<std::string, std::shared_ptr<WindowClassRecord>> classes;
    // Each successful registration returns the next atom from 0xC000 on. This file never looks a
    // class up by atom.
    ATOM nextAtom = 0xC000;
    // Per thread, the windows whose update region is not empty, by handle value: a message loop
    // asks for them on every peek, and a page of Ondine has hundreds of windows that need none.
    std::unordered_map<DWORD, std::set<DWORD>> paintPending;
    std::uint64_t layout = 1; // the layout count; memos start at 0, never a count
};

// Created on first use and never deleted, so no destructor runs for it at exit.
Registry& Reg()
{
    static auto* registry = new Registry;
    return *registry;
}

} // namespace

// A memo is current while it equals this count. Creating or destroying a window, or changing its
// style, bumps the count and makes older memos stale.
std::uint64_t LayoutCountLocked() { return Reg().layout; }

void NoteLayoutChangedLocked() { ++Reg().layout; }

namespace
{

// Number of window procedures running on this thread; 0 outside any dispatch.
thread_local int t_dispatchDepth = 0;
// Points at the outermost InvokeWindowProc frame's local list while a dispatch runs, null
// otherwise.
thread_local std::vector<std::function<void()>>* t_deferred = nullptr;

// Moves each batch out before running it, so an action that appends to the list does not disturb
// the loop. It repeats until a batch leaves the list empty.
void RunDeferred()
{
    while (t_deferred && !t_deferred->empty())
    {
        auto actions = std::move(*t_deferred);
        t_deferred->clear();
        for (auto& action : actions)
        {
            action();
        }
    }
}

void DestroyTree(const std::shared_ptr<WindowObject>& window);

} // namespace

// Guards the registry and the window fields that this file reads under lock, such as text and
// children. It is created once and never deleted.
LightMutex& WindowsMutex()
{
    static auto* mutex = new LightMutex;
    return *mutex;
}

// Returns a shared pointer, so the record outlives the lock and any later destroy. A null or
// unknown handle gives null.
std::shared_ptr<WindowObject> FindWindowObject(HWND hwnd)
{
    if (hwnd == nullptr)
    {
        return nullptr;
    }
    std::lock_guard lock(WindowsMutex());
    auto& windows = Reg().windows;
    auto it = windows.find(WindowValue(hwnd));
    return it == windows.end() ? nullptr : it->second;
}

// Sorted by handle value so callers get a stable order, which unordered_map iteration does not
// give.
std::vector<std::shared_ptr<WindowObject>> WindowsOfThread(DWORD threadId)
{
    std::lock_guard lock(WindowsMutex());
    std::vector<std::shared_ptr<WindowObject>> result;
    for (auto& [value, window] : Reg().windows)
    {
        if (window->threadId == threadId)
        {
            result.push_back(window);
        }
    }
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return WindowValue(a->handle) < WindowValue(b->handle); });
    return result;
}

// Keeps paintPending in step with needsPaint and takes no lock; Unlink calls it under
// WindowsMutex. A thread's set stays in the map, empty, after its last window is cleared.
void SetNeedsPaintLocked(WindowObject& window, bool needsPaint)
{
    window.needsPaint = needsPaint;
    auto& pending = Reg().paintPending;
    if (needsPaint)
    {
        pending[window.threadId].insert(WindowValue(window.handle));
        return;
    }
    auto it = pending.find(window.threadId);
    if (it != pending.end())
    {
        it->second.erase(WindowValue(window.handle));
    }
}

// Handles still in the pending set but already gone from windows are skipped. The result is in
// handle-value order, as std::set keeps it.
std::vector<std::shared_ptr<WindowObject>> WindowsNeedingPaint(DWORD threadId)
{
    std::lock_guard lock(WindowsMutex());
    std::vector<std::shared_ptr<WindowObject>> result;
    auto it = Reg().paintPending.find(threadId);
    if (it == Reg().paintPending.end())
    {
        return result;
    }
    for (DWORD value : it->second)
    {
        auto window = Reg().windows.find(value);
        if (window != Reg().windows.end())
        {
            result.push_back(window->second);
        }
    }
    return result;
}

// Topmost first. Handles in the order list without a record are skipped.
std::vector<std::shared_ptr<WindowObject>> TopLevelWindows()
{
    std::lock_guard lock(WindowsMutex());
    std::vector<std::shared_ptr<WindowObject>> result;
    for (HWND hwnd : Reg().order)
    {
        auto it = Reg().windows.find(WindowValue(hwnd));
        if (it != Reg().windows.end())
        {
            result.push_back(it->second);
        }
    }
    return result;
}

// The same lookup as FindWindowObject, for callers that already hold WindowsMutex.
std::shared_ptr<WindowObject> FindWindowObjectLocked(HWND hwnd)
{
    if (hwnd == nullptr)
    {
        return nullptr;
    }
    auto& windows = Reg().windows;
    auto it = windows.find(WindowValue(hwnd));
    return it == windows.end() ? nullptr : it->second;
}

// The pointer carries no reference. Use it only while WindowsMutex stays held, since Unlink erases
// the entry under that lock.
WindowObject* WindowObjectLocked(HWND hwnd) { return hwnd == nullptr ? nullptr : Reg().index.Find(WindowValue(hwnd)); }

// The list a window is ordered within: its parent's children for a child, or the global Z order
// for a top-level window. There is none for a message-only window or a child whose parent is gone.
std::vector<HWND>* SiblingListLocked(const WindowObject& window)
{
    if (window.parent == HWND_MESSAGE)
    {
        return nullptr;
    }
    if (window.style & WS_CHILD)
    {
        auto parent = FindWindowObjectLocked(window.parent);
        if (!parent)
        {
            return nullptr;
        }
        // Handed out to be reordered.
        ++parent->childrenVersion;
        return &parent->children;
    }
    return &Reg().order;
}

// A window without a procedure goes straight to DefWindowProc and skips the deferral bookkeeping.
// The outermost call on a thread keeps the deferred list on its own stack, so actions deferred at
// any depth wait until the whole stack has unwound.
LRESULT InvokeWindowProc(const std::shared_ptr<WindowObject>& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = window->proc;
    if (proc == nullptr)
    {
        return DefWindowProc(window->handle, message, wParam, lParam);
    }
    std::vector<std::function<void()>> deferred;
    bool outermost = t_dispatchDepth == 0;
    if (outermost)
    {
        t_deferred = &deferred;
    }
    ++t_dispatchDepth;
    // The shared pointer held by the caller keeps the record alive while the handler runs, even
    // when the handler destroys its own window.
    LRESULT result = proc(window->handle, message, wParam, lParam);
    --t_dispatchDepth;
    if (outermost)
    {
        // The depth is already back at 0 here, so an action that defers another runs it at once.
        RunDeferred();
        t_deferred = nullptr;
    }
    return result;
}

// With no dispatch running, the action runs before this returns.
void DeferUntilDispatchReturns(std::function<void()> action)
{
    if (t_dispatchDepth == 0 || t_deferred == nullptr)
    {
        action();
        return;
    }
    t_deferred->push_back(std::move(action));
}

int DispatchDepth() { return t_dispatchDepth; }

// Fails with ERROR_INVALID_PARAMETER on a null class, a null name or a negative extra size. Fails
// with ERROR_CLASS_ALREADY_EXISTS when a name differing only in ASCII case is already taken.
ATOM RegisterClass(const WNDCLASS* wndClass)
{
    if (wndClass == nullptr || wndClass->lpszClassName == nullptr || wndClass->cbWndExtra < 0 ||
        wndClass->cbClsExtra < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(WindowsMutex());
    std::string key = LowerAscii(wndClass->lpszClassName);
    auto& classes = Reg().classes;
    if (classes.count(key))
    {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto record = std::make_shared<WindowClassRecord>();
    record->wc = *wndClass;
    record->name = wndClass->lpszClassName;
    // The copied WNDCLASS still points at the caller's string. Repointing it at the record's own
    // copy keeps GetClassInfo's result valid after the caller's buffer is gone.
    record->wc.lpszClassName = record->name.c_str();
    // cbClsExtra was checked to be non-negative above, so the cast cannot wrap.
    record->classExtra.resize(static_cast<std::size_t>(wndClass->cbClsExtra));
    classes.emplace(key, record);
    return Reg().nextAtom++;
}

// The instance is ignored. Windows already created keep their own shared pointer to the record, so
// removing the class leaves them working.
BOOL UnregisterClass(LPCSTR className, HINSTANCE)
{
    std::lock_guard lock(WindowsMutex());
    if (Reg().classes.erase(LowerAscii(className)) == 0)
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    return TRUE;
}

// Copies the record's WNDCLASS, whose lpszClassName points into the record. A null wndClass also
// reports ERROR_CLASS_DOES_NOT_EXIST.
BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* wndClass)
{
    std::lock_guard lock(WindowsMutex());
    auto it = Reg().classes.find(LowerAscii(className));
    if (it == Reg().classes.end() || wndClass == nullptr)
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *wndClass = it->second->wc;
    return TRUE;
}

// Example: class "Button" with maxCount 4 gives length min(6, 3) = 3, so the buffer holds "But"
// and the call returns 3. On failure the buffer is left as an empty string.
int GetClassName(HWND hwnd, LPSTR buffer, int maxCount)
{
    if (buffer == nullptr || maxCount <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    buffer[0] = '\0';
    auto window = FindWindowObject(hwnd);
    if (!window || !window->windowClass)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const std::string& name = window->windowClass->name;
    const std::size_t length = std::min(name.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

// Steps: resolve the class and parent, build an invisible record, then register it and link it
// into its sibling or Z-order list under the lock. Next it sends WM_NCCREATE and WM_CREATE without
// the lock, then hands the requested style to the window manager. A FALSE from WM_NCCREATE or -1
// from WM_CREATE destroys the window and returns null.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    std::shared_ptr<WindowClassRecord> windowClass;
    std::shared_ptr<WindowObject> parentObject;
    {
        std::lock_guard lock(WindowsMutex());
        auto it = Reg().classes.find(LowerAscii(className));
        if (it == Reg().classes.end())
        {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        windowClass = it->second;
    }
    bool messageOnly = parent == HWND_MESSAGE;
    if (parent != nullptr && !messageOnly)
    {
        parentObject = FindWindowObject(parent);
        if (!parentObject)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    // A child needs a live parent, so a null or HWND_MESSAGE parent fails here.
    if ((style & WS_CHILD) && !parentObject)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }

    auto window = std::make_shared<WindowObject>();
    window->handle = WindowFromValue(AllocateHandleValue());
    window->windowClass = windowClass;
    window->proc = windowClass->wc.lpfnWndProc;
    window->style = style;
    window->exStyle = exStyle;
    window->instance = instance;
    window->text = windowName ? windowName : "";
    window->extra.Reset(static_cast<std::size_t>(windowClass->wc.cbWndExtra));
    window->threadId = GetCurrentThreadId();
    BindQueueToThisThread();
    // An overlapped window left to the system gets a place and size of its choosing: a little in
    // from the screen's top left corner, three quarters of the screen. Other windows get none.
    const bool overlapped = (style & (WS_CHILD | WS_POPUP)) == 0 && !messageOnly;
    // placeChosen is false only for an overlapped window whose x was CW_USEDEFAULT.
    window->placeChosen = !(overlapped && x == CW_USEDEFAULT);
    if (x == CW_USEDEFAULT)
    {
        // y is ignored whenever x is CW_USEDEFAULT, and height likewise follows width below.
        // Example: on an 800x600 screen an overlapped default gets x = y = 26 and a size of 600 by
        // 450.
        x = overlapped ? DEFAULT_WINDOW_OFFSET : 0;
        y = x;
    }
    if (width == CW_USEDEFAULT)
    {
        width = overlapped ? GetSystemMetrics(SM_CXSCREEN) * 3 / 4 : 0;
        height = overlapped ? GetSystemMetrics(SM_CYSCREEN) * 3 / 4 : 0;
    }
    window->rect = RECT{x, y, x + width, y + height};
    // The window is made visible after WM_CREATE, as the system does, so WM_SHOWWINDOW and the
    // first WM_SIZE reach a window that exists.
    DWORD requestedStyle = style;
    window->style &= ~WS_VISIBLE;
    // Only top-level windows keep a menu handle; for a child the same argument becomes its id.
    if (!(style & WS_CHILD))
    {
        window->menu = menu;
    }
    // Runs once rect, style and menu are in place and before the record is registered.
    RecalcClientLocked(*window);
    if (style & WS_CHILD)
    {
        window->parent = parent;
        window->id = reinterpret_cast<UINT_PTR>(menu);
    }
    else if (messageOnly)
    {
        window->parent = HWND_MESSAGE;
    }
    else
    {
        // A popup or overlapped window's "parent" is its owner (the top-level ancestor).
        HWND owner = parent;
        // Climbs through child windows to the first non-child ancestor. A handle that is no longer
        // a window stops the climb and becomes the owner as it is.
        while (owner)
        {
            auto ownerObject = FindWindowObject(owner);
            if (!ownerObject || !(ownerObject->style & WS_CHILD))
            {
                break;
            }
            owner = ownerObject->parent;
        }
        window->owner = owner;
    }

    {
        std::lock_guard lock(WindowsMutex());
        // The map and the index change together under one lock, so no reader sees one without the
        // other.
        Reg().windows.emplace(WindowValue(window->handle), window);
        Reg().index.Insert(WindowValue(window->handle), window.get());
        NoteLayoutChangedLocked();
        if (parentObject && (style & WS_CHILD))
        {
            // Appended last and the version bumped, so GetDlgItem rebuilds its table.
            parentObject->children.push_back(window->handle);
            ++parentObject->childrenVersion;
        }
        else if (!messageOnly)
        {
            auto& order = Reg().order;
            // A new top-level window goes to the top, below the topmost ones unless it is one.
            auto it = order.begin();
            // Example: order [T1, T2, A] with T1 and T2 topmost. A plain window goes in at index
            // 2, before A; a topmost one goes in at index 0.
            if (!(exStyle & WS_EX_TOPMOST))
            {
                while (it != order.end())
                {
                    auto other = FindWindowObjectLocked(*it);
                    if (!other || !(other->exStyle & WS_EX_TOPMOST))
                    {
                        break;
                    }
                    ++it;
                }
            }
            order.insert(it, window->handle);
            window->raisedAt = DesktopRaiseStamp();
        }
    }
    if (!messageOnly && !(parentObject && (style & WS_CHILD)))
    {
        NoteTopLevelWindowCreated();
    }

    // cs lives on this stack frame, so handlers must copy what they need from it during
    // WM_NCCREATE and WM_CREATE.
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
    // WM_CREATE is not sent when WM_NCCREATE returns FALSE.
    if (!InvokeWindowProc(window, WM_NCCREATE, 0, csParam) || InvokeWindowProc(window, WM_CREATE, 0, csParam) == -1)
    {
        DestroyWindow(window->handle);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    // A handler may have destroyed the window itself. Then this returns null without setting an
    // error here.
    if (!IsWindow(window->handle))
    {
        return nullptr;
    }
    // Gets the style as requested, WS_VISIBLE included, which the record had cleared before
    // creation.
    WindowManagerAfterCreate(window, requestedStyle);
    if (!IsWindow(window->handle))
    {
        return nullptr;
    }
    return window->handle;
}

namespace
{

// WM_DESTROY reaches a parent before its children. The child list is copied under the lock so the
// lock is not held during procedure calls.
void SendDestroy(const std::shared_ptr<WindowObject>& window)
{
    InvokeWindowProc(window, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard lock(WindowsMutex());
        children = window->children;
    }
    for (HWND child : children)
    {
        if (auto childObject = FindWindowObject(child))
        {
            SendDestroy(childObject);
        }
    }
}

// Works in the reverse order of SendDestroy: children get WM_NCDESTROY and leave the registry
// before their parent. The window then leaves the map, index, Z order, paint set and its parent's
// child list in one locked step.
void Unlink(const std::shared_ptr<WindowObject>& window)
{
    std::vector<HWND> children;
    {
        std::lock_guard lock(WindowsMutex());
        children = window->children;
    }
    for (HWND child : children)
    {
        if (auto childObject = FindWindowObject(child))
        {
            Unlink(childObject);
        }
    }
    InvokeWindowProc(window, WM_NCDESTROY, 0, 0);
    KillWindowTimers(window->handle, window->threadId);
    std::lock_guard lock(WindowsMutex());
    auto& reg = Reg();
    SetNeedsPaintLocked(*window, false);
    reg.windows.erase(WindowValue(window->handle));
    reg.index.Erase(WindowValue(window->handle));
    NoteLayoutChangedLocked();
    reg.order.erase(std::remove(reg.order.begin(), reg.order.end(), window->handle), reg.order.end());
    if (window->parent && window->parent != HWND_MESSAGE)
    {
        auto it = reg.windows.find(WindowValue(window->parent));
        if (it != reg.windows.end())
        {
            auto& siblings = it->second->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), window->handle), siblings.end());
            ++it->second->childrenVersion;
        }
    }
    // Bumping the version as well lets anyone still holding this record see that its child list
    // changed.
    window->children.clear();
    ++window->childrenVersion;
}

// Order of teardown: owned windows first, then the window manager's before-destroy step,
// WM_DESTROY down the tree, WM_NCDESTROY and removal up the tree, and finally the after-destroy
// step.
void DestroyTree(const std::shared_ptr<WindowObject>& window)
{
    // Owned top-level windows go first, as the system does.
    std::vector<std::shared_ptr<WindowObject>> owned;
    {
        std::lock_guard lock(WindowsMutex());
        for (auto& [value, other] : Reg().windows)
        {
            // Windows already being torn down are skipped, so a nested teardown does not start
            // them twice.
            if (other->owner == window->handle && !other->destroying)
            {
                owned.push_back(other);
            }
        }
    }
    for (auto& other : owned)
    {
        // An owned window created on another thread fails here with ERROR_ACCESS_DENIED and stays.
        DestroyWindow(other->handle);
    }
    WindowManagerBeforeDestroy(window);
    SendDestroy(window);
    Unlink(window);
    WindowManagerAfterDestroy(window);
    // Keep the record alive until the outermost dispatch returns: a handler further up the
    // stack may still read it through its own shared pointer, and this one keeps it for the
    // deferred step.
    DeferUntilDispatchReturns([window] {});
}

} // namespace

// Only the creating thread may destroy a window. A second call while destruction is under way
// returns TRUE and does nothing.
BOOL DestroyWindow(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (window->threadId != GetCurrentThreadId())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (window->destroying)
    {
        return TRUE;
    }
    // Set before DestroyTree, so calls made by handlers during the teardown see it.
    window->destroying = true;
    DestroyTree(window);
    return TRUE;
}

// A local record is enough. Otherwise the handle counts only when IsRemoteWindow accepts it and
// the desktop can describe it.
BOOL IsWindow(HWND hwnd)
{
    if (FindWindowObject(hwnd) != nullptr)
    {
        return TRUE;
    }
    return IsRemoteWindow(hwnd) && Desktop().Describe(hwnd) ? TRUE : FALSE;
}

// A null proc falls back to DefWindowProc.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

// Messages not handled below go to DefWindowProcExtended. WM_NCCREATE answers TRUE so that
// creation goes ahead.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto window = FindWindowObject(hwnd);
    switch (message)
    {
    case WM_NCCREATE:
        return TRUE;
    // By default closing destroys the window. A procedure that handles WM_CLOSE itself can keep
    // the window alive.
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT:
        if (window)
        {
            DWORD style;
            {
                std::lock_guard lock(WindowsMutex());
                // A null lParam sets the empty string. The style is read under the same lock, and
                // the lock is released before the caption and desktop are updated.
                window->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
                style = window->style;
            }
            // A top-level window's title shows in its caption and on the desktop: both follow.
            if (!(style & WS_CHILD))
            {
                NotifyWindowPlacement(hwnd);
                if ((style & WS_CAPTION) == WS_CAPTION)
                {
                    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
                }
            }
        }
        // Returns TRUE even when the handle has no local record.
        return TRUE;
    case WM_GETTEXT:
    {
        // wParam is the buffer size including the terminator. Example: text "Hello" with wParam 3
        // copies "He" and returns 2.
        if (!window || wParam == 0 || lParam == 0)
        {
            return 0;
        }
        std::lock_guard lock(WindowsMutex());
        std::size_t n = std::min<std::size_t>(window->text.size(), static_cast<std::size_t>(wParam) - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), window->text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        if (window)
        {
            std::lock_guard lock(WindowsMutex());
            return static_cast<LRESULT>(window->text.size());
        }
        return 0;
    default:
        return DefWindowProcExtended(hwnd, message, wParam, lParam);
    }
}

// Negative indexes name the fixed fields. Others are byte offsets into the cbWndExtra bytes and
// need room for a whole LONG_PTR. Example: with cbWndExtra 16 and an 8-byte LONG_PTR, offsets 0 to
// 8 are allowed. An unlisted negative index gives ERROR_INVALID_INDEX.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    std::lock_guard lock(WindowsMutex());
    WindowObject* window = WindowObjectLocked(hwnd);
    if (!window)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index)
    {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT:
        // Gives the parent for a child and the owner for any other window.
        return reinterpret_cast<LONG_PTR>((window->style & WS_CHILD) ? window->parent : window->owner);
    case GWLP_ID:
        return static_cast<LONG_PTR>(window->id);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(window->exStyle);
    case GWLP_USERDATA:
        return window->userData;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > window->extra.size())
    {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value = 0;
    // memcpy reads the bytes at any offset, aligned or not.
    std::memcpy(&value, window->extra.data() + index, sizeof value);
    return value;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    std::lock_guard lock(WindowsMutex());
    WindowObject* window = WindowObjectLocked(hwnd);
    if (!window)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR previous = 0;
    switch (index)
    {
    case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(window->proc);
        window->proc = reinterpret_cast<WNDPROC>(value);
        return previous;
    // A new id changes the parent's lookup by id, so the parent's childrenVersion is bumped and
    // GetDlgItem rebuilds.
    case GWLP_ID:
        previous = static_cast<LONG_PTR>(window->id);
        window->id = static_cast<UINT_PTR>(value);
        if (window->parent != nullptr && window->parent != HWND_MESSAGE)
        {
            if (auto parent = FindWindowObjectLocked(window->parent))
            {
                ++parent->childrenVersion;
            }
        }
        return previous;
    case GWL_STYLE:
        previous = static_cast<LONG_PTR>(window->style);
        window->style = static_cast<DWORD>(value);
        // The layout count moves only when the style really changed. An extended-style change
        // leaves it alone.
        if (window->style != static_cast<DWORD>(previous))
        {
            NoteLayoutChangedLocked();
        }
        return previous;
    case GWL_EXSTYLE:
        previous = static_cast<LONG_PTR>(window->exStyle);
        window->exStyle = static_cast<DWORD>(value);
        return previous;
    case GWLP_USERDATA:
        previous = window->userData;
        window->userData = value;
        return previous;
    default:
        break;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > window->extra.size())
    {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // The old bytes are read before the new value overwrites them.
    std::memcpy(&previous, window->extra.data() + index, sizeof previous);
    std::memcpy(window->extra.data() + index, &value, sizeof value);
    return previous;
}

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    if (!IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through WM_SETTEXT, so the window's own procedure sees the change and can refuse it.
    return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount)
{
    // A null buffer or a size of 0 or less returns 0 without setting an error.
    if (maxCount <= 0 || buffer == nullptr)
    {
        return 0;
    }
    buffer[0] = '\0';
    if (!FindWindowObject(hwnd) && IsRemoteWindow(hwnd))
    {
        // Another process's title comes from the desktop: a buffer pointer cannot cross.
        auto info = Desktop().Describe(hwnd);
        if (!info)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        std::size_t n = std::min(info->title.size(), static_cast<std::size_t>(maxCount - 1));
        std::memcpy(buffer, info->title.data(), n);
        buffer[n] = '\0';
        return static_cast<int>(n);
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    if (!FindWindowObject(hwnd) && IsRemoteWindow(hwnd))
    {
        auto info = Desktop().Describe(hwnd);
        return info ? static_cast<int>(info->title.size()) : 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// A child reports its parent. Of top-level windows, only a popup reports its owner; an overlapped
// window gives null.
HWND GetParent(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        return nullptr;
    }
    if (window->style & WS_CHILD)
    {
        return window->parent;
    }
    return (window->style & WS_POPUP) ? window->owner : nullptr;
}

HWND GetWindowOwner(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    return window ? window->owner : nullptr;
}

// A window without WS_CHILD gives 0.
int GetDlgCtrlID(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    return (window && (window->style & WS_CHILD)) ? static_cast<int>(window->id) : 0;
}

HWND GetDlgItem(HWND parent, int id)
{
    std::lock_guard lock(WindowsMutex());
    WindowObject* window = WindowObjectLocked(parent);
    if (!window)
    {
        return nullptr;
    }
    // A page refreshing its controls asks for dozens of them on every timer tick: the children's
    // ids are looked up in a table sorted by id, made again after the children change.
    DlgItemTable& table = window->dlgItems;
    if (table.version != window->childrenVersion)
    {
        table.items.clear();
        for (HWND child : window->children)
        {
            if (const WindowObject* found = WindowObjectLocked(child))
            {
                table.items.emplace_back(static_cast<int>(found->id), child);
            }
        }
        // stable_sort keeps children with equal ids in creation order, so lower_bound finds the
        // first one created.
        std::stable_sort(table.items.begin(), table.items.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        table.version = window->childrenVersion;
    }
    auto item = std::lower_bound(table.items.begin(), table.items.end(), id,
                                 [](const auto& entry, int wanted) { return entry.first < wanted; });
    if (item != table.items.end() && item->first == id)
    {
        return item->second;
    }
    // Both a missing parent and a missing id give null, and only the missing id sets an error.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

// Returns a copy taken under the lock, so later changes to the tree do not affect it.
std::vector<HWND> GetChildWindows(HWND parent)
{
    auto window = FindWindowObject(parent);
    if (!window)
    {
        return {};
    }
    std::lock_guard lock(WindowsMutex());
    return window->children;
}

// When the handle is neither local nor accepted by IsRemoteWindow, both the thread and process ids
// are 0. A local window reports this process's id and its creating thread.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        std::optional<DesktopWindowInfo> info;
        if (IsRemoteWindow(hwnd))
        {
            info = Desktop().Describe(hwnd);
        }
        if (processId)
        {
            *processId = info ? info->processId : 0;
        }
        return info ? info->threadId : 0;
    }
    if (processId)
    {
        *processId = static_cast<DWORD>(::getpid());
    }
    return window->threadId;
}

} // namespace win
