#pragma once

// Message maps: per class, a table of typed entries (a message, a command or notification range,
// and the member that handles it), looked up before the base class's table. Each entry is made by
// a small template that checks the handler's signature and unpacks the message parameters, so a
// table reads like the list of messages the class answers:
//
//     const MessageMapEntry CMainFrame::s_messageEntries[] = {
//         OnWmCreate<&CMainFrame::OnCreate>(),
//         OnCommandId<&CMainFrame::OnSettings>(ID_SETTINGS),
//         OnUpdateCommandUI<&CMainFrame::OnUpdateSettings>(ID_SETTINGS),
//     };
//     IMPLEMENT_MESSAGE_MAP(CMainFrame, CFrameWnd)

#include <cstddef>

#include "platform/base/WinTypes.h"
#include "platform/ui/Message.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/GdiTypes.h"

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;

namespace win
{
struct NMHDR;
struct DRAWITEMSTRUCT;
struct MEASUREITEMSTRUCT;
} // namespace win

// The handle wrappers the crackers hand to handlers (temporary ones live until the next idle time).
CWnd* AfxWndFromHandle(win::HWND hwnd);
CMenu* AfxMenuFromHandle(win::HMENU menu);
// The message the calling thread is handling in a framework window, or null outside one.
const win::MSG* AfxGetCurrentMessage();

// One map entry stands for all WM_CTLCOLOR* messages; the handler gets which one as its third
// argument (CTLCOLOR_MSGBOX 0 ... CTLCOLOR_STATIC 6).
constexpr win::UINT WM_CTLCOLOR = 0x0019;
constexpr win::UINT CTLCOLOR_MSGBOX = 0;
constexpr win::UINT CTLCOLOR_EDIT = 1;
constexpr win::UINT CTLCOLOR_LISTBOX = 2;
constexpr win::UINT CTLCOLOR_BTN = 3;
constexpr win::UINT CTLCOLOR_DLG = 4;
constexpr win::UINT CTLCOLOR_SCROLLBAR = 5;
constexpr win::UINT CTLCOLOR_STATIC = 6;

enum class MessageEntryKind
{
    Message,         // any window message, handled by a thunk that unpacks wParam/lParam
    Command,         // WM_COMMAND from a menu, an accelerator or a control (code 0 or given)
    UpdateCommandUI, // the enable/check state of a command's menu item or control
    Notify,          // WM_NOTIFY with a notification code from a control
    NotifyReflect,   // a control's own WM_NOTIFY, reflected back to it by its parent
};

struct MessageMapEntry
{
    MessageEntryKind kind;
    win::UINT message; // Message: the message
    win::UINT code;    // Command: notification code (0 for menus); Notify: the NMHDR code
    win::UINT firstId; // Command/UpdateCommandUI/Notify: id range
    win::UINT lastId;
    // Message: returns the result; *handled says whether the message is done.
    win::LRESULT (*onMessage)(CCmdTarget*, win::WPARAM, win::LPARAM);
    void (*onCommand)(CCmdTarget*, win::UINT id);
    void (*onUpdate)(CCmdTarget*, CCmdUI*);
    void (*onNotify)(CCmdTarget*, win::NMHDR*, win::LRESULT*);
};

struct MessageMap
{
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
    std::size_t count;
};

namespace framework_detail
{

template <class> struct MemberClass;
template <class T, class R, class... A> struct MemberClass<R (T::*)(A...)>
{
    using type = T;
};

template <auto Pmf> using ClassOf = typename MemberClass<decltype(Pmf)>::type;

template <auto Pmf, class Unpack> constexpr MessageMapEntry MessageEntry(win::UINT message)
{
    return MessageMapEntry{MessageEntryKind::Message,
                           message,
                           0,
                           0,
                           0,
                           [](CCmdTarget* target, win::WPARAM w, win::LPARAM l) -> win::LRESULT
                           { return Unpack::Call(static_cast<ClassOf<Pmf>*>(target), Pmf, w, l); },
                           nullptr,
                           nullptr,
                           nullptr};
}

} // namespace framework_detail

namespace framework_detail
{
struct UnpackRaw
{
    template <class T, class F> static win::LRESULT Call(T* t, F f, win::WPARAM w, win::LPARAM l)
    {
        return (t->*f)(w, l);
    }
};
struct UnpackVoid
{
    template <class T, class F> static win::LRESULT Call(T* t, F f, win::WPARAM, win::LPARAM)
    {
        (t->*f)();
        return 0;
    }
};
} // namespace framework_detail

// A raw handler: LRESULT Handler(WPARAM, LPARAM).
template <auto Pmf> constexpr MessageMapEntry OnMessage(win::UINT message)
{
    return framework_detail::MessageEntry<Pmf, framework_detail::UnpackRaw>(message);
}

