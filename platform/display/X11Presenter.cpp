// Shows top-level surfaces in X windows and turns X input into the windowing layer's input.
// Used from the user-interface thread only.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/display/Presenter.h"
#include "platform/display/X11Clipboard.h"
#include "platform/display/X11Tray.h"
#include "platform/ui/gdi/CodePage.h"

namespace win::display
{

namespace
{

// Windows virtual-key codes of the keys the programs and controls react to.
unsigned int VirtualKeyOf(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
    {
        return static_cast<unsigned int>('A' + (sym - XK_a));
    }
    if (sym >= XK_A && sym <= XK_Z)
    {
        return static_cast<unsigned int>('A' + (sym - XK_A));
    }
    if (sym >= XK_0 && sym <= XK_9)
    {
        return static_cast<unsigned int>('0' + (sym - XK_0));
    }
    if (sym >= XK_F1 && sym <= XK_F24)
    {
        return static_cast<unsigned int>(0x70 + (sym - XK_F1));
    }
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
    {
        return static_cast<unsigned int>(0x60 + (sym - XK_KP_0));
    }
    switch (sym)
    {
    case XK_BackSpace:
        return 0x08;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return 0x09;
    case XK_Return:
    case XK_KP_Enter:
        return 0x0D;
    case XK_Shift_L:
    case XK_Shift_R:
        return 0x10;
    case XK_Control_L:
    case XK_Control_R:
        return 0x11;
    case XK_Alt_L:
    case XK_Alt_R:
        return 0x12;
    case XK_Pause:
        return 0x13;
    case XK_Caps_Lock:
        return 0x14;
    case XK_Escape:
        return 0x1B;
    case XK_space:
        return 0x20;
    case XK_Prior:
    case XK_KP_Prior:
        return 0x21;
    case XK_Next:
    case XK_KP_Next:
        return 0x22;
    case XK_End:
    case XK_KP_End:
        return 0x23;
    case XK_Home:
    case XK_KP_Home:
        return 0x24;
    case XK_Left:
    case XK_KP_Left:
        return 0x25;
    case XK_Up:
    case XK_KP_Up:
        return 0x26;
    case XK_Right:
    case XK_KP_Right:
        return 0x27;
    case XK_Down:
    case XK_KP_Down:
        return 0x28;
    case XK_Insert:
    case XK_KP_Insert:
        return 0x2D;
    case XK_Delete:
    case XK_KP_Delete:
        return 0x2E;
    case XK_Menu:
        return 0x5D;
    default:
        return 0;
    }
}

class X11Presenter;

class X11Window final : public DisplayWindow
{
public:
    X11Window(X11Presenter& presenter, ::Window window, InputSink* sink)
        : m_presenter(presenter), m_window(window), m_sink(sink)
    {
    }
    ~X11Window() override;

    void SetTitle(const std::string& titleCp1252) override;
    void SetPlacement(int x, int y, int width, int height) override;
    void Show(bool visible) override;
    void Present(const gdi::Surface& surface, const RECT* dirty) override;

    InputSink* Sink() const { return m_sink; }

private:
    X11Presenter& m_presenter;
    ::Window m_window;
    InputSink* m_sink;
};

class X11Presenter final : public Presenter
{
public:
    explicit X11Presenter(Display* display) : m_display(display)
    {
        m_screen = DefaultScreen(m_display);
        m_visual = DefaultVisual(m_display, m_screen);
        m_depth = DefaultDepth(m_display, m_screen);
        m_gc = DefaultGC(m_display, m_screen);
        m_deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
        m_netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
        m_utf8String = XInternAtom(m_display, "UTF8_STRING", False);
        // Our pixels are 0x00RRGGBB words: the common 24-bit true-colour layout takes them as they are.
        m_directPixels = m_visual->c_class == TrueColor && (m_depth == 24 || m_depth == 32) &&
                         m_visual->red_mask == 0xFF0000 && m_visual->green_mask == 0xFF00 && m_visual->blue_mask == 0xFF;
        m_tray = std::make_unique<X11Tray>(m_display, m_screen);
        m_clipboard = std::make_unique<X11Clipboard>(m_display, [this] { PumpEvents(); });
    }

    ~X11Presenter() override
    {
        m_clipboard.reset();
        m_tray.reset();
        XCloseDisplay(m_display);
    }

    const char* Name() const override { return "x11"; }

    std::unique_ptr<DisplayWindow> CreateDisplayWindow(const std::string& titleCp1252, int x, int y, int width,
                                                       int height, InputSink* sink) override
    {
        const ::Window window = XCreateSimpleWindow(m_display, RootWindow(m_display, m_screen), x, y,
                                                    static_cast<unsigned>(std::max(width, 1)),
                                                    static_cast<unsigned>(std::max(height, 1)), 0,
                                                    BlackPixel(m_display, m_screen), BlackPixel(m_display, m_screen));
        XSelectInput(m_display, window,
                     ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                         PointerMotionMask | StructureNotifyMask);
        XSetWMProtocols(m_display, window, &m_deleteWindow, 1);
        auto result = std::make_unique<X11Window>(*this, window, sink);
        m_windows[window] = result.get();
        result->SetTitle(titleCp1252);
        result->SetPlacement(x, y, width, height);
        return result;
    }

