/*
 * Maps window handles to framework objects and runs their messages. A permanent map holds the
 * objects attached by Attach; FromHandle falls back to throwaway wrappers kept in a temporary map
 * until DeleteTempMap. CreateEx marks the object as being created on this thread, so AfxWndProc
 * attaches it at its window's first message; windows of classes with their own procedure are
 * subclassed after creation instead. AfxWndProc records the current message and calls WindowProc,
 * which tries OnWndMsg (commands, notifications, reflection to controls, then the message table)
 * before DefWindowProc, and which detaches the object and calls PostNcDestroy at WM_NCDESTROY.
 */
#include "platform/framework/Wnd.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/framework/App.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/DataExchange.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Notify.h"
#include "platform/ui/Painting.h"
#include "platform/ui/SystemMetrics.h"

namespace
{

// Handle maps are per process; windows are used on their own thread only, but the maps are
// shared, so they take a lock.
std::mutex g_mapMutex;
// Allocated once and never freed, so the map still exists while other static objects are destroyed
// at exit. Each entry is keyed by the value WindowValue gives for the handle.
std::unordered_map<win::DWORD, CWnd*>& PermanentMap()
{
    static auto* map = new std::unordered_map<win::DWORD, CWnd*>;
    return *map;
}
// The map owns its wrappers: erasing an entry or swapping the map out destroys them.
std::unordered_map<win::DWORD, std::unique_ptr<CWnd>>& TemporaryMap()
{
    static auto* map = new std::unordered_map<win::DWORD, std::unique_ptr<CWnd>>;
    return *map;
}

// The object being created on this thread: attached to its window at the window's first message.
thread_local CWnd* t_creating = nullptr;
// The message being handled by a framework window on this thread.
thread_local const win::MSG* t_currentMessage = nullptr;
// The window whose data exchange is running: its controls' notifications are not acted on.
thread_local win::HWND t_lockoutNotifyWindow = nullptr;

} // namespace

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd* AfxWndFromHandle(win::HWND hwnd)
{
    return CWnd::FromHandle(hwnd);
}

const win::MSG* AfxGetCurrentMessage()
{
    return t_currentMessage;
}

const MessageMap* CWnd::GetThisMessageMap()
{
    // CWnd handles nothing through a table: what no derived table takes goes to Default().
    static const MessageMap map{&CCmdTarget::GetThisMessageMap, nullptr, 0};
    return &map;
}

CWnd::~CWnd()
{
    if (m_hWnd != nullptr)
    {
        // An object going away before its window: the window keeps running on its class
        // procedure, without this object.
        if (m_pfnSuper != nullptr && win::IsWindow(m_hWnd))
        {
            win::SetWindowLongPtr(m_hWnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(m_pfnSuper));
        }
        // Detach removes the permanent entry only when it still points at this object.
        Detach();
    }
}

// Never creates anything: a handle with no attached object gives null.
CWnd* CWnd::FromHandlePermanent(win::HWND hwnd)
{
    std::lock_guard lock(g_mapMutex);
    auto it = PermanentMap().find(win::WindowValue(hwnd));
    return it == PermanentMap().end() ? nullptr : it->second;
}

// A handle with no attached object gets a wrapper made on first request and returns that same
// pointer until DeleteTempMap frees it, so callers must not keep it past that. A null handle gives
// null.
CWnd* CWnd::FromHandle(win::HWND hwnd)
{
    if (hwnd == nullptr)
    {
        return nullptr;
    }
    if (CWnd* permanent = FromHandlePermanent(hwnd))
    {
        return permanent;
    }
    std::lock_guard lock(g_mapMutex);
    // operator[] inserts an empty pointer on the first lookup, and the wrapper is made just below.
    auto& temporary = TemporaryMap()[win::WindowValue(hwnd)];
    if (!temporary)
    {
        temporary = std::make_unique<CWnd>();
        temporary->m_hWnd = hwnd;
    }
    return temporary.get();
}

