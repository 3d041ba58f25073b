#pragma once

// Requests about windows of other programs (a tray that may have gone, a clipboard requestor
// that may have quit) can fail with an X error, and Xlib's default handler ends the program on
// any error. While an X11ErrorTrap lives, the errors of the requests made on its display are
// ignored, also when they arrive later; errors of every other request still reach the handler
// that was installed before.

#include <X11/Xlib.h>

namespace win::display
{

class X11ErrorTrap
{
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server to have handled the requests so far; true when none of them failed.
    bool Sync();

private:
    Display* m_display;
    unsigned long m_first;
    int m_errorsBefore;
};

// A window of this program that another client may destroy behind its back: the errors of the
// requests made on it before the program hears of that are ignored too. Until ForgetOwnWindow,
// called as the program destroys the window itself.
void WatchOwnWindow(Display* display, ::Window window);
void ForgetOwnWindow(Display* display, ::Window window);

} // namespace win::display
