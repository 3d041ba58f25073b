/*
 * Supplies dialog tests with a registered window class whose behavior depends on the low bits of
 * each window's style, plus a helper that builds template items for that class.
 * RegisterTestControlClass must run before a template naming the class is instantiated.
 * TestControlProc keeps the font in the first extra window slot and the check state in the second.
 */
#pragma once

// A tiny control class for dialog tests: it answers WM_GETDLGCODE from its style (0: a push
// button, 1: a default push button, 2: a radio button, 3: a static, 4: an edit that wants
// characters and arrows), keeps the font it is given, and clicks like a button.

#include <vector>

#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"

namespace win
{

constexpr const char* kTestControlClass = "DialogTestControl";
// Button message numbers that the control answers to.
constexpr UINT kBmClick = 0x00F5;
constexpr UINT kBmSetStyle = 0x00F4;
constexpr UINT kBmSetCheck = 0x00F1;
constexpr UINT kBmGetCheck = 0x00F0;

struct TestControlLog
{
    // Every window that received WM_SETFONT, in order; the list is shared process-wide, so tests
    // clear it before counting.
    static inline std::vector<HWND> fontsSet;
};

inline LRESULT TestControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The kind is kept in the low four style bits; values 4 to 15 all fall to the default case.
    DWORD kind = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & 0x0F;
    switch (message)
    {
    case WM_GETDLGCODE:
        switch (kind)
        {
        case 0:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case 1:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case 2:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case 3:
            return DLGC_STATIC;
        default:
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        }
    case WM_SETFONT:
        TestControlLog::fontsSet.push_back(hwnd);
        // Slot 0 keeps the font handle for WM_GETFONT; the slot at offset sizeof(LONG_PTR) keeps
        // the check state.
        SetWindowLongPtr(hwnd, 0, static_cast<LONG_PTR>(wParam));
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtr(hwnd, 0);
    case kBmSetStyle:
        // The new value replaces the whole style, kind bits included.
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wParam));
        return 0;
    case kBmSetCheck:
        SetWindowLongPtr(hwnd, sizeof(LONG_PTR), static_cast<LONG_PTR>(wParam));
        return 0;
    case kBmGetCheck:
        return GetWindowLongPtr(hwnd, sizeof(LONG_PTR));
    case kBmClick:
        // A radio click sets only its own check; its siblings keep theirs.
        if (kind == 2)
        {
            SetWindowLongPtr(hwnd, sizeof(LONG_PTR), 1);
        }
        // The click is then reported to the parent as WM_COMMAND carrying the control's id,
        // notification 0 and the control's handle.
        SendMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), 0),
                    reinterpret_cast<LPARAM>(hwnd));
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

inline void RegisterTestControlClass()
{
    // The static local makes registration run once per process, however often tests call this.
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = &TestControlProc;
        wc.cbWndExtra = 2 * sizeof(LONG_PTR);
        wc.lpszClassName = kTestControlClass;
        RegisterClass(&wc);
        return true;
    }();
    (void)registered;
}

inline DialogItemTemplate TestItem(int id, DWORD kindAndStyle, short x, short y, short cx, short cy,
                                   const char* text = "")
{
    DialogItemTemplate item;
    item.className = kTestControlClass;
    item.text = text;
    item.id = id;
    // Every item is a visible child; kindAndStyle supplies the kind and any WS_TABSTOP or
    // WS_GROUP.
    item.style = WS_CHILD | WS_VISIBLE | kindAndStyle;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

} // namespace win