// Swaps the map out under the lock and frees the wrappers afterwards, outside the lock, when
// doomed goes out of scope.
void CWnd::DeleteTempMap()
{
    std::unordered_map<win::DWORD, std::unique_ptr<CWnd>> doomed;
    {
        std::lock_guard lock(g_mapMutex);
        doomed.swap(TemporaryMap());
    }
    // Clearing each handle first makes ~CWnd skip its branch that restores the window procedure
    // and detaches.
    for (auto& [value, wnd] : doomed)
    {
        wnd->m_hWnd = nullptr; // a wrapper never owns its window
    }
}

// Fails on a null handle or when this object already holds a window. A handle already in the
// permanent map is handed over to this object, and any temporary wrapper for it is dropped so
// FromHandle now returns this object.
bool CWnd::Attach(win::HWND hwnd)
{
    if (hwnd == nullptr || m_hWnd != nullptr)
    {
        return false;
    }
    std::lock_guard lock(g_mapMutex);
    PermanentMap()[win::WindowValue(hwnd)] = this;
    TemporaryMap().erase(win::WindowValue(hwnd));
    m_hWnd = hwnd;
    return true;
}

// Removes the map entry only when it names this object, so a stale object cannot unmap the
// handle's current owner. Returns the old handle, or null if there was none.
win::HWND CWnd::Detach()
{
    win::HWND hwnd = m_hWnd;
    if (hwnd != nullptr)
    {
        std::lock_guard lock(g_mapMutex);
        auto it = PermanentMap().find(win::WindowValue(hwnd));
        if (it != PermanentMap().end() && it->second == this)
        {
            PermanentMap().erase(it);
        }
    }
    m_hWnd = nullptr;
    return hwnd;
}

bool CWnd::SubclassWindow(win::HWND hwnd)
{
    if (!Attach(hwnd))
    {
        return false;
    }
    // The previous procedure is kept so DefWindowProc can pass unhandled messages on to it.
    auto previous = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&AfxWndProc)));
    // A window of a framework class already runs through AfxWndProc; its own procedure is then
    // DefWindowProc.
    m_pfnSuper = previous == &AfxWndProc ? nullptr : previous;
    return true;
}

bool CWnd::SubclassDlgItem(win::UINT id, CWnd* parent)
{
    // A null parent looks the id up with a null window handle.
    win::HWND child = win::GetDlgItem((parent ? parent->m_hWnd : nullptr), static_cast<int>(id));
    return child != nullptr && SubclassWindow(child);
}

// Restores the saved procedure only while the window still exists, then drops the object from the
// map and returns the handle.
win::HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper != nullptr && win::IsWindow(m_hWnd))
    {
        win::SetWindowLongPtr(m_hWnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(m_pfnSuper));
    }
    m_pfnSuper = nullptr;
    return Detach();
}

void AfxHookWindowCreate(CWnd* wnd)
{
    t_creating = wnd;
}

win::CREATESTRUCT CWnd::MakeCreateStruct(win::DWORD exStyle, const char* className, const char* windowName,
                                         win::DWORD style, int x, int y, int width, int height, win::HWND parent,
                                         win::UINT_PTR idOrMenu, void* param)
{
    win::CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<win::LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = reinterpret_cast<win::HMENU>(idOrMenu);
    cs.lpCreateParams = param;
    return cs;
}

bool CWnd::CreateEx(win::DWORD exStyle, const char* className, const char* windowName, win::DWORD style,
                    int x, int y, int width, int height, win::HWND parent, win::UINT_PTR idOrMenu,
                    void* param)
{
    win::CREATESTRUCT cs =
        MakeCreateStruct(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu, param);
    // A refusal from PreCreateWindow counts as a failed creation: PostNcDestroy still runs, so an
    // object that frees itself there does so.
    if (!PreCreateWindow(cs))
    {
        PostNcDestroy();
        return false;
    }

    // Saved and restored so a window created during another window's creation messages leaves the
    // outer pending object in place afterwards.
    CWnd* outer = t_creating;
    AfxHookWindowCreate(this);
    win::HWND hwnd =
        win::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<win::DWORD>(cs.style), cs.x,
                            cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, nullptr, cs.lpCreateParams);
    // AfxWndProc clears t_creating when it attaches the pending object, so null here means this
    // window's messages reached AfxWndProc during creation.
    bool attachedEarly = t_creating == nullptr;
    t_creating = outer;
    if (hwnd == nullptr)
    {
        // The object was attached during creation, but the window was not made; any mapping that
        // is left is dropped.
        if (attachedEarly && m_hWnd != nullptr)
        {
            Detach();
        }
        if (!attachedEarly)
        {
            // No message ever reached the object: it cleans up as if its window had gone.
            PostNcDestroy();
        }
        return false;
    }
    if (!attachedEarly)
    {
        // A class whose procedure is not the framework's (a control): attach now.
        SubclassWindow(hwnd);
    }
    // True only if this object now holds the new handle; false, for example, when SubclassWindow
    // could not attach because the object already had a window.
    return m_hWnd == hwnd;
}

