/*
 * Runs the static control window class: StaticState handles the messages for one static window
 * and, at each paint, chooses a drawing from the SS_ type in its style. It keeps one image handle,
 * set by STM_SETIMAGE or STM_SETICON or loaded at creation from a resource name. An image it
 * loaded itself is owned and freed at WM_NCDESTROY; an image set by message is only referenced. A
 * bitmap static takes the bitmap's size whenever a bitmap is assigned. With SS_NOTIFY, clicks,
 * double clicks and enable changes reach the parent as STN_ commands.
 */
#include "platform/ui/controls/Static.h"

#include "platform/ui/Icon.h"
#include "platform/ui/Resources.h"
#include "platform/ui/controls/ControlBase.h"

namespace win
{
namespace
{

using namespace controls;

// Holds the state of one static window: m_image is the image shown, m_imageType its IMAGE_ kind,
// and m_loadedImage is non-null only for an image this control loaded and must free.
class StaticState final : public ControlState
{
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_CREATE:
            // At WM_CREATE, lParam points to the CREATESTRUCT; returning 0 lets creation go on.
            LoadNamedImage(*reinterpret_cast<const CREATESTRUCT*>(lParam));
            return 0;
        case WM_NCDESTROY:
            // The control's own image is freed before default handling, so the handle does not
            // outlive the window.
            FreeLoadedImage();
            return DefaultHandling(message, wParam, lParam);
        case WM_PAINT:
            Paint();
            return 0;
        case WM_GETDLGCODE:
            // Tells dialog code that this control is a static.
            return DLGC_STATIC;
        case WM_NCHITTEST:
            // Statics let the mouse through to what lies below unless they report clicks.
            return (Style() & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_LBUTTONDOWN:
            if (Style() & SS_NOTIFY)
            {
                Command(STN_CLICKED);
            }
            return 0;
        case WM_LBUTTONDBLCLK:
            if (Style() & SS_NOTIFY)
            {
                Command(STN_DBLCLK);
            }
            return 0;
        case WM_ENABLE:
            if (Style() & SS_NOTIFY)
            {
                // A nonzero wParam means the control was enabled. It repaints in either case,
                // because disabled text is drawn grey.
                Command(wParam ? STN_ENABLE : STN_DISABLE);
            }
            Invalidate();
            return 0;
        case WM_SETTEXT:
        {
            // Default processing stores the text, and the repaint shows it; the result of the
            // default processing is passed back.
            LRESULT result = DefWindowProc(Hwnd(), message, wParam, lParam);
            Invalidate();
            return result;
        }
        case STM_SETIMAGE:
        case STM_SETICON:
        {
            // STM_SETICON carries the icon in wParam, while STM_SETIMAGE carries the type in
            // wParam and the handle in lParam. The previous handle is returned and not freed.
            // m_loadedImage is left alone, so an image loaded at creation is still freed when the
            // window goes.
            void* previous = m_image;
            m_image = reinterpret_cast<void*>(message == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
            m_imageType = message == STM_SETICON ? IMAGE_ICON : wParam;
            FitToBitmap();
            Invalidate();
            return reinterpret_cast<LRESULT>(previous);
        }
        case STM_GETIMAGE:
            // The handle comes back only when the asked type matches the stored one; asking for
            // IMAGE_ICON while a bitmap is held gives 0.
            return wParam == m_imageType ? reinterpret_cast<LRESULT>(m_image) : 0;
        case STM_GETICON:
            return m_imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(m_image) : 0;
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    // The SS_ type is the style masked by SS_TYPEMASK, and it is compared as a whole value, not
    // bit by bit.
    DWORD Type() const { return Style() & SS_TYPEMASK; }

    // A bitmap or icon static made with a resource name ("#<id>") as its text shows that image
    // of the module it was made for, as a dialog template's picture does.
    void LoadNamedImage(const CREATESTRUCT& cs)
    {
        // Only bitmap and icon statics load an image; IMAGE_CURSOR here stands for "neither" and
        // makes the next test return.
        const UINT type = Type() == SS_BITMAP ? IMAGE_BITMAP : Type() == SS_ICON ? IMAGE_ICON : IMAGE_CURSOR;
        // When ResourceIdFromName gives 0 for the text, the text stays plain and nothing is
        // loaded.
        if (type == IMAGE_CURSOR || cs.lpszName == nullptr || ResourceIdFromName(cs.lpszName) == 0)
        {
            return;
        }
        m_loadedImage = LoadImage(cs.hInstance, cs.lpszName, type, 0, 0, LR_DEFAULTCOLOR);
        if (m_loadedImage != nullptr)
        {
            m_image = m_loadedImage;
            m_imageType = type;
            FitToBitmap();
        }
    }

    // The image it loaded itself goes with the control; images the program set stay the program's.
    void FreeLoadedImage()
    {
        if (m_loadedImage == nullptr)
        {
            return;
        }
        // The handle is freed as an icon or as a GDI object according to the style type, because
        // that type chose what was loaded.
        if (Type() == SS_ICON)
        {
            DestroyIcon(static_cast<HICON>(m_loadedImage));
        }
        else
        {
            DeleteObject(static_cast<HGDIOBJ>(m_loadedImage));
        }
        m_loadedImage = nullptr;
    }

    // A bitmap static takes the size of its bitmap unless told to centre it.
    void FitToBitmap()
    {
        // Nothing is resized unless this is a bitmap static holding a bitmap without
        // SS_CENTERIMAGE or SS_REALSIZEIMAGE.
        if (Type() != SS_BITMAP || m_imageType != IMAGE_BITMAP || m_image == nullptr ||
            (Style() & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)))
        {
            return;
        }
        BITMAP info;
        if (GetObject(static_cast<HBITMAP>(m_image), sizeof(info), &info) != 0)
        {
            // Only the size changes; SWP_NOMOVE keeps the position.
            SetWindowPos(Hwnd(), nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    void Paint()
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Hwnd(), &ps);
        if (dc == nullptr)
        {
            return;
        }
        // The control's font is selected for the paint and the old font is put back before
        // EndPaint.
        HGDIOBJ oldFont = SelectObject(dc, Font());
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        HBRUSH brush = nullptr;
        // The parent may answer WM_CTLCOLORSTATIC with a background brush, and it may also change
        // the colours just set on dc. A null answer, or no parent, falls back to the button-face
        // brush.
        if (HWND parent = Parent())
        {
            brush = reinterpret_cast<HBRUSH>(
                SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Hwnd())));
        }
        if (brush == nullptr)
        {
            brush = GetSysColorBrush(COLOR_BTNFACE);
        }
        RECT rc = Client();
        // BF_ADJUST shrinks rc past the sunken edge, so the content is drawn inside the edge.
        if (Style() & SS_SUNKEN)
        {
            RECT edge = rc;
            DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
            rc = edge;
        }
        // The rectangle, frame and etched types ignore the parent's brush. Bitmap, icon and text
        // types fill with it first. Owner-draw leaves the whole area to the parent.
        switch (Type())
        {
        case SS_BLACKRECT:
            FillSys(dc, rc, COLOR_WINDOWFRAME);
            break;
        case SS_GRAYRECT:
            FillSys(dc, rc, COLOR_BTNSHADOW);
            break;
        case SS_WHITERECT:
            FillSys(dc, rc, COLOR_WINDOW);
            break;
        case SS_BLACKFRAME:
            FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
            break;
        case SS_GRAYFRAME:
            FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
            break;
        case SS_WHITEFRAME:
            FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
            break;
        case SS_ETCHEDHORZ:
        {
            // Etched lines are 2 pixels thick, along the top edge or the left edge.
            RECT line{rc.left, rc.top, rc.right, rc.top + 2};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
            break;
        }
        case SS_ETCHEDVERT:
        {
            RECT line{rc.left, rc.top, rc.left + 2, rc.bottom};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
            break;
        }
        case SS_ETCHEDFRAME:
            DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT);
            break;
        case SS_BITMAP:
            FillRect(dc, &rc, brush);
            PaintBitmap(dc, rc);
            break;
        case SS_ICON:
            FillRect(dc, &rc, brush);
            PaintIcon(dc, rc);
            break;
        case SS_OWNERDRAW:
            PaintOwner(dc, rc);
            break;
        default:
            FillRect(dc, &rc, brush);
            PaintText(dc, rc);
            break;
        }
        SelectObject(dc, oldFont);
        EndPaint(Hwnd(), &ps);
    }

