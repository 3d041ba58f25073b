#pragma once

// The X cursors of the X11 presenter's windows: a system cursor is the X cursor font's shape of
// the same kind, a program's image a two-colour cursor of its own, each made once and kept until
// the connection closes. Used from the presenter's thread only.

#include <X11/Xlib.h>

#include <cstdint>
#include <map>

#include "platform/display/Presenter.h"

namespace win::display
{

class X11Cursors
{
public:
    explicit X11Cursors(Display* display) : m_display(display) {}
    ~X11Cursors();
    X11Cursors(const X11Cursors&) = delete;
    X11Cursors& operator=(const X11Cursors&) = delete;

    ::Cursor For(const PointerShape& shape);
    // What a window shows before its program has picked a cursor.
    ::Cursor Arrow();

private:
    ::Cursor Make(const PointerShape& shape);
    ::Cursor FromImage(const PointerShape& shape);

    Display* m_display;
    std::map<std::uintptr_t, ::Cursor> m_made;
    ::Cursor m_arrow = None;
};

} // namespace win::display