win::BOOL CWnd::PreCreateWindow(win::CREATESTRUCT&)
{
    return win::TRUE;
}

bool CWnd::Create(const char* className, const char* windowName, win::DWORD style, const win::RECT& rect,
                  CWnd* parent, win::UINT id, void* param)
{
    // WS_CHILD is always added, and the rectangle becomes position and size: {10, 20, 110, 70}
    // gives x 10, y 20, width 100, height 50.
    return CreateEx(0, className, windowName, style | win::WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, (parent ? parent->m_hWnd : nullptr), id,
                    param);
}

bool CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
    {
        return false;
    }
    // False when the object has no window or the system refuses the destroy.
    return win::DestroyWindow(m_hWnd) != win::FALSE;
}

win::LRESULT AfxWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // The first message for a window being created: the pending object is attached to it, and
    // clearing m_pfnSuper sends unhandled messages to the system default procedure.
    if (wnd == nullptr && t_creating != nullptr)
    {
        wnd = t_creating;
        t_creating = nullptr;
        wnd->Attach(hwnd);
        wnd->m_pfnSuper = nullptr;
    }
    if (wnd == nullptr)
    {
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }

    // The current message is saved per object and per thread, and the outer values are restored
    // afterwards, so a message sent while another is being handled leaves Default() working on the
    // outer message once it returns.
    win::MSG current{hwnd, message, wParam, lParam, 0, {}};
    const win::MSG* outer = wnd->m_pCurrentMsg;
    const win::MSG* outerThread = t_currentMessage;
    wnd->m_pCurrentMsg = &current;
    t_currentMessage = &current;
    win::LRESULT result = wnd->WindowProc(message, wParam, lParam);
    t_currentMessage = outerThread;
    // The object may be gone now (a frame frees itself after WM_NCDESTROY).
    if (message == win::WM_NCDESTROY)
    {
        return result;
    }
    // Restores the object's message pointer only when the handle still maps to the same object,
    // since a handler may have detached it.
    if (CWnd::FromHandlePermanent(hwnd) == wnd)
    {
        wnd->m_pCurrentMsg = outer;
    }
    return result;
}

win::LRESULT CWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    win::LRESULT result = 0;
    // Unhandled messages go to DefWindowProc, which passes them to the subclassed procedure or to
    // the system default.
    if (!OnWndMsg(message, wParam, lParam, &result))
    {
        result = DefWindowProc(message, wParam, lParam);
    }
    if (message == win::WM_NCDESTROY)
    {
        // Detaching before PostNcDestroy lets the object delete itself there without leaving a map
        // entry that points at freed memory.
        Detach();
        m_pfnSuper = nullptr;
        m_pCurrentMsg = nullptr;
        // The main window's end is the end of the application's message loop.
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this)
        {
            app->m_pMainWnd = nullptr;
            win::PostQuitMessage(0);
        }
        PostNcDestroy();
    }
    return result;
}

