/*
 * Implements a trackbar control: a thumb that moves along a channel between a minimum and a
 * maximum position, driven by TBM_ messages, the mouse and the keyboard. Handle dispatches each
 * message. The geometry helpers Span, CentreOf, PosFromPoint, ThumbAcross and ThumbLength map
 * positions to pixels and back, and ThumbRect, ChannelRect and Paint build on them. User moves go
 * through Step or the drag path and are reported to the parent with WM_HSCROLL or WM_VSCROLL,
 * while the TBM_ setters change state without notifying. Mouse drags and click-paging share the
 * capture and a repeat timer, and MouseUp is where both end.
 */
#include "platform/ui/controls/Trackbar.h"

#include <algorithm>
#include <vector>

#include "platform/ui/KeyboardState.h"
#include "platform/ui/controls/ControlBase.h"
#include "platform/ui/controls/DialogCodes.h"

namespace win
{
namespace
{

using namespace controls;

constexpr int THUMB_WIDTH = 11; // along the channel
constexpr int THUMB_LENGTH = 21; // across it
constexpr int MARGIN = 8;
// The repeat timer fires first after 400 ms and then every 100 ms while paging continues; reusing
// the one id lets SetTimer replace the interval.
constexpr UINT_PTR REPEAT_TIMER = 1;
constexpr UINT REPEAT_FIRST_MS = 400;
constexpr UINT REPEAT_NEXT_MS = 100;

class TrackbarState final : public ControlState
{
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            Invalidate();
            return 0;
        case WM_LBUTTONDOWN:
            MouseDown(PointFromLParam(lParam));
            return 0;
        case WM_MOUSEMOVE:
            // During a drag, the pointer position less the offset taken at mouse-down becomes the
            // position; only a real change repaints and sends TB_THUMBTRACK.
            if (m_dragging)
            {
                int pos = PosFromPoint(PointFromLParam(lParam));
                if (pos != m_pos)
                {
                    m_pos = pos;
                    Invalidate();
                    Scroll(TB_THUMBTRACK, m_pos);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            MouseUp();
            return 0;
        // Losing the capture to another window ends a drag or paging as if the button went up, so
        // the timer stops and the parent still gets its closing notifications.
        case WM_CAPTURECHANGED:
            if (m_dragging || m_paging)
            {
                MouseUp();
            }
            return 0;
        case WM_TIMER:
            // The first tick, after 400 ms, re-arms the same timer at 100 ms, and later ticks
            // re-arm it at that interval; each tick pages one more step toward the pressed point.
            if (wParam == REPEAT_TIMER && m_paging)
            {
                SetTimer(Hwnd(), REPEAT_TIMER, REPEAT_NEXT_MS, nullptr);
                PageTowardsPoint();
            }
            return 0;
        case WM_KEYDOWN:
            KeyDown(static_cast<int>(wParam));
            return 0;
        case WM_KEYUP:
            // Releasing any navigation key closes the keyboard move with TB_ENDTRACK, even when
            // the key press changed nothing.
            switch (wParam)
            {
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
            case VK_PRIOR:
            case VK_NEXT:
            case VK_HOME:
            case VK_END:
                Scroll(TB_ENDTRACK, 0);
                break;
            default:
                break;
            }
            return 0;
        case TBM_GETPOS:
            return m_pos;
        case TBM_GETRANGEMIN:
            return m_min;
        case TBM_GETRANGEMAX:
            return m_max;
        case TBM_SETPOS:
            // Programmatic moves are clamped to the range but never notify the parent; wParam only
            // decides whether to repaint.
            m_pos = Clamp(static_cast<LONG>(lParam));
            Redraw(wParam);
            return 0;
        case TBM_SETRANGE:
            // The low word is the minimum and the high word the maximum, each sign-extended from
            // 16 bits: an lParam of 0x0064FFF6 gives min -10 and max 100.
            m_min = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
            m_max = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
            RangeChanged(wParam);
            return 0;
        case TBM_SETRANGEMIN:
            m_min = static_cast<LONG>(lParam);
            RangeChanged(wParam);
            return 0;
        case TBM_SETRANGEMAX:
            m_max = static_cast<LONG>(lParam);
            RangeChanged(wParam);
            return 0;
        case TBM_SETTICFREQ:
            // A frequency below 1 is raised to 1, which keeps the loop in AllTics advancing.
            m_ticFrequency = std::max<LONG>(1, static_cast<LONG>(wParam));
            Invalidate();
            return 0;
        case TBM_SETTIC:
        {
            auto tic = static_cast<LONG>(lParam);
            // Tics outside the current range are refused; duplicates are kept as separate entries.
            if (tic < m_min || tic > m_max)
            {
                return FALSE;
            }
            m_tics.push_back(tic);
            Invalidate();
            return TRUE;
        }
        case TBM_CLEARTICS:
            m_tics.clear();
            Redraw(wParam);
            return 0;
        case TBM_GETTIC:
        {
            auto index = static_cast<std::size_t>(wParam);
            // Only explicitly set tics are indexed here; an index past the end gives -1.
            return index < m_tics.size() ? m_tics[index] : -1;
        }
        case TBM_GETNUMTICS:
            if (Style() & TBS_NOTICKS)
            {
                return 0;
            }
            // The added 2 counts the end marks at the minimum and maximum, which Paint draws
            // besides the automatic and explicit tics.
            return static_cast<LRESULT>(AllTics().size()) + 2;
        case TBM_SETPAGESIZE:
        {
            LONG previous = m_page;
            m_page = static_cast<LONG>(lParam);
            // Once a page size has been set explicitly, RangeChanged stops recomputing it.
            m_pageSet = true;
            return previous;
        }
        case TBM_GETPAGESIZE:
            return m_page;
        case TBM_SETLINESIZE:
        {
            LONG previous = m_line;
            m_line = static_cast<LONG>(lParam);
            return previous;
        }
        case TBM_GETLINESIZE:
            return m_line;
        case TBM_SETSEL:
            m_selStart = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
            m_selEnd = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
            Redraw(wParam);
            return 0;
        case TBM_SETSELSTART:
            m_selStart = static_cast<LONG>(lParam);
            Redraw(wParam);
            return 0;
        case TBM_SETSELEND:
            m_selEnd = static_cast<LONG>(lParam);
            Redraw(wParam);
            return 0;
        case TBM_GETSELSTART:
            return m_selStart;
        case TBM_GETSELEND:
            return m_selEnd;
        case TBM_CLEARSEL:
            m_selStart = m_selEnd = 0;
            Redraw(wParam);
            return 0;
        case TBM_GETTHUMBRECT:
            // lParam is an out pointer to a RECT in client coordinates; a zero pointer is ignored.
            if (lParam != 0)
            {
                *reinterpret_cast<RECT*>(lParam) = ThumbRect();
            }
            return 0;
        case TBM_GETCHANNELRECT:
            if (lParam != 0)
            {
                *reinterpret_cast<RECT*>(lParam) = ChannelRect();
            }
            return 0;
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    bool Vertical() const { return (Style() & TBS_VERT) != 0; }
    // With an inverted range (min above max) the position passes through unchanged, since
    // std::clamp needs its lower bound not to exceed the upper.
    LONG Clamp(LONG pos) const
    {
        if (m_min <= m_max)
        {
            pos = std::clamp(pos, m_min, m_max);
        }
        return pos;
    }
    void Redraw(WPARAM redraw)
    {
        if (redraw)
        {
            Invalidate();
        }
    }
    // Unless TBM_SETPAGESIZE was used, the page becomes a fifth of the range, at least 1: range
    // 0..100 gives 20 and range 0..3 gives 1. The position is then pulled back inside the new
    // range.
    void RangeChanged(WPARAM redraw)
    {
        if (!m_pageSet)
        {
            m_page = std::max<LONG>(1, (m_max - m_min) / 5);
        }
        m_pos = Clamp(m_pos);
        Redraw(redraw);
    }

    // The parent hears of user moves only.
    void Scroll(WORD code, LONG pos)
    {
        // Only TB_THUMBTRACK and TB_THUMBPOSITION carry the position, cut to its low 16 bits, in
        // the high word of wParam; lParam names this control so the parent can tell which trackbar
        // scrolled.
        WORD high = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0;
        if (HWND parent = Parent())
        {
            SendMessage(parent, Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, high),
                        reinterpret_cast<LPARAM>(Hwnd()));
        }
    }

    // Moves by a user step; notifies only when the position changed.
    void Step(WORD code, LONG target)
    {
        // Pressing Right at the maximum, for example, clamps the target back to m_pos, so nothing
        // is painted or sent.
        target = Clamp(target);
        if (target == m_pos)
        {
            return;
        }
        m_pos = target;
        Invalidate();
        Scroll(code, m_pos);
    }

    void KeyDown(int key)
    {
        switch (key)
        {
        case VK_LEFT:
        case VK_UP:
            Step(TB_LINEUP, m_pos - m_line);
            break;
        case VK_RIGHT:
        case VK_DOWN:
            Step(TB_LINEDOWN, m_pos + m_line);
            break;
        case VK_PRIOR:
            Step(TB_PAGEUP, m_pos - m_page);
            break;
        case VK_NEXT:
            Step(TB_PAGEDOWN, m_pos + m_page);
            break;
        case VK_HOME:
            Step(TB_TOP, m_min);
            break;
        case VK_END:
            Step(TB_BOTTOM, m_max);
            break;
        default:
            break;
        }
    }

    // Pixel span of the thumb's centre along the channel.
    void Span(int& first, int& last) const
    {
        RECT rc = Client();
        int length = Vertical() ? rects::Height(rc) : rects::Width(rc);
        // The centre can travel from MARGIN plus half the thumb to the same distance from the far
        // edge: 13 to 186 in a control 200 px long. The max keeps last from falling below first in
        // very small windows.
        first = MARGIN + THUMB_WIDTH / 2;
        last = std::max(first, length - MARGIN - THUMB_WIDTH / 2 - 1);
    }
    int CentreOf(LONG pos) const
    {
        int first = 0;
        int last = 0;
        Span(first, last);
        // An empty or inverted range puts the thumb at the start.
        if (m_max <= m_min)
        {
            return first;
        }
        LONG offset = std::clamp(pos, m_min, m_max) - m_min;
        // Maps the offset linearly onto the span, rounded to nearest: for range 0..100 over pixels
        // 13..186, position 50 gives (50*173 + 50) / 100 = 87, so the centre is at pixel 100. The
        // product is formed in long long so wide ranges do not overflow.
        return first + static_cast<int>((static_cast<long long>(offset) * (last - first) + (m_max - m_min) / 2) /
                                        (m_max - m_min));
    }
    LONG PosFromPoint(POINT pt) const
    {
        int first = 0;
        int last = 0;
        Span(first, last);
        // Subtracting the drag offset makes the point where the thumb was grabbed, rather than its
        // centre, follow the pointer; the offset is 0 while paging.
        int along = (Vertical() ? pt.y : pt.x) - m_dragOffset;
        if (last <= first || m_max <= m_min)
        {
            return m_min;
        }
        along = std::clamp(along, first, last);
        long long range = m_max - m_min;
        // Inverse of CentreOf with the same rounding: pixel 100 in the span 13..186 gives (87*100
        // + 86) / 173 = 50, so converting there and back is stable.
        return Clamp(m_min + static_cast<LONG>(((along - first) * range + (last - first) / 2) / (last - first)));
    }
    // Where the thumb sits across the channel: at the top (left) with TBS_TOP, the middle with
    // TBS_BOTH, else a little below the top so ticks fit under it.
    int ThumbAcross() const
    {
        RECT rc = Client();
        int breadth = Vertical() ? rects::Width(rc) : rects::Height(rc);
        // The thumb is 21 px across, shrunk to the breadth less 8 but never below 8 px; this
        // formula must stay the same as the one in ThumbLength.
        int length = std::min(THUMB_LENGTH, std::max(8, breadth - 8));
        DWORD style = Style();
        // With TBS_BOTH the thumb is centred; with TBS_TOP it sits 4 px from the far edge, leaving
        // the near side for tics; otherwise it starts at most 4 px from the near edge. For a 30 px
        // breadth and a 21 px thumb these give 4, 5 and 4.
        if (style & TBS_BOTH)
        {
            return (breadth - length) / 2;
        }
        if (style & TBS_TOP)
        {
            return std::max(0, breadth - length - 4);
        }
        return std::min(4, std::max(0, breadth - length));
    }
    int ThumbLength() const
    {
        RECT rc = Client();
        int breadth = Vertical() ? rects::Width(rc) : rects::Height(rc);
        return std::min(THUMB_LENGTH, std::max(8, breadth - 8));
    }
    RECT ThumbRect() const
    {
        int centre = CentreOf(m_pos);
        int across = ThumbAcross();
        int len = ThumbLength();
        if (Vertical())
        {
            // Rects exclude their right and bottom edges, so the +1 makes the thumb exactly 11 px
            // along the channel, centre plus or minus 5.
            return RECT{across, centre - THUMB_WIDTH / 2, across + len, centre + THUMB_WIDTH / 2 + 1};
        }
        return RECT{centre - THUMB_WIDTH / 2, across, centre + THUMB_WIDTH / 2 + 1, across + len};
    }
    RECT ChannelRect() const
    {
        RECT rc = Client();
        // The channel is a 4 px strip centred on the thumb's midline, running from MARGIN to
        // MARGIN short of the far edge.
        int mid = ThumbAcross() + ThumbLength() / 2;
        if (Vertical())
        {
            return RECT{mid - 2, MARGIN, mid + 2, rc.bottom - MARGIN};
        }
        return RECT{MARGIN, mid - 2, rc.right - MARGIN, mid + 2};
    }

    void MouseDown(POINT pt)
    {
        if (!Focused())
        {
            SetFocus(Hwnd());
        }
        // The capture is taken in both cases so moves and the release arrive here even when the
        // pointer leaves the window.
        SetCapture(Hwnd());
        RECT thumb = ThumbRect();
        if (PtInRect(&thumb, pt))
        {
            m_dragging = true;
            // Remembering how far from the centre the thumb was grabbed keeps it from jumping
            // under the pointer on the first move.
            m_dragOffset = (Vertical() ? pt.y : pt.x) - CentreOf(m_pos);
            return;
        }
        m_dragOffset = 0;
        m_paging = true;
        m_pagePoint = pt;
        // A click off the thumb pages once straight away; the timer repeats the step while the
        // button is held.
        PageTowardsPoint();
        SetTimer(Hwnd(), REPEAT_TIMER, REPEAT_FIRST_MS, nullptr);
    }

    void PageTowardsPoint()
    {
        int along = Vertical() ? m_pagePoint.y : m_pagePoint.x;
        int centre = CentreOf(m_pos);
        // A point within the thumb's half-width of its centre does nothing, so paging stops once
        // the thumb reaches the pressed point.
        if (along < centre - THUMB_WIDTH / 2)
        {
            // Each step is one page but never goes past the position under the pressed point: with
            // page 20, position 10 and the pointer at position 85, successive steps give 30, 50,
            // 70 and then 85.
            Step(TB_PAGEUP, std::max(m_pos - m_page, PosFromPoint(m_pagePoint)));
        }
        else if (along > centre + THUMB_WIDTH / 2)
        {
            Step(TB_PAGEDOWN, std::min(m_pos + m_page, PosFromPoint(m_pagePoint)));
        }
    }

    void MouseUp()
    {
        bool dragging = m_dragging;
        bool paging = m_paging;
        // Both flags are cleared before ReleaseCapture so a WM_CAPTURECHANGED caused by the
        // release finds nothing active and does not re-enter MouseUp.
        m_dragging = false;
        m_paging = false;
        KillTimer(Hwnd(), REPEAT_TIMER);
        if (GetCapture() == Hwnd())
        {
            ReleaseCapture();
        }
        if (dragging)
        {
            // A drag reports its final position with TB_THUMBPOSITION before the closing
            // TB_ENDTRACK.
            Scroll(TB_THUMBPOSITION, m_pos);
        }
        if (dragging || paging)
        {
            // The parent may destroy the control while handling the preceding notification, so the
            // last send is guarded.
            if (Alive())
            {
                Scroll(TB_ENDTRACK, 0);
            }
        }
    }

    std::vector<LONG> AllTics() const
    {
        std::vector<LONG> tics = m_tics;
        if ((Style() & TBS_AUTOTICKS) && m_max > m_min)
        {
            // Automatic tics fall on each step of the frequency above the minimum, strictly inside
            // the range: 0..10 with frequency 3 adds 3, 6 and 9. The end marks are added by Paint.
            for (LONG p = m_min + m_ticFrequency; p < m_max; p += m_ticFrequency)
            {
                tics.push_back(p);
            }
        }
        return tics;
    }

    // Draws a tic as size pixels in a line across the channel, starting at across and moving by
    // direction each pixel.
    void DrawTic(HDC dc, int centre, int across, int direction, int size)
    {
        for (int k = 0; k < size; ++k)
        {
            int a = across + direction * k;
            if (Vertical())
            {
                SetPixel(dc, a, centre, GetSysColor(COLOR_BTNTEXT));
            }
            else
            {
                SetPixel(dc, centre, a, GetSysColor(COLOR_BTNTEXT));
            }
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
        HBRUSH brush = nullptr;
        if (HWND parent = Parent())
        {
            // The parent may supply the background brush through WM_CTLCOLORSTATIC; a null answer
            // falls back to the button face colour.
            brush = reinterpret_cast<HBRUSH>(
                SendMessage(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Hwnd())));
        }
        RECT rc = Client();
        FillRect(dc, &rc, brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE));
        RECT channel = ChannelRect();
        // BF_ADJUST shrinks the rect by the edge's width so the window-coloured fill lands inside
        // the sunken border.
        DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillSys(dc, channel, COLOR_WINDOW);
        DWORD style = Style();
        if (!(style & TBS_NOTICKS))
        {
            int across = ThumbAcross();
            int len = ThumbLength();
            std::vector<LONG> tics = AllTics();
            tics.push_back(m_min);
            tics.push_back(m_max);
            for (LONG tic : tics)
            {
                int centre = CentreOf(tic);
                // The end marks at the minimum and maximum are 4 px long and every other tic is 3
                // px.
                int size = (tic == m_min || tic == m_max) ? 4 : 3;
                // Tics go 1 px past the thumb's far side by default or with TBS_BOTH, and 2 px
                // before its near side with TBS_TOP or TBS_BOTH.
                if ((style & TBS_BOTH) || !(style & TBS_TOP))
                {
                    DrawTic(dc, centre, across + len + 1, 1, size);
                }
                if (style & (TBS_BOTH | TBS_TOP))
                {
                    DrawTic(dc, centre, across - 2, -1, size);
                }
            }
        }
        if (!(style & TBS_NOTHUMB))
        {
            RECT thumb = ThumbRect();
            RECT edge = thumb;
            DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_ADJUST);
            FillSys(dc, edge, COLOR_BTNFACE);
            if (!Enabled())
            {
                // A disabled thumb's face is dithered with the highlight colour.
                const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
                for (int y = edge.top; y < edge.bottom; ++y)
                {
                    // Each row starts one pixel later than the one before when (left + y) is odd,
                    // so every other pixel is lit in a checkerboard.
                    for (int x = edge.left + ((edge.left + y) & 1); x < edge.right; x += 2)
                    {
                        SetPixel(dc, x, y, light);
                    }
                }
            }
        }
        if (Focused())
        {
            // The focus rectangle frames the whole client area, not the thumb.
            DrawFocusRect(dc, &rc);
        }
        EndPaint(Hwnd(), &ps);
    }

    LONG m_min = 0;
    LONG m_max = 100;
    LONG m_pos = 0;
    // The page and line sizes are the steps for Page Up/Down and the arrow keys; the page also
    // bounds each click-paging step.
    LONG m_page = 20;
    LONG m_line = 1;
    // Set once TBM_SETPAGESIZE has been used, after which range changes keep m_page.
    bool m_pageSet = false;
    LONG m_ticFrequency = 1;
    std::vector<LONG> m_tics;
    LONG m_selStart = 0;
    LONG m_selEnd = 0;
    bool m_dragging = false;
    bool m_paging = false;
    // Pixel distance from the thumb's centre to where the drag began; 0 outside drags.
    int m_dragOffset = 0;
    // Client point of the mouse-down that started paging; each timer tick pages toward it.
    POINT m_pagePoint{};
};

} // namespace

void RegisterTrackbarClass()
{
    // Registered with no class styles, unlike the tree view's CS_DBLCLKS, so a second quick click
    // arrives as an ordinary button-down.
    RegisterControlClass(TRACKBAR_CLASS, &ControlProc<TrackbarState>, 0, nullptr);
}

} // namespace win