    void PaintText(HDC dc, RECT rc)
    {
        DWORD style = Style();
        // SS_CENTER and SS_RIGHT wrap words, SS_SIMPLE keeps one line, and SS_LEFTNOWORDWRAP does
        // not wrap. SS_CENTERIMAGE centres the text vertically, which DrawText allows only for a
        // single line.
        UINT format = DT_EXPANDTABS;
        switch (Type())
        {
        case SS_CENTER:
            format |= DT_CENTER | DT_WORDBREAK;
            break;
        case SS_RIGHT:
            format |= DT_RIGHT | DT_WORDBREAK;
            break;
        case SS_SIMPLE:
            format |= DT_LEFT | DT_SINGLELINE;
            break;
        case SS_LEFTNOWORDWRAP:
            format |= DT_LEFT;
            break;
        default:
            format |= DT_LEFT | DT_WORDBREAK;
            break;
        }
        if (style & SS_NOPREFIX)
        {
            format |= DT_NOPREFIX;
        }
        if (style & SS_CENTERIMAGE)
        {
            format |= DT_VCENTER | DT_SINGLELINE;
        }
        if (style & SS_ENDELLIPSIS)
        {
            format |= DT_END_ELLIPSIS;
        }
        std::string text = Text();
        // Transparent mode lets the background brush show behind the glyphs.
        SetBkMode(dc, TRANSPARENT);
        if (Enabled())
        {
            DrawText(dc, text.c_str(), -1, &rc, format);
        }
        else
        {
            // Disabled text is drawn in the system grey-text colour over the same background.
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            DrawText(dc, text.c_str(), -1, &rc, format);
        }
    }