bool CWnd::OnWndMsg(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result)
{
    if (message == win::WM_COMMAND)
    {
        // Commands and notifications never go through the message table: a handled command gives
        // 0, and an unhandled one returns false so it reaches the default procedure.
        if (OnCommand(wParam, lParam))
        {
            *result = 0;
            return true;
        }
        return false;
    }
    if (message == win::WM_NOTIFY)
    {
        win::LRESULT notifyResult = 0;
        if (OnNotify(wParam, lParam, &notifyResult))
        {
            *result = notifyResult;
            return true;
        }
        return false;
    }
    const MessageMapEntry* entry = FindMessageEntry(message);
    // For the WM_CTLCOLOR family, a table entry for the exact message comes first; without one,
    // the control named by lParam may answer, and only then is the generic WM_CTLCOLOR entry
    // looked up.
    if (entry == nullptr && message >= win::WM_CTLCOLORMSGBOX && message <= win::WM_CTLCOLORSTATIC)
    {
        if (ReflectToChild(reinterpret_cast<win::HWND>(lParam), message, wParam, lParam, result))
        {
            return true;
        }
        entry = FindMessageEntry(WM_CTLCOLOR);
    }
    if (entry == nullptr && (message == win::WM_DRAWITEM || message == win::WM_MEASUREITEM))
    {
        // The owner-drawn control draws itself when its class does.
        win::HWND item = wParam != 0 ? win::GetDlgItem(m_hWnd, static_cast<int>(wParam)) : nullptr;
        if (item != nullptr && ReflectToChild(item, message, wParam, lParam, result))
        {
            return true;
        }
    }
    if (entry == nullptr)
    {
        return false;
    }
    *result = entry->onMessage(this, wParam, lParam);
    return true;
}

bool CWnd::ReflectToChild(win::HWND child, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                          win::LRESULT* result)
{
    // Reflecting to itself is refused, so a window never answers its own reflected message; only
    // windows with a permanent object can answer.
    if (child == nullptr || child == m_hWnd)
    {
        return false;
    }
    CWnd* control = FromHandlePermanent(child);
    return control != nullptr && control->OnChildNotify(message, wParam, lParam, result);
}

// By default only WM_NOTIFY is answered, through a NotifyReflect entry matching the notification
// code with id 0; every other message gives false.
bool CWnd::OnChildNotify(win::UINT message, win::WPARAM, win::LPARAM lParam, win::LRESULT* result)
{
    if (message == win::WM_NOTIFY)
    {
        auto* header = reinterpret_cast<win::NMHDR*>(lParam);
        const MessageMapEntry* entry =
            header ? FindCommandEntry(MessageEntryKind::NotifyReflect, 0, header->code) : nullptr;
        if (entry == nullptr)
        {
            return false;
        }
        win::LRESULT notifyResult = 0;
        entry->onNotify(this, header, &notifyResult);
        *result = notifyResult;
        return true;
    }
    return false;
}

bool CWnd::OnCommand(win::WPARAM wParam, win::LPARAM lParam)
{
    // For example, wParam 0x00010064 gives id 100 and code 1.
    win::UINT id = win::LOWORD(wParam);
    win::UINT code = win::HIWORD(wParam);
    win::LRESULT ignored = 0;
    // A nonzero lParam means the command came from a control. While this window's data exchange
    // runs, such commands are reported handled and dropped; menu and accelerator commands, with
    // lParam 0, still pass.
    if (lParam != 0 && t_lockoutNotifyWindow != nullptr && t_lockoutNotifyWindow == m_hWnd)
    {
        return true;
    }
    if (lParam != 0 &&
        ReflectToChild(reinterpret_cast<win::HWND>(lParam), win::WM_COMMAND, wParam, lParam, &ignored))
    {
        return true;
    }
    return OnCmdMsg(id, code, nullptr);
}

bool CWnd::OnNotify(win::WPARAM, win::LPARAM lParam, win::LRESULT* result)
{
    auto* header = reinterpret_cast<win::NMHDR*>(lParam);
    if (header == nullptr)
    {
        return false;
    }
    // The sending control gets the first chance to answer before this window's own notify entries
    // are searched by control id and code.
    if (ReflectToChild(header->hwndFrom, win::WM_NOTIFY, 0, lParam, result))
    {
        return true;
    }
    const MessageMapEntry* entry =
        FindCommandEntry(MessageEntryKind::Notify, static_cast<win::UINT>(header->idFrom), header->code);
    if (entry == nullptr)
    {
        return false;
    }
    entry->onNotify(this, header, result);
    return true;
}