    int PumpEvents() override
    {
        int delivered = 0;
        while (XPending(m_display) > 0)
        {
            XEvent event;
            XNextEvent(m_display, &event);
            if (m_tray->HandleEvent(event) || m_clipboard->HandleEvent(event))
            {
                ++delivered;
                continue;
            }
            auto it = m_windows.find(event.xany.window);
            InputSink* target =
                it != m_windows.end() ? it->second->Sink() : m_tray->KeyboardSinkFor(event.xany.window);
            if (target == nullptr)
            {
                continue;
            }
            InputSink& sink = *target;
            ++delivered;
            switch (event.type)
            {
            case Expose:
                if (event.xexpose.count == 0)
                {
                    sink.OnExposed();
                }
                break;
            case ButtonPress:
            case ButtonRelease:
            {
                const bool down = event.type == ButtonPress;
                const XButtonEvent& b = event.xbutton;
                if (b.button == Button4 || b.button == Button5)
                {
                    if (down)
                    {
                        sink.OnMouseWheel(b.x, b.y, b.button == Button4 ? 120 : -120);
                    }
                }
                else if (b.button == Button1)
                {
                    sink.OnMouse(b.x, b.y, MouseButton::Left, down);
                }
                else if (b.button == Button2)
                {
                    sink.OnMouse(b.x, b.y, MouseButton::Middle, down);
                }
                else if (b.button == Button3)
                {
                    sink.OnMouse(b.x, b.y, MouseButton::Right, down);
                }
                break;
            }
            case MotionNotify:
                sink.OnMouseMove(event.xmotion.x, event.xmotion.y);
                break;
            case KeyPress:
            case KeyRelease:
            {
                const bool down = event.type == KeyPress;
                char buffer[16] = {};
                KeySym sym = 0;
                const int length = XLookupString(&event.xkey, buffer, sizeof buffer, &sym, nullptr);
                if (const unsigned int vk = VirtualKeyOf(XLookupKeysym(&event.xkey, 0)); vk != 0)
                {
                    sink.OnKey(vk, down);
                }
                if (down)
                {
                    // Latin-1 keysyms are their own code points; 1252 agrees with Latin-1 there.
                    if (sym >= 0x20 && sym <= 0xFF && sym != 0x7F)
                    {
                        sink.OnChar(static_cast<unsigned char>(sym));
                    }
                    else if (length == 1 && (buffer[0] == '\b' || buffer[0] == '\r' || buffer[0] == '\t' ||
                                             buffer[0] == 0x1B))
                    {
                        sink.OnChar(static_cast<unsigned char>(buffer[0]));
                    }
                    else if (sym == XK_EuroSign)
                    {
                        sink.OnChar(0x80);
                    }
                }
                break;
            }
            case ClientMessage:
                if (static_cast<Atom>(event.xclient.data.l[0]) == m_deleteWindow)
                {
                    sink.OnClose();
                }
                break;
            default:
                --delivered;
                break;
            }
        }
        return delivered;
    }

    int EventFd() const override { return ConnectionNumber(m_display); }

    std::unique_ptr<TrayIcon> CreateTrayIcon(const IconPicture& picture, const std::string& tipCp1252,
                                             TrayIconSink* sink) override
    {
        return OnOwnThread() ? m_tray->CreateIcon(picture, tipCp1252, sink) : nullptr;
    }

    bool HasSharedClipboard() const override { return OnOwnThread(); }
    bool OwnClipboardText(const std::string& textCp1252) override { return m_clipboard->Own(textCp1252); }
    void ReleaseClipboard() override { m_clipboard->Release(); }
    bool OwnsClipboard() const override { return m_clipboard->Owns(); }
    std::optional<std::string> ReadOtherClipboardText() override { return m_clipboard->ReadOther(); }

    void Forget(::Window window)
    {
        m_windows.erase(window);
        XDestroyWindow(m_display, window);
        XFlush(m_display);
    }

