#pragma once

// A page window for the custom controls: a visible top-level window at the screen origin (so its
// client, screen and framebuffer coordinates agree) that records what its controls post to it.

#include <string>
#include <vector>

#include "platform/testing/VirtualTime.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace remote_test
{

// Registers Ondine's meter and fader classes once per test program, as start-up does.
void RegisterOndineClasses();

class TestPage
{
public:
    explicit TestPage(int width = 400, int height = 300, int x = 0, int y = 0);
    ~TestPage();
    TestPage(const TestPage&) = delete;
    TestPage& operator=(const TestPage&) = delete;

    win::HWND Handle() const { return m_hwnd; }
    win::HWND AddChild(const char* className, int id, int x, int y, int width, int height,
                       const char* text = "");
    // The colour at a point of the page's client area.
    win::COLORREF Pixel(int x, int y) const;
    // A point of a child's client area.
    win::COLORREF ChildPixel(win::HWND child, int x, int y) const;

    std::vector<win::MSG> Posted(win::UINT message) const;
    void Clear() { m_log.clear(); }

private:
    static win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::HWND m_hwnd = nullptr;
    std::vector<win::MSG> m_log;
};

} // namespace remote_test