bool CWnd::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    struct Lockout
    {
        // Saves the outer window and restores it in its destructor, so nested exchanges and
        // exceptions leave the lockout as it was.
        explicit Lockout(win::HWND hwnd) : outer(t_lockoutNotifyWindow) { t_lockoutNotifyWindow = hwnd; }
        ~Lockout() { t_lockoutNotifyWindow = outer; }
        Lockout(const Lockout&) = delete;
        Lockout& operator=(const Lockout&) = delete;
        win::HWND outer;
    } lockout(m_hWnd);
    bool ok = true;
    try
    {
        // Only a CUserException becomes false; any other exception leaves this function, with the
        // lockout still restored.
        DoDataExchange(&dx);
    }
    catch (const CUserException&)
    {
        // The failing exchange has told the user and put the focus on the control.
        ok = false;
    }
    return ok;
}

void CWnd::DoDataExchange(CDataExchange*) {}

win::LRESULT CWnd::Default()
{
    // Outside any message there is nothing to pass on, so the result is 0.
    if (m_pCurrentMsg == nullptr)
    {
        return 0;
    }
    return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

win::LRESULT CWnd::DefWindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (m_pfnSuper != nullptr)
    {
        return win::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return win::DefWindowProc(m_hWnd, message, wParam, lParam);
}

win::BOOL CWnd::PreTranslateMessage(win::MSG*)
{
    return win::FALSE;
}

win::BOOL CWnd::WalkPreTranslateTree(win::HWND stop, win::MSG* msg)
{
    // Walks from the message's window up through its parents, including stop, and the first object
    // that takes the message ends the walk; if stop is not an ancestor, the walk goes on to the
    // top-level window.
    for (win::HWND hwnd = msg->hwnd; hwnd != nullptr; hwnd = win::GetParent(hwnd))
    {
        CWnd* wnd = FromHandlePermanent(hwnd);
        if (wnd != nullptr && wnd->PreTranslateMessage(msg))
        {
            return win::TRUE;
        }
        if (hwnd == stop)
        {
            break;
        }
    }
    return win::FALSE;
}

void CWnd::SendMessageToDescendants(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, bool deep,
                                    bool permanentOnly)
{
    for (win::HWND child : win::GetChildWindows(m_hWnd))
    {
        // The send can destroy a child, so IsWindow is checked again before recursing.
        if (!win::IsWindow(child))
        {
            continue;
        }
        if (!permanentOnly || FromHandlePermanent(child) != nullptr)
        {
            win::SendMessage(child, message, wParam, lParam);
        }
        if (deep && win::IsWindow(child))
        {
            // A stack wrapper lets the recursion run on the child's handle; clearing the handle
            // before it is destroyed keeps ~CWnd from detaching or touching the child's procedure.
            CWnd wrapper;
            wrapper.m_hWnd = child;
            wrapper.SendMessageToDescendants(message, wParam, lParam, deep, permanentOnly);
            wrapper.m_hWnd = nullptr;
        }
    }
}

CWnd* CWnd::GetDescendantWindow(int id, bool permanentOnly) const
{
    for (win::HWND child : win::GetChildWindows(m_hWnd))
    {
        // Children are matched by control id first, and only then does the search descend; with
        // permanentOnly, a match without an attached object is skipped.
        if (win::GetDlgCtrlID(child) == id)
        {
            CWnd* found = permanentOnly ? FromHandlePermanent(child) : FromHandle(child);
            if (found != nullptr)
            {
                return found;
            }
        }
    }
    for (win::HWND child : win::GetChildWindows(m_hWnd))
    {
        CWnd wrapper;
        wrapper.m_hWnd = child;
        CWnd* found = wrapper.GetDescendantWindow(id, permanentOnly);
        wrapper.m_hWnd = nullptr;
        if (found != nullptr)
        {
            return found;
        }
    }
    return nullptr;
}

CWnd* CWnd::GetOwner() const
{
    win::HWND owner = win::GetWindowOwner(m_hWnd);
    // The owner is preferred; a window with no owner gives its parent, and the result may be a
    // temporary wrapper.
    return FromHandle(owner != nullptr ? owner : win::GetParent(m_hWnd));
}

CWnd* CWnd::GetDlgItem(int id) const
{
    return FromHandle(win::GetDlgItem(m_hWnd, id));
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(win::GetParent(m_hWnd));
}

CWnd* CWnd::GetTopLevelParent() const
{
    win::HWND top = m_hWnd;
    // Climbs while the style has WS_CHILD; a window that is not a child returns itself.
    while (top != nullptr && (win::GetWindowLongPtr(top, win::GWL_STYLE) & win::WS_CHILD))
    {
        top = win::GetParent(top);
    }
    return FromHandle(top);
}

CWnd* CWnd::GetParentFrame() const
{
    // The nearest ancestor that is a top-level window: frames are the only top-level windows
    // with children among the programs' windows.
    win::HWND parent = win::GetParent(m_hWnd);
    // Starts at the parent, so a top-level window without a parent gives null.
    while (parent != nullptr && (win::GetWindowLongPtr(parent, win::GWL_STYLE) & win::WS_CHILD))
    {
        parent = win::GetParent(parent);
    }
    return FromHandle(parent);
}

void CWnd::GetWindowText(CString& text) const
{
    int length = win::GetWindowTextLength(m_hWnd);
    // The buffer holds length characters, and GetWindowText is given length plus one for the
    // terminator: a five-character text gets 6.
    char* buffer = text.GetBufferSetLength(length);
    win::GetWindowText(m_hWnd, buffer, length + 1);
    text.ReleaseBuffer();
}

void CWnd::MoveWindow(int x, int y, int width, int height, bool repaint)
{
    win::MoveWindow(m_hWnd, x, y, width, height, repaint ? win::TRUE : win::FALSE);
}

void CWnd::MoveWindow(const win::RECT& rect, bool repaint)
{
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

bool CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, win::UINT flags)
{
    return win::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags) !=
           win::FALSE;
}

