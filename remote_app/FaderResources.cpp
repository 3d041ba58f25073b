/*
 * Keeps one reference-counted set of drawing objects for the fader, panner and value windows, and
 * registers their three window classes. The first AcquireFaderResources loads the knob and track
 * bitmaps with their sizes and creates five pens and the value font. Later calls only count, and
 * only the release that brings the count back to zero deletes them all and clears the shared
 * struct. Windows read the handles through SharedFaderResources and FaderValueFont, and
 * DrawFaderBitmap copies a bitmap onto a device context. Each acquire needs one matching release,
 * as the value window does on create and destroy.
 */
#include "remote_app/FaderResources.h"

#include "platform/base/DebugOutput.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/FaderClasses.h"
#include "remote_app/OndineResources.h"
#include "remote_app/Resource.h"

namespace
{

// The value font lives in a static object, so a font still held when the process ends is
// released then.
class CFaderFont
{
public:
    ~CFaderFont() { Delete(); }
    void Create(int points, const char* face)
    {
        // Deleting first means a second Create replaces the old font instead of leaking it.
        Delete();
        win::HDC screen = win::CreateCompatibleDC(nullptr);
        // When no screen context can be made, 96 pixels per inch is assumed.
        int pixelsPerInch = screen != nullptr ? win::GetDeviceCaps(screen, win::LOGPIXELSY) : 96;
        win::DeleteDC(screen);
        // A negative height asks for that character height in pixels: 7 points at 96 pixels per
        // inch gives MulDiv(7, 96, 72) = 9, so -9; at 120 pixels per inch it gives 12.
        m_font = win::CreateFont(-win::MulDiv(points, pixelsPerInch, 72), 0, 0, 0, win::FW_NORMAL, 0, 0, 0,
                                 win::DEFAULT_CHARSET, win::OUT_DEFAULT_PRECIS, win::CLIP_DEFAULT_PRECIS,
                                 win::DEFAULT_QUALITY, win::DEFAULT_PITCH | win::FF_DONTCARE, face);
    }
    void Delete()
    {
        if (m_font != nullptr)
        {
            win::DeleteObject(m_font);
            m_font = nullptr;
        }
    }
    win::HFONT Get() const { return m_font; }

private:
    win::HFONT m_font = nullptr;
};

// Made on first use, which comes after the drawing layer's own tables exist, so it is destroyed
// before them at exit.
CFaderFont& ValueFont()
{
    static CFaderFont font;
    return font;
}

win::HBITMAP LoadFaderBitmap(win::UINT id, int& width, int& height)
{
    // Zeroed first, so a bitmap that fails to load leaves sizes of 0 for the caller.
    width = 0;
    height = 0;
    win::HBITMAP bitmap = LoadOndineBitmap(id);
    win::BITMAP info;
    if (bitmap == nullptr || win::GetObject(bitmap, sizeof info, &info) == 0)
    {
        win::OutputDebugStringA("Unable to load bitmap!");
        return bitmap;
    }
    width = info.bmWidth;
    height = info.bmHeight;
    return bitmap;
}

win::ATOM RegisterOne(win::HINSTANCE instance, const char* name, win::WNDPROC proc, win::HBRUSH background)
{
    win::WNDCLASS wc;
    wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.cbClsExtra = 0;
    // One pointer-sized word: the address of the window's data (4 bytes on the 32-bit system).
    wc.cbWndExtra = sizeof(win::LONG_PTR);
    wc.hInstance = instance;
    wc.hIcon = nullptr;
    wc.hCursor = LoadOndineCursor(IDC_FADER_HAND);
    wc.hbrBackground = background;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = name;
    return win::RegisterClass(&wc);
}

} // namespace

FaderResources& SharedFaderResources()
{
    static FaderResources resources;
    return resources;
}

win::HFONT FaderValueFont()
{
    return ValueFont().Get();
}

void DrawFaderBitmap(win::HDC dc, win::HBITMAP bitmap, int x, int y, int width, int height)
{
    if (bitmap == nullptr)
    {
        return;
    }
    win::HDC memory = win::CreateCompatibleDC(dc);
    // The bitmap goes into a memory context, and the old object is put back before DeleteDC so the
    // bitmap is not left selected in a context being deleted.
    win::HGDIOBJ old = win::SelectObject(memory, bitmap);
    // Copies width by height pixels from the bitmap's top-left corner, replacing what is under
    // them on the target.
    win::BitBlt(dc, x, y, width, height, memory, 0, 0, win::SRCCOPY);
    win::SelectObject(memory, old);
    win::DeleteDC(memory);
}

void AcquireFaderResources()
{
    FaderResources& r = SharedFaderResources();
    // Only the first acquire creates the objects; every later one just raises the count.
    if (r.count == 0)
    {
        r.knob = LoadFaderBitmap(IDB_FADER_KNOB, r.knobWidth, r.knobHeight);
        r.track = LoadFaderBitmap(IDB_FADER_TRACK, r.trackWidth, r.trackHeight);
        r.shadowPen = win::CreatePen(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_BTNSHADOW));
        r.highlightPen = win::CreatePen(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
        r.redPen = win::CreatePen(win::PS_SOLID, 1, win::RGB(255, 0, 0));
        r.greyPen = win::CreatePen(win::PS_SOLID, 1, win::RGB(80, 80, 80));
        r.cyanPen = win::CreatePen(win::PS_SOLID, 1, win::RGB(0, 255, 255));
        // The font lives outside FaderResources, so it is created and deleted beside the struct's
        // handles.
        ValueFont().Create(7, "Small Fonts");
    }
    ++r.count;
}

void ReleaseFaderResources()
{
    FaderResources& r = SharedFaderResources();
    // A release without an acquire must not drive the count below zero and free twice.
    if (r.count <= 0)
    {
        return;
    }
    // Only the release that brings the count to zero frees anything.
    if (--r.count > 0)
    {
        return;
    }
    for (win::HGDIOBJ object :
         {static_cast<win::HGDIOBJ>(r.knob), static_cast<win::HGDIOBJ>(r.track),
          static_cast<win::HGDIOBJ>(r.shadowPen), static_cast<win::HGDIOBJ>(r.highlightPen),
          static_cast<win::HGDIOBJ>(r.redPen), static_cast<win::HGDIOBJ>(r.greyPen),
          static_cast<win::HGDIOBJ>(r.cyanPen)})
    {
        // A handle that failed to create is null and is skipped.
        if (object != nullptr)
        {
            win::DeleteObject(object);
        }
    }
    ValueFont().Delete();
    // Clearing the struct nulls every handle and zeroes the sizes and count, so the next first
    // acquire builds everything again.
    r = FaderResources{};
}

win::BOOL RegisterFaderClasses(win::HINSTANCE instance)
{
    // Registration stops at the first failure; classes already registered stay registered.
    if (RegisterOne(instance, FADER_CLASS, &FaderWndProc, win::GetSysColorBrush(win::COLOR_BTNFACE)) == 0)
    {
        return win::FALSE;
    }
    // One stock brush serves as the background of both the panner and value classes.
    auto black = static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH));
    if (RegisterOne(instance, PANNER_CLASS, &PannerWndProc, black) == 0)
    {
        return win::FALSE;
    }
    if (RegisterOne(instance, FADER_VALUE_CLASS, &FaderValueWndProc, black) == 0)
    {
        return win::FALSE;
    }
    return win::TRUE;
}
