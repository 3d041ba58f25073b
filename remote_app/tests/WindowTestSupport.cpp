/*
 * Provides the page window the control tests draw on and query. Class registration happens once
 * per program through function-local statics. A TestPage puts its own address in its window's
 * extra slot, and Proc reads it back to log the scroll and command messages its children send or
 * post. Posted filters that log and Clear empties it. Pixels are read from the page's surface,
 * with ChildPixel mapping a child's point into page coordinates first.
 */
#include "remote_app/tests/WindowTestSupport.h"

#include "platform/ui/Geometry.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Surface.h"
#include "remote_app/FaderClasses.h"
#include "remote_app/MeterClasses.h"

namespace remote_test
{

void RegisterOndineClasses()
{
    // The static's initialiser runs on the first call only, so later calls register nothing.
    static bool registered = []
    {
        RegisterMeterClasses(nullptr);
        RegisterFaderClasses(nullptr);
        return true;
    }();
    (void)registered;
}

TestPage::TestPage(int width, int height, int x, int y)
{
    RegisterOndineClasses();
    static bool classRegistered = []
    {
        win::WNDCLASS wc;
        wc.lpszClassName = "RemoteTestPage";
        wc.lpfnWndProc = &TestPage::Proc;
        // Room for the TestPage pointer that Proc reads from slot 0.
        wc.cbWndExtra = sizeof(void*);
        wc.hbrBackground = win::GetSysColorBrush(win::COLOR_BTNFACE);
        win::RegisterClass(&wc);
        return true;
    }();
    (void)classRegistered;
    m_hwnd = win::CreateWindowEx(0, "RemoteTestPage", "", win::WS_POPUP | win::WS_VISIBLE, x, y, width,
                                 height, nullptr, nullptr, nullptr, nullptr);
    // Set only after creation, so messages sent during CreateWindowEx find a null slot and go to
    // DefWindowProc.
    win::SetWindowLongPtr(m_hwnd, 0, reinterpret_cast<win::LONG_PTR>(this));
}

TestPage::~TestPage()
{
    if (win::IsWindow(m_hwnd))
    {
        // Clearing the slot first stops Proc from logging into this object while the window is
        // being destroyed.
        win::SetWindowLongPtr(m_hwnd, 0, 0);
        win::DestroyWindow(m_hwnd);
    }
}

win::HWND TestPage::AddChild(const char* className, int id, int x, int y, int width, int height,
                             const char* text)
{
    // For a child window the HMENU argument carries the control id that its notifications report.
    return win::CreateWindowEx(0, className, text, win::WS_CHILD | win::WS_VISIBLE, x, y, width, height,
                               m_hwnd, reinterpret_cast<win::HMENU>(static_cast<win::UINT_PTR>(id)), nullptr,
                               nullptr);
}

win::COLORREF TestPage::Pixel(int x, int y) const
{
    return win::gdi::ColorFromPixel(win::GetWindowSurface(m_hwnd)->Get(x, y));
}

win::COLORREF TestPage::ChildPixel(win::HWND child, int x, int y) const
{
    win::POINT p{x, y};
    win::MapWindowPoints(child, m_hwnd, &p, 1);
    return Pixel(p.x, p.y);
}

std::vector<win::MSG> TestPage::Posted(win::UINT message) const
{
    std::vector<win::MSG> result;
    for (const win::MSG& m : m_log)
    {
        if (m.message == message)
        {
            result.push_back(m);
        }
    }
    return result;
}

win::LRESULT TestPage::Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    auto* self = reinterpret_cast<TestPage*>(win::GetWindowLongPtr(hwnd, 0));
    if (self != nullptr &&
        (message == win::WM_VSCROLL || message == win::WM_HSCROLL || message == win::WM_COMMAND))
    {
        win::MSG m;
        m.hwnd = hwnd;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        self->m_log.push_back(m);
        return 0;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace remote_test