// void Handler() for a message whose parameters carry nothing the handler needs.
template <auto Pmf> constexpr MessageMapEntry OnMessageVoid(win::UINT message)
{
    return framework_detail::MessageEntry<Pmf, framework_detail::UnpackVoid>(message);
}

// A menu or accelerator command, or a control notification with the given code:
// void Handler(). (Named apart from CWnd::OnCommand, which a table inside a window class would
// otherwise find first.)
template <auto Pmf> constexpr MessageMapEntry OnCommandId(win::UINT id, win::UINT code = 0)
{
    return MessageMapEntry{MessageEntryKind::Command,
                           0,
                           code,
                           id,
                           id,
                           nullptr,
                           [](CCmdTarget* target, win::UINT)
                           { (static_cast<framework_detail::ClassOf<Pmf>*>(target)->*Pmf)(); },
                           nullptr,
                           nullptr};
}

// Commands first..last: void Handler(UINT id).
template <auto Pmf>
constexpr MessageMapEntry OnCommandRange(win::UINT first, win::UINT last, win::UINT code = 0)
{
    return MessageMapEntry{MessageEntryKind::Command,
                           0,
                           code,
                           first,
                           last,
                           nullptr,
                           [](CCmdTarget* target, win::UINT id)
                           { (static_cast<framework_detail::ClassOf<Pmf>*>(target)->*Pmf)(id); },
                           nullptr,
                           nullptr};
}

// void Handler(CCmdUI*).
template <auto Pmf> constexpr MessageMapEntry OnUpdateCommandUI(win::UINT id)
{
    return MessageMapEntry{MessageEntryKind::UpdateCommandUI,
                           0,
                           0,
                           id,
                           id,
                           nullptr,
                           nullptr,
                           [](CCmdTarget* target, CCmdUI* ui)
                           { (static_cast<framework_detail::ClassOf<Pmf>*>(target)->*Pmf)(ui); },
                           nullptr};
}

template <auto Pmf> constexpr MessageMapEntry OnUpdateCommandUIRange(win::UINT first, win::UINT last)
{
    return MessageMapEntry{MessageEntryKind::UpdateCommandUI,
                           0,
                           0,
                           first,
                           last,
                           nullptr,
                           nullptr,
                           [](CCmdTarget* target, CCmdUI* ui)
                           { (static_cast<framework_detail::ClassOf<Pmf>*>(target)->*Pmf)(ui); },
                           nullptr};
}

// WM_NOTIFY code from control id: void Handler(NMHDR*, LRESULT*).
template <auto Pmf> constexpr MessageMapEntry OnNotifyCode(win::UINT code, win::UINT id)
{
    return MessageMapEntry{MessageEntryKind::Notify,
                           0,
                           code,
                           id,
                           id,
                           nullptr,
                           nullptr,
                           nullptr,
                           [](CCmdTarget* target, win::NMHDR* header, win::LRESULT* result)
                           { (static_cast<framework_detail::ClassOf<Pmf>*>(target)->*Pmf)(header, result); }};
}

template <auto Pmf> constexpr MessageMapEntry OnNotifyRange(win::UINT code, win::UINT first, win::UINT last)
{
    return MessageMapEntry{MessageEntryKind::Notify,
                           0,
                           code,
                           first,
                           last,
                           nullptr,
                           nullptr,
                           nullptr,
                           [](CCmdTarget* target, win::NMHDR* header, win::LRESULT* result)
                           { (static_cast<framework_detail::ClassOf<Pmf>*>(target)->*Pmf)(header, result); }};
}

// Typed crackers for the window messages the programs handle. Each names the handler's
// signature; the message parameters are unpacked as the message defines them.
namespace framework_detail
{
inline win::POINT PointOf(win::LPARAM l)
{
    return win::POINT{
        static_cast<win::LONG>(static_cast<short>(win::LOWORD(static_cast<win::DWORD_PTR>(l)))),
        static_cast<win::LONG>(static_cast<short>(win::HIWORD(static_cast<win::DWORD_PTR>(l))))};
}
} // namespace framework_detail

#define FRAMEWORK_CRACKER(name, message, body)                                                               \
    namespace framework_detail                                                                               \
    {                                                                                                        \
    struct Unpack##name                                                                                      \
    {                                                                                                        \
        template <class T, class F>                                                                          \
        static win::LRESULT Call([[maybe_unused]] T* t, [[maybe_unused]] F f,                                \
                                 [[maybe_unused]] win::WPARAM w, [[maybe_unused]] win::LPARAM l)             \
        {                                                                                                    \
            body                                                                                             \
        }                                                                                                    \
    };                                                                                                       \
    }                                                                                                        \
    template <auto Pmf> constexpr MessageMapEntry name()                                                     \
    {                                                                                                        \
        return framework_detail::MessageEntry<Pmf, framework_detail::Unpack##name>(message);                 \
    }

