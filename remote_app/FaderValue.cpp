// The "FaderValue" class: a dark box with the text under a fader. It keeps its text in a private
// copy of its own, not in the window's text.

#include <cstdlib>
#include <cstring>

#include "platform/ui/Geometry.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/FaderClasses.h"
#include "remote_app/FaderResources.h"
#include "remote_app/SunkenFrame.h"

namespace
{

char* TextOf(win::HWND hwnd)
{
    return reinterpret_cast<char*>(win::GetWindowLongPtr(hwnd, 0));
}

void StoreText(win::HWND hwnd, const char* text)
{
    if (text == nullptr)
    {
        text = "";
    }
    char* copy = TextOf(hwnd);
    const std::size_t length = std::strlen(text);
    // The page rewrites the value on every change of its fader; a text of the same length goes
    // over the old copy instead of a new allocation.
    if (copy != nullptr && std::strlen(copy) == length)
    {
        std::memcpy(copy, text, length + 1);
    }
    else
    {
        std::free(copy);
        copy = static_cast<char*>(std::malloc(length + 1));
        if (copy != nullptr)
        {
            std::memcpy(copy, text, length + 1);
        }
        win::SetWindowLongPtr(hwnd, 0, reinterpret_cast<win::LONG_PTR>(copy));
    }
    win::InvalidateRect(hwnd, nullptr, win::FALSE);
}

// Returns the number of characters copied, without the terminator.
win::LRESULT CopyTextOut(win::HWND hwnd, win::WPARAM bufferSize, char* buffer)
{
    if (buffer == nullptr || bufferSize == 0)
    {
        return 0;
    }
    const char* copy = TextOf(hwnd);
    if (copy == nullptr)
    {
        buffer[0] = '\0';
        return 0;
    }
    // Bounded and always terminated: a caller's buffer shorter than the text gets the text cut,
    // never an unterminated string to read past.
    std::size_t length = std::strlen(copy);
    if (length > bufferSize - 1)
    {
        length = bufferSize - 1;
    }
    std::memcpy(buffer, copy, length);
    buffer[length] = '\0';
    return static_cast<win::LRESULT>(length);
}

void PaintValue(win::HWND hwnd)
{
    win::PAINTSTRUCT ps;
    win::HDC dc = win::BeginPaint(hwnd, &ps);
    if (dc != nullptr)
    {
        const FaderResources& r = SharedFaderResources();
        win::RECT rc;
        win::GetClientRect(hwnd, &rc);
        win::FillRect(dc, &rc, static_cast<win::HBRUSH>(win::GetStockObject(win::DKGRAY_BRUSH)));
        DrawSunkenFrame(dc, rc.right, rc.bottom, r.shadowPen, r.highlightPen);
        if (const char* text = TextOf(hwnd))
        {
            win::SetTextColor(dc, win::RGB(255, 255, 255));
            win::SetBkMode(dc, win::TRANSPARENT);
            win::HGDIOBJ oldFont = win::SelectObject(dc, FaderValueFont());
            win::RECT textRect = rc;
            textRect.left = 1;
            textRect.top = 1;
            win::DrawText(dc, text, -1, &textRect, win::DT_CENTER | win::DT_SINGLELINE);
            win::SelectObject(dc, oldFont);
        }
    }
    win::EndPaint(hwnd, &ps);
}

} // namespace

win::LRESULT FaderValueWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message)
    {
    case win::WM_CREATE:
        AcquireFaderResources();
        return 0;
    case win::WM_DESTROY:
        ReleaseFaderResources();
        std::free(TextOf(hwnd));
        win::SetWindowLongPtr(hwnd, 0, 0);
        return 0;
    case win::WM_SETTEXT:
        StoreText(hwnd, reinterpret_cast<const char*>(lParam));
        return win::TRUE;
    case win::WM_GETTEXT:
        return CopyTextOut(hwnd, wParam, reinterpret_cast<char*>(lParam));
    case win::WM_GETTEXTLENGTH:
    {
        // The length of the private copy: the window's own text is not what the box shows.
        const char* copy = TextOf(hwnd);
        return copy != nullptr ? static_cast<win::LRESULT>(std::strlen(copy)) : 0;
    }
    case win::WM_PAINT:
        PaintValue(hwnd);
        return 0;
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}