void CWnd::ScreenToClient(win::RECT* rect) const
{
    win::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<win::POINT*>(rect), 2);
}

void CWnd::ClientToScreen(win::RECT* rect) const
{
    win::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<win::POINT*>(rect), 2);
}

void CWnd::Invalidate(bool erase)
{
    win::InvalidateRect(m_hWnd, nullptr, erase ? win::TRUE : win::FALSE);
}

void CWnd::InvalidateRect(const win::RECT* rect, bool erase)
{
    win::InvalidateRect(m_hWnd, rect, erase ? win::TRUE : win::FALSE);
}

void CWnd::UpdateWindow()
{
    win::UpdateWindow(m_hWnd);
}

win::LRESULT CWnd::SendDlgItemMessage(int id, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) const
{
    return win::SendMessage(win::GetDlgItem(m_hWnd, id), message, wParam, lParam);
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(win::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(win::GetFocus());
}

win::DWORD CWnd::GetStyle() const
{
    return static_cast<win::DWORD>(win::GetWindowLongPtr(m_hWnd, win::GWL_STYLE));
}

win::DWORD CWnd::GetExStyle() const
{
    return static_cast<win::DWORD>(win::GetWindowLongPtr(m_hWnd, win::GWL_EXSTYLE));
}

bool CWnd::ModifyStyle(win::DWORD remove, win::DWORD add, win::UINT flags)
{
    win::DWORD style = GetStyle();
    // For example, style 0x30 with remove 0x10 and add 0x40 gives 0x60; when nothing changes the
    // call returns false and sets nothing.
    win::DWORD changed = (style & ~remove) | add;
    if (changed == style)
    {
        return false;
    }
    win::SetWindowLongPtr(m_hWnd, win::GWL_STYLE, static_cast<win::LONG_PTR>(changed));
    if (flags != 0)
    {
        // The size, position, Z-order and activation are kept; only the caller's flags, such as a
        // frame change, take effect.
        win::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                          flags | win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER |
                              win::SWP_NOACTIVATE);
    }
    return true;
}

bool CWnd::ModifyStyleEx(win::DWORD remove, win::DWORD add, win::UINT flags)
{
    win::DWORD style = GetExStyle();
    win::DWORD changed = (style & ~remove) | add;
    if (changed == style)
    {
        return false;
    }
    win::SetWindowLongPtr(m_hWnd, win::GWL_EXSTYLE, static_cast<win::LONG_PTR>(changed));
    if (flags != 0)
    {
        win::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                          flags | win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER |
                              win::SWP_NOACTIVATE);
    }
    return true;
}

