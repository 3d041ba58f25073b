/*
 * Runs the status bar: a list of panes, each holding a right edge, text or owner-draw data, and
 * border flags, plus one extra pane for simple mode. Messages change m_parts or m_simplePart and
 * invalidate what they touch. Paint computes every pane's rect from the current client size
 * through PartRect or SimpleRect. Align keeps the bar at the parent's full width, at its bottom or
 * top, after creation, resizing, font changes and minimum-height changes. When the size grip
 * shows, it takes space at the right end and answers hit tests as the bottom-right corner.
 */
#include "platform/ui/controls/StatusBar.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ui/SystemMetrics.h"
#include "platform/ui/controls/ControlBase.h"
#include "platform/ui/controls/DrawItem.h"

namespace win
{
namespace
{

using namespace controls;

// SB_SETPARTS accepts between 1 and this many panes.
constexpr int MAX_PARTS = 256;
// Above the panes, and between two of them.
constexpr int BORDER_Y = 2;
constexpr int BORDER_BETWEEN = 2;

class StatusBarState final : public ControlState
{
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_CREATE:
        {
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            if (cs->lpszName != nullptr)
            {
                // The window text given at creation becomes the text of the first pane.
                m_parts[0].text = cs->lpszName;
            }
            Align();
            return 0;
        }
        case WM_SIZE:
            // The parent passes its own WM_SIZE on; the bar then lines itself up with the
            // parent's new client area.
            Align();
            Invalidate();
            return 0;
        case WM_SETFONT:
        {
            LRESULT result = DefaultHandling(message, wParam, lParam);
            Align();
            return result;
        }
        case WM_PAINT:
            Paint();
            return 0;
        case WM_NCHITTEST:
            // The hit-test point arrives in screen coordinates and is converted to client
            // coordinates before it is tested against the grip.
            if (GripShown())
            {
                POINT pt = PointFromLParam(lParam);
                ScreenToClient(Hwnd(), &pt);
                RECT grip = GripRect();
                if (PtInRect(&grip, pt))
                {
                    return HTBOTTOMRIGHT;
                }
            }
            return HTCLIENT;
        case WM_SETTEXT:
        {
            // The window text is the text of the first pane.
            DefWindowProc(Hwnd(), message, wParam, lParam);
            // Pane 0 gets flags 0, so any owner-draw or border flags it had are dropped.
            SetPartText(0, 0, lParam);
            return TRUE;
        }
        case WM_GETTEXT:
            return CopyText(m_parts[0].text, reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(m_parts[0].text.size());
        case SB_SETTEXT:
        {
            // The low byte is the pane index and the high byte holds the SBT_ flags. wParam 0x0102
            // sets pane 2 with SBT_NOBORDERS, and index 0xFF addresses the simple-mode pane.
            int index = static_cast<int>(wParam & 0xFF);
            auto flags = static_cast<WORD>(wParam & 0xFF00);
            return SetPartText(index, flags, lParam) ? TRUE : FALSE;
        }
        case SB_GETTEXT:
        case SB_GETTEXTLENGTH:
        {
            const Part* part = PartAt(static_cast<int>(wParam & 0xFF));
            if (part == nullptr)
            {
                return 0;
            }
            if (part->flags & SBT_OWNERDRAW)
            {
                // An owner-draw pane has no text, so SB_GETTEXT returns its stored data and
                // SB_GETTEXTLENGTH returns 0.
                return message == SB_GETTEXT ? part->data : 0;
            }
            if (message == SB_GETTEXT && lParam != 0)
            {
                std::memcpy(reinterpret_cast<char*>(lParam), part->text.c_str(), part->text.size() + 1);
            }
            // The low word is the length and the high word the flags: "Ready" with SBT_POPOUT
            // gives MAKELONG(5, 0x0200) = 0x02000005.
            return MAKELONG(static_cast<WORD>(part->text.size()), part->flags);
        }
        case SB_SETPARTS:
        {
            int count = static_cast<int>(wParam);
            // A zero or negative count, more than MAX_PARTS, or no array is refused and leaves the
            // panes unchanged, so at least one pane always remains.
            if (count <= 0 || count > MAX_PARTS || lParam == 0)
            {
                return FALSE;
            }
            const int* edges = reinterpret_cast<const int*>(lParam);
            // Resizing keeps the texts of panes whose indices survive. New panes start with empty
            // text and right = -1, which stretches a pane to the end of the bar.
            m_parts.resize(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
            {
                m_parts[static_cast<std::size_t>(i)].right = edges[i];
            }
            Invalidate();
            return TRUE;
        }
        case SB_GETPARTS:
        {
            int count = static_cast<int>(m_parts.size());
            if (lParam != 0)
            {
                int* edges = reinterpret_cast<int*>(lParam);
                // At most wParam edges are copied, but the return value is always the full pane
                // count.
                int n = std::min(count, static_cast<int>(wParam));
                for (int i = 0; i < n; ++i)
                {
                    edges[i] = m_parts[static_cast<std::size_t>(i)].right;
                }
            }
            return count;
        }
        case SB_GETBORDERS:
            if (lParam != 0)
            {
                int* borders = reinterpret_cast<int*>(lParam);
                // The three values are the horizontal border (0), the vertical border above the
                // panes, and the gap between panes.
                borders[0] = 0;
                borders[1] = BORDER_Y;
                borders[2] = BORDER_BETWEEN;
            }
            return TRUE;
        case SB_SETMINHEIGHT:
            // A negative height is clamped to 0; the new height takes effect through BarHeight
            // when Align runs.
            m_minHeight = std::max(0, static_cast<int>(wParam));
            Align();
            return 0;
        case SB_SIMPLE:
            // The bar repaints only when the mode actually changes.
            if ((wParam != 0) != m_simple)
            {
                m_simple = wParam != 0;
                Invalidate();
            }
            return 0;
        case SB_ISSIMPLE:
            return m_simple ? TRUE : FALSE;
        case SB_GETRECT:
        {
            int index = static_cast<int>(wParam);
            // In simple mode only index 0 is valid, and it gives the simple pane's rect.
            int count = m_simple ? 1 : static_cast<int>(m_parts.size());
            if (index < 0 || index >= count || lParam == 0)
            {
                return FALSE;
            }
            *reinterpret_cast<RECT*>(lParam) = m_simple ? SimpleRect() : PartRect(index);
            return TRUE;
        }
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    // right is the pane's right edge in client coordinates, with -1 meaning up to the end of the
    // bar; text or data is used depending on SBT_OWNERDRAW in flags.
    struct Part
    {
        int right = -1;
        std::string text;
        WORD flags = 0;
        LRESULT data = 0;
    };

    static LRESULT CopyText(const std::string& text, char* buffer, int size)
    {
        if (buffer == nullptr || size <= 0)
        {
            return 0;
        }
        // At most size - 1 characters are copied and the buffer is always terminated: size 4 with
        // "Ready" gives "Rea" and returns 3.
        std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }

    Part* PartAt(int index)
    {
        // SB_SIMPLEID reaches the simple pane in either mode, so its text can be set while it is
        // hidden.
        if (index == SB_SIMPLEID)
        {
            return &m_simplePart;
        }
        return index >= 0 && index < static_cast<int>(m_parts.size())
                   ? &m_parts[static_cast<std::size_t>(index)]
                   : nullptr;
    }

    bool SetPartText(int index, WORD flags, LPARAM lParam)
    {
        Part* part = PartAt(index);
        if (part == nullptr)
        {
            return false;
        }
        part->flags = flags;
        if (flags & SBT_OWNERDRAW)
        {
            part->data = lParam;
            part->text.clear();
        }
        else
        {
            part->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            part->data = 0;
        }
        // The area is invalidated only if the pane shows in the current mode; otherwise the text
        // is just stored for later.
        if (index == SB_SIMPLEID ? m_simple : !m_simple)
        {
            RECT rc = index == SB_SIMPLEID ? SimpleRect() : PartRect(index);
            InvalidateRect(Hwnd(), &rc, TRUE);
        }
        return true;
    }

    // The height is the font's line height plus both borders and 3, unless the minimum is larger:
    // a 13-pixel line gives 13 + 4 + 3 = 20.
    int BarHeight() const { return std::max(m_minHeight, LineHeight(Hwnd(), Font()) + 2 * BORDER_Y + 3); }

    // The grip shows unless the parent fills the screen, where it would resize nothing.
    bool GripShown() const
    {
        if (!(Style() & SBARS_SIZEGRIP))
        {
            return false;
        }
        HWND parent = Parent();
        // With no parent, the grip counts as shown.
        return parent == nullptr || !IsZoomed(parent);
    }
    int GripWidth() const { return GetSystemMetrics(SM_CXVSCROLL); }
    RECT GripRect() const
    {
        RECT rc = Client();
        // The grip is as wide as a vertical scroll bar, at the right end, starting below the top
        // border.
        return RECT{rc.right - GripWidth(), rc.top + BORDER_Y, rc.right, rc.bottom};
    }

    RECT PartRect(int index) const
    {
        RECT rc = Client();
        // A pane begins BORDER_BETWEEN past the previous pane's clamped edge. With a 300-pixel
        // client, no grip and edges {100, -1}, pane 1 spans 102 to 300. Taking std::min(left,
        // right) gives a pane past the limit zero width rather than a reversed rect, and Paint
        // skips such panes.
        int limit = rc.right - (GripShown() ? GripWidth() : 0);
        int left = 0;
        if (index > 0)
        {
            int previous = m_parts[static_cast<std::size_t>(index - 1)].right;
            left = (previous < 0 ? limit : std::min(previous, limit)) + BORDER_BETWEEN;
        }
        int edge = m_parts[static_cast<std::size_t>(index)].right;
        int right = edge < 0 ? limit : std::min(edge, limit);
        return RECT{std::min(left, right), rc.top + BORDER_Y, right, rc.bottom};
    }
    RECT SimpleRect() const
    {
        RECT rc = Client();
        return RECT{0, rc.top + BORDER_Y, rc.right - (GripShown() ? GripWidth() : 0), rc.bottom};
    }

    // Full width of the parent's client area, at its bottom (or top) edge, as the styles say.
    void Align()
    {
        // The SetWindowPos below sends WM_SIZE, which calls Align again; this flag stops that
        // nested call.
        if (m_aligning)
        {
            return;
        }
        DWORD style = Style();
        HWND parent = Parent();
        // With CCS_NORESIZE or no parent, the program places the bar itself.
        if (parent == nullptr || (style & CCS_NORESIZE))
        {
            return;
        }
        RECT pc;
        GetClientRect(parent, &pc);
        RECT wr;
        GetWindowRect(Hwnd(), &wr);
        // The bar's current position in parent coordinates is kept for the styles that do not move
        // it.
        POINT origin{wr.left, wr.top};
        ScreenToClient(parent, &origin);
        int height = BarHeight();
        int x = 0;
        // The low two bits place the bar: CCS_TOP puts it at the top, and any other value at the
        // bottom.
        int y = (style & 0x3) == CCS_TOP ? 0 : pc.bottom - height;
        int width = rects::Width(pc);
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        // CCS_NOPARENTALIGN keeps x and y, but the width and height are still set.
        if (style & CCS_NOPARENTALIGN)
        {
            x = origin.x;
            y = origin.y;
        }
        else if ((style & CCS_NOMOVEY) && (style & 0x3) != CCS_BOTTOM)
        {
            y = origin.y;
        }
        m_aligning = true;
        SetWindowPos(Hwnd(), nullptr, x, y, width, height, flags);
        m_aligning = false;
    }

    void PaintPart(HDC dc, const Part& part, RECT rc, UINT index)
    {
        // BF_ADJUST shrinks rc inside the edge before the text or owner drawing.
        if (!(part.flags & SBT_NOBORDERS))
        {
            DrawEdge(dc, &rc, (part.flags & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER,
                     BF_RECT | BF_ADJUST);
        }
        if (part.flags & SBT_OWNERDRAW)
        {
            DRAWITEMSTRUCT dis;
            dis.CtlID = static_cast<UINT>(Id());
            // itemID is the pane index, or SB_SIMPLEID for the simple pane, and itemData is the
            // value given with SBT_OWNERDRAW.
            dis.itemID = index;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = Hwnd();
            dis.hDC = dc;
            dis.rcItem = rc;
            dis.itemData = static_cast<ULONG_PTR>(part.data);
            if (HWND parent = Parent())
            {
                SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            }
            return;
        }
        RECT text{rc.left + 2, rc.top, rc.right - 2, rc.bottom};
        // Text after one tab is centred, after a second tab right-aligned.
        std::string rest = part.text;
        std::string columns[3];
        if (part.flags & SBT_NOTABPARSING)
        {
            columns[0] = rest;
        }
        else
        {
            // Only the first two tabs split the text; later tabs stay in the right column:
            // "a\tb\tc\td" gives "a", "b" and "c\td".
            int column = 0;
            for (char ch : rest)
            {
                if (ch == '\t' && column < 2)
                {
                    ++column;
                }
                else
                {
                    columns[column] += ch;
                }
            }
        }
        const UINT aligns[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
        // Each non-empty column is drawn across the same text rect with its own alignment.
        for (int c = 0; c < 3; ++c)
        {
            if (!columns[c].empty())
            {
                DrawText(dc, columns[c].c_str(), -1, &text,
                         aligns[c] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            }
        }
    }

    void PaintGrip(HDC dc)
    {
        RECT rc = Client();
        // The pens are made for each paint and deleted only after the old pen is back in the DC.
        HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
        HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ old = SelectObject(dc, dark);
        // Three pairs of diagonal strokes in the bottom right corner.
        for (int k = 0; k < 3; ++k)
        {
            // Groups sit at offsets 3, 7 and 11 from the corner, each made of two dark strokes at
            // d and d + 1 and a light stroke at d + 2.
            int d = 4 * k + 3;
            for (int w = 0; w < 2; ++w)
            {
                SelectObject(dc, dark);
                MoveToEx(dc, rc.right - 1, rc.bottom - d - w, nullptr);
                LineTo(dc, rc.right - d - w - 1, rc.bottom);
            }
            SelectObject(dc, light);
            MoveToEx(dc, rc.right - 1, rc.bottom - d - 2, nullptr);
            LineTo(dc, rc.right - d - 3, rc.bottom);
        }
        SelectObject(dc, old);
        DeleteObject(light);
        DeleteObject(dark);
    }

    void Paint()
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Hwnd(), &ps);
        if (dc == nullptr)
        {
            return;
        }
        // The whole client area is filled on every paint, because the class is registered without
        // a background brush.
        FillSys(dc, Client(), COLOR_BTNFACE);
        HGDIOBJ oldFont = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        if (m_simple)
        {
            PaintPart(dc, m_simplePart, SimpleRect(), static_cast<UINT>(SB_SIMPLEID));
        }
        else
        {
            for (std::size_t i = 0; i < m_parts.size(); ++i)
            {
                RECT rc = PartRect(static_cast<int>(i));
                // Panes squeezed to zero width are not drawn.
                if (rc.right > rc.left)
                {
                    PaintPart(dc, m_parts[i], rc, static_cast<UINT>(i));
                }
            }
        }
        if (GripShown())
        {
            PaintGrip(dc);
        }
        SelectObject(dc, oldFont);
        EndPaint(Hwnd(), &ps);
    }

    // The bar starts with one pane, so index 0 is valid before any SB_SETPARTS.
    std::vector<Part> m_parts = std::vector<Part>(1);
    Part m_simplePart;
    bool m_simple = false;
    int m_minHeight = 0;
    bool m_aligning = false;
};

} // namespace

void RegisterStatusBarClass()
{
    // CS_HREDRAW and CS_VREDRAW repaint the whole bar on a resize, because pane and grip positions
    // depend on the width.
    RegisterControlClass(STATUSCLASSNAME, &ControlProc<StatusBarState>, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                         nullptr);
}

} // namespace win