// int OnCreate(CREATESTRUCT*): -1 fails the creation.
FRAMEWORK_CRACKER(OnWmCreate, win::WM_CREATE,
                  return static_cast<win::LRESULT>((t->*f)(reinterpret_cast<win::CREATESTRUCT*>(l)));)
// void OnDestroy()
FRAMEWORK_CRACKER(OnWmDestroy, win::WM_DESTROY, (t->*f)(); return 0;)
// void OnClose()
FRAMEWORK_CRACKER(OnWmClose, win::WM_CLOSE, (t->*f)(); return 0;)
// void OnTimer(UINT_PTR id)
FRAMEWORK_CRACKER(OnWmTimer, win::WM_TIMER, (t->*f)(static_cast<win::UINT_PTR>(w)); return 0;)
// void OnSize(UINT type, int cx, int cy)
FRAMEWORK_CRACKER(OnWmSize, win::WM_SIZE,
                  (t->*f)(static_cast<win::UINT>(w),
                          static_cast<short>(win::LOWORD(static_cast<win::DWORD_PTR>(l))),
                          static_cast<short>(win::HIWORD(static_cast<win::DWORD_PTR>(l))));
                  return 0;)
// void OnSizing(UINT edge, RECT* proposed)
FRAMEWORK_CRACKER(OnWmSizing, win::WM_SIZING,
                  (t->*f)(static_cast<win::UINT>(w), reinterpret_cast<win::RECT*>(l));
                  return win::TRUE;)
// void OnPaint()
FRAMEWORK_CRACKER(OnWmPaint, win::WM_PAINT, (t->*f)(); return 0;)
// bool OnEraseBkgnd(HDC)
FRAMEWORK_CRACKER(OnWmEraseBkgnd, win::WM_ERASEBKGND,
                  return (t->*f)(reinterpret_cast<win::HDC>(w)) ? win::TRUE : win::FALSE;)
// void OnVScroll(UINT code, UINT pos, CWnd* bar) / OnHScroll: bar is null for a window's own bar.
FRAMEWORK_CRACKER(OnWmVScroll, win::WM_VSCROLL,
                  (t->*f)(win::LOWORD(w), win::HIWORD(w), AfxWndFromHandle(reinterpret_cast<win::HWND>(l)));
                  return 0;)
FRAMEWORK_CRACKER(OnWmHScroll, win::WM_HSCROLL,
                  (t->*f)(win::LOWORD(w), win::HIWORD(w), AfxWndFromHandle(reinterpret_cast<win::HWND>(l)));
                  return 0;)
// void OnKeyDown(UINT key, UINT repeat, UINT flags)
FRAMEWORK_CRACKER(OnWmKeyDown, win::WM_KEYDOWN,
                  (t->*f)(static_cast<win::UINT>(w), win::LOWORD(static_cast<win::DWORD_PTR>(l)),
                          win::HIWORD(static_cast<win::DWORD_PTR>(l)));
                  return 0;)
// void OnChar(UINT ch, UINT repeat, UINT flags)
FRAMEWORK_CRACKER(OnWmChar, win::WM_CHAR,
                  (t->*f)(static_cast<win::UINT>(w), win::LOWORD(static_cast<win::DWORD_PTR>(l)),
                          win::HIWORD(static_cast<win::DWORD_PTR>(l)));
                  return 0;)
// void OnSetFocus(CWnd* old) / void OnKillFocus(CWnd* next)
FRAMEWORK_CRACKER(OnWmSetFocus, win::WM_SETFOCUS, (t->*f)(AfxWndFromHandle(reinterpret_cast<win::HWND>(w)));
                  return 0;)
FRAMEWORK_CRACKER(OnWmKillFocus, win::WM_KILLFOCUS, (t->*f)(AfxWndFromHandle(reinterpret_cast<win::HWND>(w)));
                  return 0;)
// HBRUSH OnCtlColor(HDC dc, CWnd* wnd, UINT ctlColor), for every WM_CTLCOLOR* message.
FRAMEWORK_CRACKER(
    OnWmCtlColor, WM_CTLCOLOR, const win::MSG* current = AfxGetCurrentMessage();
    win::UINT kind = current != nullptr && current->message >= win::WM_CTLCOLORMSGBOX
                         ? current->message - win::WM_CTLCOLORMSGBOX
                         : CTLCOLOR_MSGBOX;
    return reinterpret_cast<win::LRESULT>((t->*f)(reinterpret_cast<win::HDC>(w),
                                                  AfxWndFromHandle(reinterpret_cast<win::HWND>(l)), kind));)