    void PaintBitmap(HDC dc, const RECT& rc)
    {
        if (m_image == nullptr || m_imageType != IMAGE_BITMAP)
        {
            return;
        }
        BITMAP info;
        auto bitmap = static_cast<HBITMAP>(m_image);
        if (GetObject(bitmap, sizeof(info), &info) == 0)
        {
            return;
        }
        int x = rc.left;
        int y = rc.top;
        if (Style() & SS_CENTERIMAGE)
        {
            // The centring offset is negative when the bitmap is larger than the rect: a 100-pixel
            // rect and a 120-pixel bitmap give x = left - 10, which clips both sides equally.
            x += (rects::Width(rc) - info.bmWidth) / 2;
            y += (rects::Height(rc) - info.bmHeight) / 2;
        }
        // The bitmap is selected into a memory DC and copied at its own size; the old selection is
        // restored before the memory DC is deleted.
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }

    void PaintIcon(HDC dc, const RECT& rc)
    {
        if (m_image == nullptr)
        {
            return;
        }
        // With zero sizes and DI_NORMAL, the icon is drawn at its own size, at the top-left corner
        // and not centred.
        DrawIconEx(dc, rc.left, rc.top, static_cast<HICON>(m_image), 0, 0, 0, nullptr, DI_NORMAL);
    }

    // The parent draws the whole area: wParam carries the control ID, and itemState is
    // ODS_DISABLED when the control is disabled.
    void PaintOwner(HDC dc, const RECT& rc)
    {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_STATIC;
        dis.CtlID = static_cast<UINT>(Id());
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = Enabled() ? 0 : ODS_DISABLED;
        dis.hwndItem = Hwnd();
        dis.hDC = dc;
        dis.rcItem = rc;
        if (HWND parent = Parent())
        {
            SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
    }

    void* m_image = nullptr;
    WPARAM m_imageType = IMAGE_BITMAP;
    void* m_loadedImage = nullptr;
};

} // namespace

void RegisterStaticClass()
{
    // COLOR_BTNFACE + 1 is the platform's way of naming a system colour as a class brush.
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive.
    RegisterControlClass(WC_STATIC, &ControlProc<StaticState>, CS_DBLCLKS,
                         reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1)));
}

} // namespace win
