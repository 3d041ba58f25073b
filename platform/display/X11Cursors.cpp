#include "platform/display/X11Cursors.h"

#include <X11/cursorfont.h>

#include <algorithm>
#include <vector>

namespace win::display
{
namespace
{

// The cursor font's shape for a system cursor (IDC_ numbers); the arrow for one it has none of.
unsigned int FontShapeOf(unsigned int standardId)
{
    switch (standardId)
    {
    case 32513: // IDC_IBEAM
        return XC_xterm;
    case 32514: // IDC_WAIT
    case 32650: // IDC_APPSTARTING
        return XC_watch;
    case 32515: // IDC_CROSS
        return XC_crosshair;
    case 32516: // IDC_UPARROW
        return XC_sb_up_arrow;
    case 32642: // IDC_SIZENWSE
        return XC_bottom_right_corner;
    case 32643: // IDC_SIZENESW
        return XC_bottom_left_corner;
    case 32644: // IDC_SIZEWE
        return XC_sb_h_double_arrow;
    case 32645: // IDC_SIZENS
        return XC_sb_v_double_arrow;
    case 32646: // IDC_SIZEALL
        return XC_fleur;
    case 32648: // IDC_NO
        return XC_X_cursor;
    case 32649: // IDC_HAND
        return XC_hand2;
    case 32651: // IDC_HELP
        return XC_question_arrow;
    default:
        return XC_left_ptr;
    }
}

} // namespace

X11Cursors::~X11Cursors()
{
    for (const auto& [key, cursor] : m_made)
    {
        XFreeCursor(m_display, cursor);
    }
    if (m_arrow != None)
    {
        XFreeCursor(m_display, m_arrow);
    }
}

::Cursor X11Cursors::For(const PointerShape& shape)
{
    if (auto it = m_made.find(shape.key); it != m_made.end())
    {
        return it->second;
    }
    const ::Cursor cursor = Make(shape);
    if (cursor == None)
    {
        return Arrow();
    }
    m_made.emplace(shape.key, cursor);
    return cursor;
}

::Cursor X11Cursors::Arrow()
{
    if (m_arrow == None)
    {
        m_arrow = XCreateFontCursor(m_display, XC_left_ptr);
    }
    return m_arrow;
}

::Cursor X11Cursors::Make(const PointerShape& shape)
{
    if (shape.standardId != 0)
    {
        return XCreateFontCursor(m_display, FontShapeOf(shape.standardId));
    }
    return FromImage(shape);
}

// The core protocol's cursors have two colours: the image's dark pixels are drawn black, the
// others white, and its mask says where it is drawn at all.
::Cursor X11Cursors::FromImage(const PointerShape& shape)
{
    const gdi::Surface& color = shape.picture.color;
    const gdi::Surface& mask = shape.picture.mask;
    const int width = color.Width();
    const int height = color.Height();
    if (color.Empty() || mask.Width() != width || mask.Height() != height)
    {
        return None;
    }
    // Bitmaps of one bit a pixel, the first pixel of a byte in its lowest bit, rows of whole bytes.
    const int rowBytes = (width + 7) / 8;
    std::vector<char> dark(static_cast<std::size_t>(rowBytes) * height, 0);
    std::vector<char> shown(dark.size(), 0);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const std::size_t at = static_cast<std::size_t>(y) * rowBytes + x / 8;
            const char bit = static_cast<char>(1 << (x % 8));
            if ((mask.At(x, y) & 0xFFFFFF) == 0)
            {
                shown[at] = static_cast<char>(shown[at] | bit);
            }
            const gdi::Pixel p = color.At(x, y);
            const unsigned luma =
                (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
            if (luma < 128)
            {
                dark[at] = static_cast<char>(dark[at] | bit);
            }
        }
    }
    const ::Window root = DefaultRootWindow(m_display);
    const Pixmap source = XCreateBitmapFromData(m_display, root, dark.data(), static_cast<unsigned>(width),
                                                static_cast<unsigned>(height));
    const Pixmap maskBitmap = XCreateBitmapFromData(
        m_display, root, shown.data(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    XColor black{};
    XColor white{};
    white.red = white.green = white.blue = 0xFFFF;
    black.flags = white.flags = DoRed | DoGreen | DoBlue;
    const unsigned int hotX = static_cast<unsigned>(std::clamp(shape.hotX, 0, width - 1));
    const unsigned int hotY = static_cast<unsigned>(std::clamp(shape.hotY, 0, height - 1));
    const ::Cursor cursor = XCreatePixmapCursor(m_display, source, maskBitmap, &black, &white, hotX, hotY);
    XFreePixmap(m_display, source);
    XFreePixmap(m_display, maskBitmap);
    return cursor;
}

} // namespace win::display