    void SetTitle(::Window window, const std::string& titleCp1252)
    {
        // The legacy name takes Latin-1, which 1252 text is outside 0x80-0x9F.
        XStoreName(m_display, window, titleCp1252.c_str());
        const std::string utf8 = gdi::Cp1252ToUtf8(titleCp1252);
        XChangeProperty(m_display, window, m_netWmName, m_utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        XFlush(m_display);
    }

    void SetPlacement(::Window window, int x, int y, int width, int height)
    {
        width = std::max(width, 1);
        height = std::max(height, 1);
        // The windowing layer owns the size: the window manager must not resize the window.
        XSizeHints* hints = XAllocSizeHints();
        if (hints != nullptr)
        {
            hints->flags = PPosition | PMinSize | PMaxSize;
            hints->x = x;
            hints->y = y;
            hints->min_width = hints->max_width = width;
            hints->min_height = hints->max_height = height;
            XSetWMNormalHints(m_display, window, hints);
            XFree(hints);
        }
        XMoveResizeWindow(m_display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFlush(m_display);
    }

    void Show(::Window window, bool visible)
    {
        if (visible)
        {
            XMapRaised(m_display, window);
        }
        else
        {
            XUnmapWindow(m_display, window);
        }
        XFlush(m_display);
    }

    void Present(::Window window, const gdi::Surface& surface, const RECT* dirty)
    {
        if (surface.Empty())
        {
            return;
        }
        RECT r{0, 0, surface.Width(), surface.Height()};
        if (dirty != nullptr)
        {
            r = {std::max<LONG>(dirty->left, 0), std::max<LONG>(dirty->top, 0),
                 std::min<LONG>(dirty->right, surface.Width()), std::min<LONG>(dirty->bottom, surface.Height())};
            if (r.left >= r.right || r.top >= r.bottom)
            {
                return;
            }
        }
        const int width = r.right - r.left;
        const int height = r.bottom - r.top;
        XImage* image = nullptr;
        if (m_directPixels)
        {
            // XPutImage only reads the data; the image borrows the surface's rows.
            image = XCreateImage(m_display, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(surface.Data())),
                                 static_cast<unsigned>(surface.Width()), static_cast<unsigned>(surface.Height()), 32,
                                 surface.Stride());
            if (image == nullptr)
            {
                return;
            }
            image->byte_order = LSBFirst;
            XPutImage(m_display, window, m_gc, image, r.left, r.top, r.left, r.top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
            image->data = nullptr;
            XDestroyImage(image);
        }
        else
        {
            image = XCreateImage(m_display, m_visual, static_cast<unsigned>(m_depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
            if (image == nullptr)
            {
                return;
            }
            std::vector<char> buffer(static_cast<std::size_t>(image->bytes_per_line) * height);
            image->data = buffer.data();
            for (int y = 0; y < height; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    const gdi::Pixel p = surface.At(r.left + x, r.top + y);
                    XPutPixel(image, x, y, ToVisual(p));
                }
            }
            XPutImage(m_display, window, m_gc, image, 0, 0, r.left, r.top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
            image->data = nullptr;
            XDestroyImage(image);
        }
        XFlush(m_display);
    }

private:
    static unsigned long Scale(unsigned value, unsigned long mask)
    {
        if (mask == 0)
        {
            return 0;
        }
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
        {
            ++shift;
        }
        const unsigned long max = mask >> shift;
        return ((value * max + 127) / 255) << shift;
    }

    unsigned long ToVisual(gdi::Pixel p) const
    {
        if (m_visual->c_class != TrueColor && m_visual->c_class != DirectColor)
        {
            const unsigned luminance = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
            return luminance >= 128 ? WhitePixel(m_display, m_screen) : BlackPixel(m_display, m_screen);
        }
        return Scale((p >> 16) & 0xFF, m_visual->red_mask) | Scale((p >> 8) & 0xFF, m_visual->green_mask) |
               Scale(p & 0xFF, m_visual->blue_mask);
    }

    Display* m_display;
    int m_screen = 0;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    GC m_gc = nullptr;
    Atom m_deleteWindow = 0;
    Atom m_netWmName = 0;
    Atom m_utf8String = 0;
    bool m_directPixels = false;
    std::map<::Window, X11Window*> m_windows;
    // The connection is not shared between threads: other threads get the offscreen answers.
    bool OnOwnThread() const { return std::this_thread::get_id() == m_thread; }
    std::thread::id m_thread = std::this_thread::get_id();
    std::unique_ptr<X11Tray> m_tray;
    std::unique_ptr<X11Clipboard> m_clipboard;
};

X11Window::~X11Window() { m_presenter.Forget(m_window); }
void X11Window::SetTitle(const std::string& titleCp1252) { m_presenter.SetTitle(m_window, titleCp1252); }
void X11Window::SetPlacement(int x, int y, int width, int height) { m_presenter.SetPlacement(m_window, x, y, width, height); }
void X11Window::Show(bool visible) { m_presenter.Show(m_window, visible); }
void X11Window::Present(const gdi::Surface& surface, const RECT* dirty) { m_presenter.Present(m_window, surface, dirty); }

} // namespace

std::unique_ptr<Presenter> CreateX11Presenter(const char* displayName)
{
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<X11Presenter>(display);
}

} // namespace win::display