// void OnDrawItem(int id, DRAWITEMSTRUCT*) / void OnMeasureItem(int id, MEASUREITEMSTRUCT*)
FRAMEWORK_CRACKER(OnWmDrawItem, win::WM_DRAWITEM,
                  (t->*f)(static_cast<int>(w), reinterpret_cast<win::DRAWITEMSTRUCT*>(l));
                  return win::TRUE;)
FRAMEWORK_CRACKER(OnWmMeasureItem, win::WM_MEASUREITEM,
                  (t->*f)(static_cast<int>(w), reinterpret_cast<win::MEASUREITEMSTRUCT*>(l));
                  return win::TRUE;)
// void OnInitMenuPopup(CMenu* popup, UINT index, bool sysMenu)
FRAMEWORK_CRACKER(OnWmInitMenuPopup, win::WM_INITMENUPOPUP,
                  (t->*f)(AfxMenuFromHandle(reinterpret_cast<win::HMENU>(w)),
                          win::LOWORD(static_cast<win::DWORD_PTR>(l)),
                          win::HIWORD(static_cast<win::DWORD_PTR>(l)) != 0);
                  return 0;)
// void OnSysCommand(UINT id, LPARAM)
FRAMEWORK_CRACKER(OnWmSysCommand, win::WM_SYSCOMMAND, (t->*f)(static_cast<win::UINT>(w), l); return 0;)
// bool OnDeviceChange(UINT event, DWORD_PTR data)
FRAMEWORK_CRACKER(OnWmDeviceChange, win::WM_DEVICECHANGE,
                  return (t->*f)(static_cast<win::UINT>(w), static_cast<win::DWORD_PTR>(l)) ? win::TRUE
                                                                                            : win::FALSE;)
// UINT OnGetDlgCode()
FRAMEWORK_CRACKER(OnWmGetDlgCode, win::WM_GETDLGCODE, return static_cast<win::LRESULT>((t->*f)());)
// void OnSetFont(HFONT, bool redraw)
FRAMEWORK_CRACKER(OnWmSetFont, win::WM_SETFONT, (t->*f)(reinterpret_cast<win::HFONT>(w), win::LOWORD(l) != 0);
                  return 0;)
// bool OnMouseWheel(UINT flags, short delta, POINT screen)
FRAMEWORK_CRACKER(OnWmMouseWheel, win::WM_MOUSEWHEEL,
                  return (t->*f)(win::LOWORD(w), static_cast<short>(win::HIWORD(w)),
                                 framework_detail::PointOf(l))
                             ? win::TRUE
                             : win::FALSE;)
// void OnShowWindow(bool show, UINT status)
FRAMEWORK_CRACKER(OnWmShowWindow, win::WM_SHOWWINDOW, (t->*f)(w != 0, static_cast<win::UINT>(l)); return 0;)

// void OnMouse(UINT flags, POINT client) for any mouse message: WM_MOUSEMOVE, the buttons'
// down, up and double-click.
namespace framework_detail
{
struct UnpackMouse
{
    template <class T, class F> static win::LRESULT Call(T* t, F f, win::WPARAM w, win::LPARAM l)
    {
        (t->*f)(static_cast<win::UINT>(w), PointOf(l));
        return 0;
    }
};
} // namespace framework_detail

template <auto Pmf> constexpr MessageMapEntry OnWmMouse(win::UINT message)
{
    return framework_detail::MessageEntry<Pmf, framework_detail::UnpackMouse>(message);
}

#undef FRAMEWORK_CRACKER

// A control's own notification, reflected to it by its parent: void Handler(NMHDR*, LRESULT*).
template <auto Pmf> constexpr MessageMapEntry OnNotifyReflect(win::UINT code)
{
    return MessageMapEntry{MessageEntryKind::NotifyReflect,
                           0,
                           code,
                           0,
                           0,
                           nullptr,
                           nullptr,
                           nullptr,
                           [](CCmdTarget* target, win::NMHDR* header, win::LRESULT* result)
                           { (static_cast<framework_detail::ClassOf<Pmf>*>(target)->*Pmf)(header, result); }};
}

// Declares a class's table and the virtual that finds it.
#define DECLARE_MESSAGE_MAP()                                                                                \
public:                                                                                                      \
    static const MessageMap* GetThisMessageMap();                                                            \
    const MessageMap* GetMessageMap() const override                                                         \
    {                                                                                                        \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    static const MessageMapEntry s_messageEntries[];

#define IMPLEMENT_MESSAGE_MAP(theClass, baseClass)                                                           \
    const MessageMap* theClass::GetThisMessageMap()                                                          \
    {                                                                                                        \
        static const MessageMap map{&baseClass::GetThisMessageMap, s_messageEntries,                         \
                                    sizeof(s_messageEntries) / sizeof(s_messageEntries[0])};                 \
        return &map;                                                                                         \
    }