void CWnd::SetFont(win::HFONT font, bool redraw)
{
    SendMessage(win::WM_SETFONT, reinterpret_cast<win::WPARAM>(font), redraw ? win::TRUE : win::FALSE);
}

win::HFONT CWnd::GetFont() const
{
    return reinterpret_cast<win::HFONT>(SendMessage(win::WM_GETFONT));
}

win::HMENU CWnd::GetMenu() const
{
    return win::GetMenu(m_hWnd);
}

bool CWnd::SetMenu(win::HMENU menu)
{
    return win::SetMenu(m_hWnd, menu) != win::FALSE;
}

void CWnd::DrawMenuBar()
{
    win::DrawMenuBar(m_hWnd);
}

void CWnd::SetDlgItemText(int id, const char* text)
{
    win::SetWindowText(win::GetDlgItem(m_hWnd, id), text);
}

void CWnd::GetDlgItemText(int id, CString& text) const
{
    CWnd* item = GetDlgItem(id);
    if (item == nullptr)
    {
        text.Empty();
        return;
    }
    item->GetWindowText(text);
}

void CWnd::CheckDlgButton(int id, win::UINT check)
{
    SendDlgItemMessage(id, BM_SETCHECK_MESSAGE, check, 0);
}

win::UINT CWnd::IsDlgButtonChecked(int id) const
{
    constexpr win::UINT BM_GETCHECK = 0x00F0;
    return static_cast<win::UINT>(SendDlgItemMessage(id, BM_GETCHECK, 0, 0));
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    win::RECT self{};
    GetWindowRect(&self);
    const bool child = (GetStyle() & win::WS_CHILD) != 0;
    win::HWND over = alternateOwner ? alternateOwner->m_hWnd : child ? win::GetParent(m_hWnd) : win::GetWindowOwner(m_hWnd);
    // A hidden or minimised owner is no place to centre on: a pop-up then centres on the screen.
    if (!child && over != nullptr && (!win::IsWindowVisible(over) || win::IsIconic(over)))
    {
        over = nullptr;
    }
    win::RECT workArea{};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &workArea, 0);
    win::RECT area = workArea;
    if (over != nullptr)
    {
        win::GetWindowRect(over, &area);
    }
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    // For example, a 300-wide window over an owner spanning 0 to 1000 gets x = (1000 - 300) / 2 =
    // 350.
    int x = area.left + ((area.right - area.left) - width) / 2;
    int y = area.top + ((area.bottom - area.top) - height) / 2;
    if (child)
    {
        win::POINT p{x, y};
        // A child is placed in its parent's client coordinates, so the screen point is converted.
        win::ScreenToClient(win::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    else
    {
        // Centred over an owner near the screen's edge, a window still opens whole on the screen.
        x = std::max<int>(workArea.left, std::min<int>(x, workArea.right - width));
        y = std::max<int>(workArea.top, std::min<int>(y, workArea.bottom - height));
    }
    SetWindowPos(nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

const char* AfxRegisterWndClass(win::UINT classStyle, win::HCURSOR cursor, win::HBRUSH background,
                                win::HICON icon)
{
    static std::mutex mutex;
    // One class is registered per distinct style, cursor, brush and icon. The returned names stay
    // valid because std::map never moves its stored strings.
    static std::map<std::tuple<win::UINT, void*, void*, void*>, std::string> names;
    std::lock_guard lock(mutex);
    auto key = std::make_tuple(classStyle, static_cast<void*>(cursor), static_cast<void*>(background),
                               static_cast<void*>(icon));
    auto it = names.find(key);
    if (it != names.end())
    {
        return it->second.c_str();
    }
    // The count is taken before insertion, so the first class is Afx:0 and the next is Afx:1.
    std::string name = "Afx:" + std::to_string(names.size());
    win::WNDCLASS wc;
    wc.style = classStyle;
    // Every class made here runs on AfxWndProc, so its windows attach at their first message
    // during CreateEx.
    wc.lpfnWndProc = &AfxWndProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = name.c_str();
    win::RegisterClass(&wc);
    return names.emplace(key, std::move(name)).first->second.c_str();
}
