/*
 * Gives control tests a Parent popup whose onMessage handler turns each WM_COMMAND, WM_HSCROLL,
 * WM_VSCROLL and WM_NOTIFY into a Notice appended to notices. Helpers create children of that
 * parent, filter the recorded codes by message, send click and key pairs straight to a window, and
 * count pixels of one colour on a window's surface. onNotify, when set, gets each WM_NOTIFY header
 * right after it is recorded.
 */
#pragma once

// A parent window that records what its controls tell it, and mouse and key helpers that send
// the messages the input layer would deliver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Painting.h"
#include "platform/ui/controls/CommCtrl.h"
#include "platform/ui/controls/ControlBase.h"
#include "platform/ui/gdi/Surface.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win::testsupport
{

struct Notice
{
    UINT message = 0;
    WPARAM wParam = 0;
    HWND from = nullptr;
    UINT code = 0; // WM_NOTIFY code, or the WM_COMMAND / scroll notification code
};

// A visible top-level window that keeps every WM_COMMAND, WM_NOTIFY and scroll message.
struct Parent : TestWindow
{
    Parent() : TestWindow(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300)
    {
        InitCommonControls();
        onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_COMMAND)
            {
                // WM_COMMAND carries the notification code in the high word of wParam and the
                // child's handle in lParam.
                notices.push_back({message, wParam, reinterpret_cast<HWND>(lParam), HIWORD(wParam)});
            }
            else if (message == WM_HSCROLL || message == WM_VSCROLL)
            {
                // Scroll messages carry the request code in the low word of wParam.
                notices.push_back({message, wParam, reinterpret_cast<HWND>(lParam), LOWORD(wParam)});
            }
            else if (message == WM_NOTIFY)
            {
                auto* header = reinterpret_cast<NMHDR*>(lParam);
                notices.push_back({message, wParam, header->hwndFrom, header->code});
                if (onNotify)
                {
                    onNotify(header);
                }
            }
        };
    }
    HWND Child(const char* className, DWORD style, int x, int y, int w, int h, int id, const char* text = "")
    {
        // The id travels in the HMENU argument, which for a child window is its control id.
        // WS_CHILD and WS_VISIBLE are always added to the given style.
        return CreateWindowEx(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd,
                              reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    }
    // Returns codes in the order received, or an empty vector when none match.
    std::vector<UINT> Codes(UINT message) const
    {
        std::vector<UINT> codes;
        for (const Notice& n : notices)
        {
            if (n.message == message)
            {
                codes.push_back(n.code);
            }
        }
        return codes;
    }
    std::vector<Notice> notices;
    std::function<void(NMHDR*)> onNotify;
};

inline void Click(HWND hwnd, int x, int y, WPARAM keys = 0)
{
    // Both messages are sent straight to hwnd at the same point. MK_LBUTTON is set only on the
    // button-down, since the button-up releases it.
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, controls::LParamFromPoint({x, y}));
    SendMessage(hwnd, WM_LBUTTONUP, keys, controls::LParamFromPoint({x, y}));
}
inline void Key(HWND hwnd, int vk)
{
    // lParam 1 gives a repeat count of one.
    SendMessage(hwnd, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    SendMessage(hwnd, WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u));
}
inline COLORREF PixelAt(HWND top, int x, int y)
{
    // x and y are in top's window-surface coordinates.
    return gdi::ColorFromPixel(GetWindowSurface(top)->Get(x, y));
}
// Pixels of colour c inside rect of top's surface.
inline int CountColor(HWND top, RECT r, COLORREF c)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
    {
        for (int x = r.left; x < r.right; ++x)
        {
            // Only exact colour matches count.
            n += PixelAt(top, x, y) == c;
        }
    }
    return n;
}

} // namespace win::testsupport
