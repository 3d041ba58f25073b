/*
 * Implements a report-style list control that draws everything itself, the column header strip
 * included: rows of texts with state bits, and columns with widths and a separate display order.
 * Every window message enters Handle, which dispatches through HandleMessage and then brings both
 * scroll bars up to date, so handlers only change the model and invalidate. Each row state change,
 * whether from a program or from the user, passes through ChangeState, which asks and then tells
 * the parent. After every notification the code checks Alive and ValidIndex, because the parent's
 * handler may destroy the list or delete rows. Presses in the header run a small drag state (none,
 * divider or heading) that HeaderMouseDown starts, HeaderMouseMove updates and EndHeaderDrag
 * finishes on release or on loss of capture.
 */
#include "platform/ui/controls/ListView.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Cursor.h"
#include "platform/ui/Icon.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/controls/ControlBase.h"
#include "platform/ui/controls/DialogCodes.h"
#include <cctype>
#include <cstdlib>

namespace win
{
namespace
{

using namespace controls;

// Height in pixels of the self-drawn header strip; HeaderHeight gives 0 instead when
// LVS_NOCOLUMNHEADER is set, and every row position and hit test is measured from below it.
constexpr int HEADER_HEIGHT = 20;
// The smallest row height; RowHeight raises it to the small image list's icon height plus one when
// that is taller.
constexpr int ROW_HEIGHT = 17;
// Room kept at the left of column 0 for the check box when LVS_EX_CHECKBOXES is on; HitTest also
// takes a press within this width as a press on the state icon.
constexpr int STATE_ICON_WIDTH = 16;
// Sideways inset of heading text, and of cell text in columns after the first; column 0 uses a
// third of it (6 / 3 = 2), and autosizing adds it on both sides.
constexpr int TEXT_PADDING = 6;
// How far a line of the horizontal scroll bar or an arrow key moves the columns sideways.
constexpr int LINE_SCROLL_X = 8;
// How near a heading's right edge the pointer takes the divider, and how far a heading must be
// dragged before it moves.
constexpr int DIVIDER_REACH = 4;
constexpr int HEADING_DRAG_START = 5;
// The only state bits a row stores: ChangeState and InsertItem mask incoming state with this, so
// any other bits a caller sets in LVITEM::state are dropped.
constexpr UINT STATE_BITS = LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED | LVIS_OVERLAYMASK |
                            LVIS_STATEIMAGEMASK;

// One column, indexed by its sub-item number; the justify bits of fmt align both its heading and
// its cells, cx is its width in pixels, and image is kept from LVCF_IMAGE.
struct Column
{
    int fmt = LVCFMT_LEFT;
    int cx = 50;
    std::string text;
    int image = 0;
};

// texts[0] is the item's label and texts[n] the text of sub-item n; the vector starts with one
// empty string so texts[0] always exists, and it may be shorter than the column count. The
// check-box state image index sits in bits 12 and up of state: 1 clear, 2 checked.
struct Row
{
    std::vector<std::string> texts{std::string()};
    UINT state = 0;
    int image = 0;
    LPARAM lParam = 0;
    int indent = 0;
};

// Copies at most size - 1 characters and always terminates; a null buffer or a size of zero or
// less writes nothing. Example: "Hello" into size 4 gives "Hel".
void CopyOut(const std::string& text, LPSTR buffer, int size)
{
    if (buffer == nullptr || size <= 0)
    {
        return;
    }
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    text.copy(buffer, n);
    buffer[n] = '\0';
}

class ListViewState final : public ControlState
{
public:
    using ControlState::ControlState;

    // Because the scroll bars are synced here after every message except painting and destruction,
    // and only while the window still exists, no handler below has to update a bar itself after
    // changing rows, columns, widths or positions.
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = HandleMessage(message, wParam, lParam);
        if (message != WM_PAINT && message != WM_NCPAINT && message != WM_DESTROY && Alive())
        {
            SyncScrollBars();
        }
        return result;
    }

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message)
        {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_GETDLGCODE:
            // Arrow keys and characters go to the list rather than being used by the dialog for
            // moving between controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            Invalidate();
            NotifyCode(NM_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            Invalidate();
            NotifyCode(NM_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
            // HeaderMouseDown takes every press inside the header strip, so only presses below it
            // reach row selection.
            if (!HeaderMouseDown(PointFromLParam(lParam), false))
            {
                MouseDown(PointFromLParam(lParam), wParam, false);
            }
            return 0;
        case WM_LBUTTONDBLCLK:
            if (!HeaderMouseDown(PointFromLParam(lParam), true))
            {
                DoubleClick(PointFromLParam(lParam), wParam);
            }
            return 0;
        case WM_MOUSEMOVE:
            HeaderMouseMove(PointFromLParam(lParam));
            return 0;
        case WM_CAPTURECHANGED:
            // Taken away mid-drag: a heading being moved stays where it was.
            EndHeaderDrag(false);
            return 0;
        case WM_LBUTTONUP:
            // A drag is finished with one last move first, so the release point counts for the
            // final width or drop position; otherwise a click begun by MouseDown becomes NM_CLICK,
            // with the item and sub-item found at the press and the point of the release.
            if (m_headerDrag != HeaderDrag::None)
            {
                HeaderMouseMove(PointFromLParam(lParam));
                EndHeaderDrag(true);
            }
            else if (m_clickPending)
            {
                m_clickPending = false;
                SendActivate(NM_CLICK, m_clickItem, m_clickSubItem, PointFromLParam(lParam));
            }
            return 0;
        case WM_RBUTTONDOWN:
            // The right button selects at the press; NM_RCLICK waits for the release.
            MouseDown(PointFromLParam(lParam), wParam, true);
            return 0;
        case WM_RBUTTONUP:
            if (m_rightClickPending)
            {
                m_rightClickPending = false;
                SendActivate(NM_RCLICK, m_clickItem, m_clickSubItem, PointFromLParam(lParam));
            }
            return 0;
        case WM_KEYDOWN:
            KeyDown(static_cast<WORD>(wParam));
            return 0;
        case WM_MOUSEWHEEL:
            // One notch of WHEEL_DELTA moves three rows, and rolling away (a positive delta)
            // scrolls up: 120 gives -120 / 120 * 3 = -3 rows. A partial notch below WHEEL_DELTA
            // moves nothing.
            ScrollRows(-static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA * 3);
            return 0;
        case WM_SETCURSOR:
            // A divider of the header is dragged: it shows the sizing arrows.
            if (static_cast<SHORT>(LOWORD(lParam)) == HTCLIENT && OverDivider())
            {
                SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
                return TRUE;
            }
            return DefaultHandling(message, wParam, lParam);
        case WM_VSCROLL:
            // ScrollTarget yields an absolute top row, with a line being one row and a page one
            // screen of rows; subtracting m_top turns it into the delta that ScrollRows clamps to
            // 0..MaxTop.
            ScrollRows(ScrollTarget(LOWORD(wParam), HIWORD(wParam), m_top, 1, RowsPerPage(), MaxTop()) -
                       m_top);
            return 0;
        case WM_HSCROLL:
            // Sideways the line is LINE_SCROLL_X pixels and the page is the client width, clamped
            // by ScrollColumns to 0..MaxScrollX.
            ScrollColumns(ScrollTarget(LOWORD(wParam), HIWORD(wParam), m_scrollX, LINE_SCROLL_X,
                                       ClientWidth(), MaxScrollX()) -
                          m_scrollX);
            return 0;
        case LVM_SCROLL:
            // Sideways by pixels; up and down by the whole rows the pixels make.
            ScrollColumns(static_cast<int>(static_cast<INT_PTR>(wParam)));
            // Example: lParam 40 with 17-pixel rows scrolls 2 rows, and -40 scrolls 2 rows up,
            // because the division truncates toward zero.
            ScrollRows(static_cast<int>(lParam) / RowHeight());
            return TRUE;
        case LVM_GETITEMCOUNT:
            return Count();
        case LVM_INSERTITEM:
            return InsertItem(reinterpret_cast<const LVITEM*>(lParam));
        case LVM_SETITEM:
            return SetItem(reinterpret_cast<const LVITEM*>(lParam)) ? TRUE : FALSE;
        case LVM_GETITEM:
            return GetItem(reinterpret_cast<LVITEM*>(lParam)) ? TRUE : FALSE;
        case LVM_SETITEMTEXT:
        {
            // The item comes from wParam and only the text from the caller's LVITEM; working on a
            // copy with the mask forced to LVIF_TEXT leaves the caller's structure alone and
            // ignores its other fields.
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            if (item == nullptr)
            {
                return FALSE;
            }
            LVITEM copy = *item;
            copy.iItem = static_cast<int>(wParam);
            copy.mask = LVIF_TEXT;
            return SetItem(&copy) ? TRUE : FALSE;
        }
        case LVM_GETITEMTEXT:
        {
            auto* item = reinterpret_cast<LVITEM*>(lParam);
            int index = static_cast<int>(wParam);
            // The result is the number of characters copied, not counting the terminator. Example:
            // sub-item text "Report" into a buffer of 4 gives "Rep" and returns 3.
            if (item == nullptr || !ValidIndex(index) || item->iSubItem < 0)
            {
                return 0;
            }
            std::string text = SubText(index, item->iSubItem);
            CopyOut(text, item->pszText, item->cchTextMax);
            return item->cchTextMax > 0 ? static_cast<LRESULT>(std::min<std::size_t>(text.size(), item->cchTextMax - 1)) : 0;
        }
        case LVM_DELETEITEM:
            return DeleteItem(static_cast<int>(wParam)) ? TRUE : FALSE;
        case LVM_DELETEALLITEMS:
            DeleteAllItems();
            return TRUE;
        case LVM_SETITEMSTATE:
        {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            if (item == nullptr)
            {
                return FALSE;
            }
            int index = static_cast<int>(wParam);
            // An index of -1 applies the state to every row. Count() is read again on each pass,
            // and the loop stops if a notification destroys the list, because handlers may delete
            // rows while it runs.
            if (index == -1)
            {
                for (int i = 0; i < Count() && Alive(); ++i)
                {
                    ChangeState(i, item->state, item->stateMask);
                }
                return TRUE;
            }
            if (!ValidIndex(index))
            {
                return FALSE;
            }
            ChangeState(index, item->state, item->stateMask);
            return TRUE;
        }
        case LVM_GETITEMSTATE:
        {
            int index = static_cast<int>(wParam);
            // Only the bits asked for in the lParam mask come back; an invalid index gives 0.
            return ValidIndex(index) ? static_cast<LRESULT>(m_rows[static_cast<std::size_t>(index)].state & static_cast<UINT>(lParam)) : 0;
        }
        case LVM_GETNEXTITEM:
            // The LVNI flags are in the low word of lParam; a start of -1 searches from the first
            // row.
            return NextItem(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<UINT>(LOWORD(static_cast<DWORD_PTR>(lParam))));
        case LVM_GETSELECTEDCOUNT:
        {
            LRESULT n = 0;
            for (const Row& row : m_rows)
            {
                n += (row.state & LVIS_SELECTED) != 0;
            }
            return n;
        }
        case LVM_INSERTCOLUMN:
            return InsertColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN*>(lParam));
        case LVM_DELETECOLUMN:
        {
            // The column index is the sub-item number, not the display position.
            auto index = static_cast<std::size_t>(wParam);
            if (index >= m_columns.size())
            {
                return FALSE;
            }
            // Any drag in progress refers to a column number that is about to shift, so it is
            // broken off first.
            EndHeaderDrag(false);
            m_columns.erase(m_columns.begin() + static_cast<std::ptrdiff_t>(index));
            m_order.erase(std::find(m_order.begin(), m_order.end(), index));
            // Numbers above the removed one move down by one so that m_order stays a permutation
            // of 0..n-1. Example: order {2,0,1}, delete column 0: {2,1} becomes {1,0}.
            for (std::size_t& shown : m_order)
            {
                shown -= shown > index ? 1 : 0;
            }
            for (Row& row : m_rows)
            {
                // Later sub-item texts shift down with their columns; rows whose texts do not
                // reach the index are left as they are, and texts[0] is kept even when column 0 is
                // deleted.
                if (index < row.texts.size() && index > 0)
                {
                    row.texts.erase(row.texts.begin() + static_cast<std::ptrdiff_t>(index));
                }
            }
            Invalidate();
            return TRUE;
        }
        case LVM_SETCOLUMN:
        case LVM_GETCOLUMN:
            // Both directions share one routine; the column is addressed by its sub-item number.
            return ColumnInfo(message == LVM_SETCOLUMN, static_cast<std::size_t>(wParam), reinterpret_cast<LVCOLUMN*>(lParam));
        case LVM_GETCOLUMNWIDTH:
            return wParam < m_columns.size() ? m_columns[wParam].cx : 0;
        case LVM_SETCOLUMNWIDTH:
            // The low word is read as signed so that LVSCW_AUTOSIZE (-1) and
            // LVSCW_AUTOSIZE_USEHEADER (-2) reach SetColumnWidth as negative numbers.
            return SetColumnWidth(static_cast<std::size_t>(wParam), static_cast<int>(static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)))));
        case LVM_GETHEADER:
            // The header is drawn by the list itself; there is no header window.
            return 0;
        case LVM_SETEXTENDEDLISTVIEWSTYLE:
        {
            DWORD previous = m_exStyle;
            // A zero wParam means every bit is in the mask, so lParam replaces the whole extended
            // style. Example: mask LVS_EX_GRIDLINES with lParam 0 clears only the grid lines.
            DWORD mask = wParam == 0 ? 0xFFFFFFFFu : static_cast<DWORD>(wParam);
            m_exStyle = (m_exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
            // Given the previous style, CheckBoxesChanged sees whether check boxes were just
            // turned on or off.
            CheckBoxesChanged(previous);
            Invalidate();
            return previous;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return m_exStyle;
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST:
        {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (info == nullptr)
            {
                return -1;
            }
            // HitTest fills flags, item and sub-item, and the result is the item under the point
            // or -1.
            HitTest(*info);
            return info->iItem;
        }
        case LVM_ENSUREVISIBLE:
            // Only the rows scroll to bring the item into view; FALSE is returned for an index
            // outside the list.
            EnsureVisible(static_cast<int>(wParam));
            return ValidIndex(static_cast<int>(wParam)) ? TRUE : FALSE;
        case LVM_GETITEMRECT:
        {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            int index = static_cast<int>(wParam);
            if (rect == nullptr || !ValidIndex(index))
            {
                return FALSE;
            }
            *rect = ItemRect(index, rect->left);
            return TRUE;
        }
        case LVM_GETTOPINDEX:
            return m_top;
        case LVM_GETCOUNTPERPAGE:
            return RowsPerPage();
        case LVM_SETIMAGELIST:
        {
            // Only the handle is stored and the previous one handed back; nothing here destroys
            // either list. An unknown wParam changes nothing and returns null.
            HIMAGELIST previous = nullptr;
            HIMAGELIST list = reinterpret_cast<HIMAGELIST>(lParam);
            if (wParam == LVSIL_SMALL)
            {
                previous = m_smallImages;
                m_smallImages = list;
            }
            else if (wParam == LVSIL_NORMAL)
            {
                previous = m_normalImages;
                m_normalImages = list;
            }
            else if (wParam == LVSIL_STATE)
            {
                previous = m_stateImages;
                m_stateImages = list;
            }
            Invalidate();
            return reinterpret_cast<LRESULT>(previous);
        }
        case LVM_GETIMAGELIST:
            // Any wParam other than LVSIL_SMALL or LVSIL_NORMAL returns the state list.
            return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? m_smallImages
                                                                  : (wParam == LVSIL_NORMAL ? m_normalImages : m_stateImages));
        case LVM_SETBKCOLOR:
            // CLR_NONE, the starting value, makes Paint fill with the system window colour.
            m_bkColor = static_cast<COLORREF>(lParam);
            Invalidate();
            return TRUE;
        case LVM_GETBKCOLOR:
            return m_bkColor;
        case LVM_SETTEXTCOLOR:
            // CLR_DEFAULT, the starting value, makes Paint use the system window-text colour.
            m_textColor = static_cast<COLORREF>(lParam);
            Invalidate();
            return TRUE;
        case LVM_GETTEXTCOLOR:
            return m_textColor;
        case LVM_SETTEXTBKCOLOR:
            m_textBkColor = static_cast<COLORREF>(lParam);
            Invalidate();
            return TRUE;
        case LVM_GETTEXTBKCOLOR:
            return m_textBkColor;
        case LVM_FINDITEM:
            return FindItem(static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<const LVFINDINFO*>(lParam));
        case LVM_GETSELECTIONMARK:
            return m_mark;
        case LVM_SETSELECTIONMARK:
        {
            int previous = m_mark;
            // The mark is the anchor that Shift-clicks extend from; it is stored unchecked, and
            // SelectByUser ignores a mark that is not a valid row.
            m_mark = static_cast<int>(lParam);
            return previous;
        }
        case LVM_REDRAWITEMS:
        case LVM_UPDATE:
            // No single rows are redrawn; the whole list is invalidated.
            Invalidate();
            return TRUE;
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    // More rows than fit show the standard vertical scroll bar, columns wider than the list the
    // horizontal one. Each bar takes room the other's need is measured in, so both are decided
    // from the area the list has without bars: one bar may make the other needed.
    void SyncScrollBars()
    {
        // From the window's rectangle and borders, not the client area: in a list too small for a
        // bar the client area is cut to nothing, and adding the bar back would overstate the room.
        const DWORD style = Style();
        RECT window{};
        GetWindowRect(Hwnd(), &window);
        RECT insets{0, 0, 0, 0};
        // AdjustWindowRectEx on an all-zero rectangle, with the scroll-bar bits removed from the
        // style, grows it by the border on each side, so its width and height are the total border
        // sizes. Example: a 200-pixel-wide window with 2-pixel borders leaves 196.
        AdjustWindowRectEx(&insets, style & ~(WS_HSCROLL | WS_VSCROLL), FALSE,
                           static_cast<DWORD>(GetWindowLongPtr(Hwnd(), GWL_EXSTYLE)));
        const int width = std::max(0, rects::Width(window) - rects::Width(insets));
        const int height = std::max(0, rects::Height(window) - rects::Height(insets));
        const int cx = GetSystemMetrics(SM_CXVSCROLL);
        const int cy = GetSystemMetrics(SM_CYHSCROLL);
        // The horizontal need is first judged on the full width; the vertical need is then judged
        // on the height left under a horizontal bar, if any; and a vertical bar can make the
        // horizontal one needed. Example: columns 190 wide in 196 pixels with 17-pixel bars: no
        // horizontal bar at first, but with a vertical bar 190 > 179 adds it.
        bool horizontal = TotalWidth() > width;
        const bool vertical = Count() > RowsIn(std::max(0, height - (horizontal ? cy : 0)));
        horizontal = horizontal || (vertical && TotalWidth() > std::max(0, width - cx));
        // ShowScrollBar is called only when the shown state differs from the style bits, which
        // keeps unchanged bars from being shown or hidden again.
        if (vertical != ((style & WS_VSCROLL) != 0))
        {
            ShowScrollBar(Hwnd(), SB_VERT, vertical ? TRUE : FALSE);
        }
        // Style() is read again here, after the vertical bar may already have been changed.
        if (horizontal != ((Style() & WS_HSCROLL) != 0))
        {
            ShowScrollBar(Hwnd(), SB_HORZ, horizontal ? TRUE : FALSE);
        }
        // Columns narrowed, or the list widened, leave no room to their right. A hidden bar is
        // kept current too, so that what it tells a program matches the list.
        ScrollColumns(0);
        // The vertical bar counts rows, with a page of rows and the top row as its position; the
        // horizontal bar counts pixels, with the client width as its page.
        m_vbar.Sync(Hwnd(), SB_VERT, Count(), RowsPerPage(), m_top);
        m_hbar.Sync(Hwnd(), SB_HORZ, TotalWidth(), ClientWidth(), m_scrollX);
    }

    // What a scroll bar was last told, so that it is told only of changes.
    struct BarSettings
    {
        // Starting at -1, unlike any real setting, makes the first Sync always send.
        int count = -1;
        int page = -1;
        int pos = -1;

        // Range 0..count-1, page and position are sent together and the bar redrawn; an unchanged
        // triple sends nothing.
        void Sync(HWND hwnd, int bar, int newCount, int newPage, int newPos)
        {
            if (newCount == count && newPage == page && newPos == pos)
            {
                return;
            }
            count = newCount;
            page = newPage;
            pos = newPos;
            SCROLLINFO info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            info.nMax = count - 1;
            info.nPage = static_cast<UINT>(page);
            info.nPos = pos;
            SetScrollInfo(hwnd, bar, &info, TRUE);
        }
    };

    // The position a scroll bar's code asks for, from current in 0..last: a line or a page either
    // way, the thumb's position, or an end.
    static int ScrollTarget(WORD code, WORD thumb, int current, int line, int page, int last)
    {
        // The result may fall outside 0..last; callers clamp it. Example: current 3, page 10,
        // SB_PAGEUP gives -7, which ScrollRows turns into 0. The thumb codes take the 16-bit thumb
        // position from the high word of wParam.
        switch (code)
        {
        case SB_LINEUP:
            return current - line;
        case SB_LINEDOWN:
            return current + line;
        case SB_PAGEUP:
            return current - page;
        case SB_PAGEDOWN:
            return current + page;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            return thumb;
        case SB_TOP:
            return 0;
        case SB_BOTTOM:
            return last;
        default:
            return current;
        }
    }

    int Count() const { return static_cast<int>(m_rows.size()); }
    bool ValidIndex(int index) const { return index >= 0 && index < Count(); }
    bool CheckBoxes() const { return (m_exStyle & LVS_EX_CHECKBOXES) != 0; }
    bool FullRow() const { return (m_exStyle & LVS_EX_FULLROWSELECT) != 0; }
    int HeaderHeight() const { return (Style() & LVS_NOCOLUMNHEADER) ? 0 : HEADER_HEIGHT; }
    // Example: 16-pixel-high icons give max(17, 17) = 17; 20-pixel icons give 21.
    int RowHeight() const
    {
        int height = ROW_HEIGHT;
        int cx = 0;
        int cy = 0;
        if (m_smallImages != nullptr && ImageList_GetIconSize(m_smallImages, &cx, &cy))
        {
            height = std::max(height, cy + 1);
        }
        return height;
    }
    // Whole rows that fit under the header in height, but never fewer than 1 even when nothing
    // fits. Example: height 100, header 20, rows 17 gives 80 / 17 = 4.
    int RowsIn(int height) const { return std::max(1, (height - HeaderHeight()) / RowHeight()); }
    int RowsPerPage() const { return RowsIn(rects::Height(Client())); }
    // The last top row that still fills a page. Example: 10 rows with 4 per page gives 6.
    int MaxTop() const { return std::max(0, Count() - RowsPerPage()); }
    int ClientWidth() const { return rects::Width(Client()); }
    // The columns scroll sideways until the right end of the last one meets the list's right edge.
    int MaxScrollX() const { return std::max(0, TotalWidth() - ClientWidth()); }
    // A sub-item past the row's texts, or a negative one, reads as empty; index itself must be a
    // valid row, since it is not checked here.
    std::string SubText(int index, int sub) const
    {
        const Row& row = m_rows[static_cast<std::size_t>(index)];
        return sub >= 0 && static_cast<std::size_t>(sub) < row.texts.size() ? row.texts[static_cast<std::size_t>(sub)] : std::string();
    }
    // The sum of all widths, the same in any display order.
    int TotalWidth() const
    {
        int width = 0;
        for (const Column& c : m_columns)
        {
            width += c.cx;
        }
        return width;
    }
    // Columns stand in display order, which the user changes by dragging a heading in a list with
    // header drag-and-drop; a column's sub-item number never changes. Past the last column is the
    // right end of them all.
    int ColumnLeft(std::size_t column) const
    {
        // Positions are in client coordinates, so they start at -m_scrollX. Example: order {1,0},
        // widths 50 for column 0 and 80 for column 1, scrolled by 10: ColumnLeft(0) is -10 + 80 =
        // 70.
        int x = -m_scrollX;
        for (std::size_t shown : m_order)
        {
            if (shown == column)
            {
                break;
            }
            x += m_columns[shown].cx;
        }
        return x;
    }
    // column must be a real column here, since its width is read.
    int ColumnRight(std::size_t column) const { return ColumnLeft(column) + m_columns[column].cx; }
    std::size_t DisplayPosition(std::size_t column) const
    {
        // A column's index in m_order; a number not found gives m_order.size().
        return static_cast<std::size_t>(std::find(m_order.begin(), m_order.end(), column) - m_order.begin());
    }
    void MoveColumn(std::size_t column, std::size_t position)
    {
        // The position counts after the column is taken out, and past the end it appends. Example:
        // order {0,1,2}, moving column 0 to 2 gives {1,2} and then {1,2,0}.
        m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(DisplayPosition(column)));
        position = std::min(position, m_order.size());
        m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(position), column);
        Invalidate();
    }

    // Notifications carry the row, its states and its data.
    LRESULT NotifyList(UINT code, int item, UINT newState, UINT oldState, UINT changed)
    {
        NMLISTVIEW nm;
        nm.iItem = item;
        nm.uNewState = newState;
        nm.uOldState = oldState;
        nm.uChanged = changed;
        if (ValidIndex(item))
        {
            nm.lParam = m_rows[static_cast<std::size_t>(item)].lParam;
        }
        // The parent's answer is returned; for LVN_ITEMCHANGING a nonzero answer refuses the
        // change. lParam is filled only for a valid row.
        return Notify(&nm.hdr, code);
    }

    void SendActivate(UINT code, int item, int sub, POINT pt)
    {
        NMITEMACTIVATE nm;
        // A press that hit no row reports -1 and no state or data.
        nm.iItem = ValidIndex(item) ? item : -1;
        nm.iSubItem = sub;
        nm.ptAction = pt;
        if (ValidIndex(item))
        {
            nm.uNewState = m_rows[static_cast<std::size_t>(item)].state;
            nm.uOldState = nm.uNewState;
            nm.lParam = m_rows[static_cast<std::size_t>(item)].lParam;
        }
        // The key flags come from the keyboard state when the notification is sent, which for
        // NM_CLICK and NM_RCLICK is at the release.
        nm.uKeyFlags = ((GetKeyState(VK_SHIFT) & 0x8000) ? LVKF_SHIFT : 0) |
                       ((GetKeyState(VK_CONTROL) & 0x8000) ? LVKF_CONTROL : 0) |
                       ((GetKeyState(VK_MENU) & 0x8000) ? LVKF_ALT : 0);
        Notify(&nm.hdr, code);
    }

    // Every state change of a row, the program's and the user's, goes through here: the parent
    // may refuse it (LVN_ITEMCHANGING) and hears of it (LVN_ITEMCHANGED). A single-selection
    // list keeps one selected row, and every list one focused row.
    bool ChangeState(int index, UINT state, UINT mask)
    {
        // Mask bits outside STATE_BITS are ignored, so they can never be set or cleared.
        mask &= STATE_BITS;
        Row& row = m_rows[static_cast<std::size_t>(index)];
        UINT oldState = row.state;
        UINT newState = (oldState & ~mask) | (state & mask);
        // A request that changes nothing succeeds without any notification.
        if (newState == oldState)
        {
            return true;
        }
        // The parent's handler may destroy the list or remove rows, so the row is not touched
        // again unless both still hold; a nonzero answer refuses and returns false.
        if (NotifyList(LVN_ITEMCHANGING, index, newState, oldState, LVIF_STATE) != 0 || !Alive() || !ValidIndex(index))
        {
            return false;
        }
        if ((newState & LVIS_SELECTED) && !(oldState & LVIS_SELECTED) && (Style() & LVS_SINGLESEL))
        {
            // Other selected rows are cleared through ChangeState itself, so each gets its own
            // pair of notifications; each call may run parent code, hence the checks after it.
            for (int i = 0; i < Count(); ++i)
            {
                if (i != index && (m_rows[static_cast<std::size_t>(i)].state & LVIS_SELECTED))
                {
                    ChangeState(i, 0, LVIS_SELECTED);
                    if (!Alive() || !ValidIndex(index))
                    {
                        return false;
                    }
                }
            }
        }
        if ((newState & LVIS_FOCUSED) && !(oldState & LVIS_FOCUSED))
        {
            // Focus moves the same way: whichever other row has it loses it through its own
            // ChangeState.
            for (int i = 0; i < Count(); ++i)
            {
                if (i != index && (m_rows[static_cast<std::size_t>(i)].state & LVIS_FOCUSED))
                {
                    ChangeState(i, 0, LVIS_FOCUSED);
                    if (!Alive() || !ValidIndex(index))
                    {
                        return false;
                    }
                }
            }
        }
        // The row is looked up again rather than through row, since the vector may have changed
        // during the notifications.
        m_rows[static_cast<std::size_t>(index)].state = newState;
        Invalidate();
        // LVN_ITEMCHANGED is sent only after the new state is stored, so the parent reading the
        // row sees it.
        NotifyList(LVN_ITEMCHANGED, index, newState, oldState, LVIF_STATE);
        return true;
    }

    int InsertItem(const LVITEM* item)
    {
        // New items carry no sub-item; their sub-item texts are set afterwards through SetItem.
        if (item == nullptr || item->iSubItem != 0)
        {
            return -1;
        }
        Row row;
        if (item->mask & LVIF_TEXT)
        {
            row.texts[0] = item->pszText != nullptr ? item->pszText : "";
        }
        if (item->mask & LVIF_IMAGE)
        {
            row.image = item->iImage;
        }
        if (item->mask & LVIF_PARAM)
        {
            row.lParam = item->lParam;
        }
        if (item->mask & LVIF_INDENT)
        {
            row.indent = item->iIndent;
        }
        if (item->mask & LVIF_STATE)
        {
            // Only the bits named in stateMask and kept in STATE_BITS are taken.
            row.state = item->state & item->stateMask & STATE_BITS;
        }
        // With check boxes on, a row given no state image starts with a clear box (image 1).
        if (CheckBoxes() && (row.state & LVIS_STATEIMAGEMASK) == 0)
        {
            row.state |= INDEXTOSTATEIMAGEMASK(1);
        }
        // iItem is clamped: a negative index inserts at the top, one past the end appends.
        int index = std::clamp(item->iItem, 0, Count());
        DWORD style = Style();
        // A sorted list ignores iItem and inserts before the first row whose label sorts after the
        // new one, compared as std::string bytes, so the comparison is case-sensitive and equal
        // labels go after existing ones. Example, ascending: rows "a","c" and new "b" gives index
        // 1.
        if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING))
        {
            bool descending = (style & LVS_SORTDESCENDING) != 0;
            index = 0;
            while (index < Count())
            {
                const std::string& other = m_rows[static_cast<std::size_t>(index)].texts[0];
                bool before = descending ? row.texts[0] > other : row.texts[0] < other;
                if (before)
                {
                    break;
                }
                ++index;
            }
        }
        // Other rows lose their selection or focus here directly, without notifications, before
        // the new row is in the list.
        if ((row.state & LVIS_SELECTED) && (style & LVS_SINGLESEL))
        {
            for (Row& r : m_rows)
            {
                r.state &= ~LVIS_SELECTED;
            }
        }
        if (row.state & LVIS_FOCUSED)
        {
            for (Row& r : m_rows)
            {
                r.state &= ~LVIS_FOCUSED;
            }
        }
        m_rows.insert(m_rows.begin() + index, std::move(row));
        // Shifting the mark keeps it on the same row; a mark of -1 stays -1.
        if (m_mark >= index)
        {
            ++m_mark;
        }
        Invalidate();
        // The parent hears of the row once it is in place; whatever its handler does, the index
        // where it was inserted is returned.
        NotifyList(LVN_INSERTITEM, index, 0, 0, 0);
        return index;
    }

    bool SetItem(const LVITEM* item)
    {
        if (item == nullptr || !ValidIndex(item->iItem) || item->iSubItem < 0)
        {
            return false;
        }
        int index = item->iItem;
        if (item->iSubItem > 0)
        {
            // Sub-items hold text only; their changes are not announced.
            if (item->mask & LVIF_TEXT)
            {
                Row& row = m_rows[static_cast<std::size_t>(index)];
                auto sub = static_cast<std::size_t>(item->iSubItem);
                // Missing sub-item texts up to this one are filled in as empty strings.
                if (row.texts.size() <= sub)
                {
                    row.texts.resize(sub + 1);
                }
                row.texts[sub] = item->pszText != nullptr ? item->pszText : "";
                Invalidate();
            }
            return true;
        }
        Row& row = m_rows[static_cast<std::size_t>(index)];
        UINT changed = 0;
        // changed collects only the fields that really differ, so a set that changes nothing sends
        // no notification; the indent is stored at once and never announced.
        std::string text = row.texts[0];
        if ((item->mask & LVIF_TEXT) && text != (item->pszText != nullptr ? item->pszText : ""))
        {
            changed |= LVIF_TEXT;
        }
        if ((item->mask & LVIF_IMAGE) && row.image != item->iImage)
        {
            changed |= LVIF_IMAGE;
        }
        if ((item->mask & LVIF_PARAM) && row.lParam != item->lParam)
        {
            changed |= LVIF_PARAM;
        }
        if (item->mask & LVIF_INDENT)
        {
            row.indent = item->iIndent;
        }
        if (changed != 0)
        {
            // One LVN_ITEMCHANGING covers all changed fields; a refusal leaves text, image and
            // data as they were, though the indent is already stored.
            if (NotifyList(LVN_ITEMCHANGING, index, row.state, row.state, changed) != 0 || !Alive() || !ValidIndex(index))
            {
                return false;
            }
            Row& target = m_rows[static_cast<std::size_t>(index)];
            if (changed & LVIF_TEXT)
            {
                target.texts[0] = item->pszText;
            }
            if (changed & LVIF_IMAGE)
            {
                target.image = item->iImage;
            }
            if (changed & LVIF_PARAM)
            {
                target.lParam = item->lParam;
            }
            Invalidate();
            NotifyList(LVN_ITEMCHANGED, index, target.state, target.state, changed);
        }
        // State goes through ChangeState afterwards, with its own notifications, and is skipped if
        // the list or the row is gone.
        if ((item->mask & LVIF_STATE) && Alive() && ValidIndex(index))
        {
            ChangeState(index, item->state, item->stateMask);
        }
        return true;
    }

    // Text comes from iSubItem; image, data, state and indent always come from the row itself, and
    // state only with the bits named in stateMask.
    bool GetItem(LVITEM* item) const
    {
        if (item == nullptr || !ValidIndex(item->iItem) || item->iSubItem < 0)
        {
            return false;
        }
        const Row& row = m_rows[static_cast<std::size_t>(item->iItem)];
        if (item->mask & LVIF_TEXT)
        {
            CopyOut(SubText(item->iItem, item->iSubItem), item->pszText, item->cchTextMax);
        }
        if (item->mask & LVIF_IMAGE)
        {
            item->iImage = row.image;
        }
        if (item->mask & LVIF_PARAM)
        {
            item->lParam = row.lParam;
        }
        if (item->mask & LVIF_STATE)
        {
            item->state = row.state & item->stateMask;
        }
        if (item->mask & LVIF_INDENT)
        {
            item->iIndent = row.indent;
        }
        return true;
    }

    bool DeleteItem(int index)
    {
        if (!ValidIndex(index))
        {
            return false;
        }
        // LVN_DELETEITEM is sent while the row still exists, so the parent can still read its
        // data; its answer is ignored.
        NotifyList(LVN_DELETEITEM, index, 0, 0, 0);
        if (!Alive() || !ValidIndex(index))
        {
            return false;
        }
        m_rows.erase(m_rows.begin() + index);
        // The mark is dropped if it was on the deleted row and moves up one if it was below it.
        if (m_mark == index)
        {
            m_mark = -1;
        }
        else if (m_mark > index)
        {
            --m_mark;
        }
        // m_top stays within 0..Count()-1, and 0 when the list is empty.
        m_top = std::clamp(m_top, 0, std::max(0, Count() - 1));
        Invalidate();
        return true;
    }

    void DeleteAllItems()
    {
        if (m_rows.empty())
        {
            return;
        }
        // A nonzero answer to LVN_DELETEALLITEMS spares the parent one LVN_DELETEITEM per row; an
        // empty list sends nothing at all.
        bool suppress = NotifyList(LVN_DELETEALLITEMS, -1, 0, 0, 0) != 0;
        if (!Alive())
        {
            return;
        }
        if (!suppress)
        {
            // Every row is announced while all rows still exist; they are removed together
            // afterwards.
            for (int i = 0; i < Count() && Alive(); ++i)
            {
                NotifyList(LVN_DELETEITEM, i, 0, 0, 0);
            }
            if (!Alive())
            {
                return;
            }
        }
        m_rows.clear();
        m_top = 0;
        m_mark = -1;
        Invalidate();
    }

    int NextItem(int start, UINT flags) const
    {
        UINT want = 0;
        // Each wanted bit must be set on the row; with no LVNI state flags want is 0 and any row
        // matches, so NextItem(-1, 0) returns 0 in a non-empty list.
        want |= (flags & LVNI_SELECTED) ? LVIS_SELECTED : 0;
        want |= (flags & LVNI_FOCUSED) ? LVIS_FOCUSED : 0;
        want |= (flags & LVNI_CUT) ? LVIS_CUT : 0;
        want |= (flags & LVNI_DROPHILITED) ? LVIS_DROPHILITED : 0;
        auto matches = [&](int i) { return (m_rows[static_cast<std::size_t>(i)].state & want) == want; };
        if (flags & LVNI_ABOVE)
        {
            // Upward the search starts just above start, with start first clamped to Count().
            for (int i = std::min(start, Count()) - 1; i >= 0; --i)
            {
                if (matches(i))
                {
                    return i;
                }
            }
            return -1;
        }
        if (flags & (LVNI_TOLEFT | LVNI_TORIGHT))
        {
            return -1; // one column of rows in report view
        }
        // Downward it starts just below start, so -1 starts at row 0.
        for (int i = std::max(start + 1, 0); i < Count(); ++i)
        {
            if (matches(i))
            {
                return i;
            }
        }
        return -1;
    }

    int FindItem(int start, const LVFINDINFO* info) const
    {
        if (info == nullptr)
        {
            return -1;
        }
        int n = Count();
        // Each row is visited at most once, starting after start; without LVFI_WRAP the search
        // stops at the end. Example: 5 rows, start 3, wrap: rows 4, 0, 1, 2, 3 are tried.
        for (int step = 0; step < n; ++step)
        {
            int i = start + 1 + step;
            if (i >= n)
            {
                if (!(info->flags & LVFI_WRAP))
                {
                    return -1;
                }
                i -= n;
            }
            const Row& row = m_rows[static_cast<std::size_t>(i)];
            // LVFI_PARAM compares only the data and takes precedence over any text.
            if (info->flags & LVFI_PARAM)
            {
                if (row.lParam == info->lParam)
                {
                    return i;
                }
                continue;
            }
            if (info->psz == nullptr)
            {
                continue;
            }
            std::string wanted = info->psz;
            std::string have = row.texts[0];
            // Labels and the wanted text are compared after std::tolower on each byte, so the
            // match ignores letter case.
            auto lower = [](std::string s) {
                for (char& c : s)
                {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                return s;
            };
            if (info->flags & LVFI_PARTIAL)
            {
                // LVFI_PARTIAL matches a prefix: "rep" finds "Report".
                if (lower(have).rfind(lower(wanted), 0) == 0)
                {
                    return i;
                }
            }
            else if (lower(have) == lower(wanted))
            {
                return i;
            }
        }
        return -1;
    }

    int InsertColumn(int index, const LVCOLUMN* column)
    {
        // A negative index is refused; an index past the end appends.
        if (column == nullptr || index < 0)
        {
            return -1;
        }
        Column c;
        if (column->mask & LVCF_FMT)
        {
            c.fmt = column->fmt;
        }
        if (column->mask & LVCF_WIDTH)
        {
            c.cx = column->cx;
        }
        if ((column->mask & LVCF_TEXT) && column->pszText != nullptr)
        {
            c.text = column->pszText;
        }
        if (column->mask & LVCF_IMAGE)
        {
            c.image = column->iImage;
        }
        // A drag in progress refers to column numbers that are about to shift, so it is broken off
        // first.
        EndHeaderDrag(false);
        index = std::min(index, static_cast<int>(m_columns.size()));
        m_columns.insert(m_columns.begin() + index, std::move(c));
        const auto inserted = static_cast<std::size_t>(index);
        // Existing numbers at or above the new one move up, which keeps m_order a permutation.
        // Example: order {1,0}, insert at 1 without LVCF_ORDER: {2,0}, then 1 is inserted at
        // position 1, giving {2,1,0}.
        for (std::size_t& shown : m_order)
        {
            shown += shown >= inserted ? 1 : 0;
        }
        // The display position is iOrder when given and otherwise the same as the sub-item number,
        // clamped to the columns shown.
        const int position = (column->mask & LVCF_ORDER) ? column->iOrder : index;
        m_order.insert(m_order.begin() + std::clamp<std::ptrdiff_t>(position, 0, static_cast<std::ptrdiff_t>(m_order.size())),
                       inserted);
        Invalidate();
        return index;
    }

    LRESULT ColumnInfo(bool set, std::size_t index, LVCOLUMN* column)
    {
        if (column == nullptr || index >= m_columns.size())
        {
            return FALSE;
        }
        Column& c = m_columns[index];
        // Setting changes only the fields named in the mask; LVCF_ORDER moves the column in
        // display order.
        if (set)
        {
            if (column->mask & LVCF_FMT)
            {
                c.fmt = column->fmt;
            }
            if (column->mask & LVCF_WIDTH)
            {
                c.cx = column->cx;
            }
            if ((column->mask & LVCF_TEXT) && column->pszText != nullptr)
            {
                c.text = column->pszText;
            }
            if ((column->mask & LVCF_ORDER) && column->iOrder >= 0)
            {
                MoveColumn(index, static_cast<std::size_t>(column->iOrder));
            }
            Invalidate();
            return TRUE;
        }
        if (column->mask & LVCF_FMT)
        {
            column->fmt = c.fmt;
        }
        if (column->mask & LVCF_WIDTH)
        {
            column->cx = c.cx;
        }
        if (column->mask & LVCF_TEXT)
        {
            CopyOut(c.text, column->pszText, column->cchTextMax);
        }
        if (column->mask & LVCF_SUBITEM)
        {
            // A column's sub-item number is its index, so that is what is reported.
            column->iSubItem = static_cast<int>(index);
        }
        if (column->mask & LVCF_ORDER)
        {
            // The display position is read back from m_order.
            column->iOrder = static_cast<int>(DisplayPosition(index));
        }
        return TRUE;
    }

    LRESULT SetColumnWidth(std::size_t index, int width)
    {
        if (index >= m_columns.size())
        {
            return FALSE;
        }
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER)
        {
            const bool useHeader = width == LVSCW_AUTOSIZE_USEHEADER;
            // Autosizing measures the text of this column in every row, and the heading too with
            // LVSCW_AUTOSIZE_USEHEADER.
            int widest = useHeader ? TextWidth(Hwnd(), Font(), m_columns[index].text) : 0;
            for (int i = 0; i < Count(); ++i)
            {
                widest = std::max(widest, TextWidth(Hwnd(), Font(), SubText(i, static_cast<int>(index))));
            }
            // Padding goes on both sides, and column 0 with check boxes adds the box's width.
            // Example: widest text 60 gives 72, or 88 for column 0 with boxes.
            width = widest + 2 * TEXT_PADDING + (index == 0 && CheckBoxes() ? STATE_ICON_WIDTH : 0);
            if (useHeader && m_order.back() == index)
            {
                // The last column with its heading's width fills the rest of the list.
                width = std::max(width, static_cast<int>(rects::Width(Client())) - ColumnLeft(index));
            }
        }
        // A negative width is stored as 0.
        m_columns[index].cx = std::max(0, width);
        Invalidate();
        return TRUE;
    }

    // Turning check boxes on gives every row a clear box; turning them off takes the boxes away.
    void CheckBoxesChanged(DWORD previous)
    {
        // Nothing changes unless the check-box bit really flipped; the state images are rewritten
        // directly, without notifications.
        bool was = (previous & LVS_EX_CHECKBOXES) != 0;
        if (was == CheckBoxes())
        {
            return;
        }
        for (Row& row : m_rows)
        {
            row.state &= ~LVIS_STATEIMAGEMASK;
            if (CheckBoxes())
            {
                row.state |= INDEXTOSTATEIMAGEMASK(1);
            }
        }
    }

    RECT ItemRect(int index, int code) const
    {
        // Rows above m_top get a negative top; the rectangle depends only on the index and scroll
        // positions, not on whether the row exists.
        int top = HeaderHeight() + (index - m_top) * RowHeight();
        RECT bounds{-m_scrollX, top, -m_scrollX + TotalWidth(), top + RowHeight()};
        // The check box, the icon and the label are in column 0, wherever it has been moved to.
        const int col0Left = m_columns.empty() ? bounds.left : ColumnLeft(0);
        const int col0Right = m_columns.empty() ? bounds.right : ColumnRight(0);
        // The check box comes first, then the icon, whose slot is two pixels wider than the small
        // image list's icons, or nothing without a list.
        int x = col0Left + (CheckBoxes() ? STATE_ICON_WIDTH : 0);
        int cx = 0;
        int cy = 0;
        int iconWidth = (m_smallImages != nullptr && ImageList_GetIconSize(m_smallImages, &cx, &cy)) ? cx + 2 : 0;
        // Any code other than LVIR_ICON, LVIR_LABEL or LVIR_SELECTBOUNDS gives the whole row
        // across all columns.
        switch (code)
        {
        case LVIR_ICON:
            return RECT{x, top, x + iconWidth, bounds.bottom};
        case LVIR_LABEL:
            return RECT{x + iconWidth, top, col0Right, bounds.bottom};
        case LVIR_SELECTBOUNDS:
            // With full-row selection and column 0 shown leftmost, the selection starts after the
            // check box; with column 0 moved elsewhere it starts at the row's left edge. Example:
            // check boxes, column 0 first, no scroll: the fill starts at x = 16.
            return FullRow() ? RECT{col0Left == bounds.left ? x : bounds.left, top, bounds.right, bounds.bottom}
                             : RECT{x, top, col0Right, bounds.bottom};
        default:
            return bounds;
        }
    }

    void HitTest(LVHITTESTINFO& info) const
    {
        info.iItem = -1;
        info.iSubItem = 0;
        info.flags = 0;
        RECT rc = Client();
        POINT pt = info.pt;
        // The header strip counts as nowhere, and a point above the client area as above it.
        if (pt.y < HeaderHeight())
        {
            info.flags = pt.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
            return;
        }
        if (pt.y >= rc.bottom)
        {
            info.flags = LVHT_BELOW;
            return;
        }
        // Example: header 20, rows 17, m_top 5, pt.y 55 gives row 5 + 35 / 17 = 7.
        int row = m_top + (pt.y - HeaderHeight()) / RowHeight();
        int x = pt.x + m_scrollX;
        if (!ValidIndex(row) || x >= TotalWidth() || x < 0)
        {
            info.flags = LVHT_NOWHERE;
            return;
        }
        for (std::size_t c = 0; c < m_columns.size(); ++c)
        {
            // The sub-item is the column under the point, in display position.
            if (pt.x >= ColumnLeft(c) && pt.x < ColumnRight(c))
            {
                info.iSubItem = static_cast<int>(c);
            }
        }
        if (info.iSubItem > 0 && !FullRow())
        {
            // Outside the first column a row is hit only with full-row selection.
            info.flags = LVHT_NOWHERE;
            return;
        }
        info.iItem = row;
        // The first STATE_ICON_WIDTH pixels of column 0 are the check box; elsewhere the icon slot
        // or the label.
        if (CheckBoxes() && info.iSubItem == 0 && pt.x < ColumnLeft(0) + STATE_ICON_WIDTH)
        {
            info.flags = LVHT_ONITEMSTATEICON;
        }
        else
        {
            RECT icon = ItemRect(row, LVIR_ICON);
            info.flags = (pt.x >= icon.left && pt.x < icon.right) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
        }
    }

    void EnsureVisible(int index)
    {
        if (!ValidIndex(index))
        {
            return;
        }
        // The list scrolls only as far as needed: up to put the row at the top, or down to put it
        // at the bottom. Example: top 0, 4 rows per page, index 9 gives top 6.
        int page = RowsPerPage();
        if (index < m_top)
        {
            m_top = index;
            Invalidate();
        }
        else if (index >= m_top + page)
        {
            m_top = index - page + 1;
            Invalidate();
        }
    }

    void ScrollRows(int delta)
    {
        // Out-of-range deltas are clamped, and nothing is redrawn unless the top row really
        // changes.
        int top = std::clamp(m_top + delta, 0, MaxTop());
        if (top != m_top)
        {
            m_top = top;
            Invalidate();
        }
    }

    // The header and the rows move sideways together.
    void ScrollColumns(int delta)
    {
        // ScrollColumns(0) only re-clamps, which is how SyncScrollBars pulls the columns back
        // after they narrow.
        const int x = std::clamp(m_scrollX + delta, 0, MaxScrollX());
        if (x != m_scrollX)
        {
            m_scrollX = x;
            Invalidate();
        }
    }

    void ToggleCheck(int index)
    {
        // A checked box (image 2) becomes clear and any other image becomes checked; this goes
        // through ChangeState, so the parent can refuse it.
        UINT image = (m_rows[static_cast<std::size_t>(index)].state & LVIS_STATEIMAGEMASK) >> 12;
        ChangeState(index, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
    }

    // A plain click selects and focuses the row and clears the others; Ctrl toggles one row and
    // Shift extends from the mark in a multiple-selection list. A click on nothing clears the
    // selection.
    void SelectByUser(int index, WPARAM keys)
    {
        bool multi = !(Style() & LVS_SINGLESEL);
        if (multi && (keys & MK_CONTROL) && ValidIndex(index))
        {
            UINT state = m_rows[static_cast<std::size_t>(index)].state;
            // Ctrl flips the row's selection, gives it focus, and makes it the new mark.
            ChangeState(index, (state ^ LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_mark = index;
            return;
        }
        if (multi && (keys & MK_SHIFT) && ValidIndex(index) && ValidIndex(m_mark))
        {
            // The mark stays where it is, so successive Shift-clicks re-span from it. Example:
            // mark 2, click 5: rows 2 to 5 selected, all others cleared, and row 5 focused.
            int low = std::min(m_mark, index);
            int high = std::max(m_mark, index);
            for (int i = 0; i < Count() && Alive(); ++i)
            {
                ChangeState(i, (i >= low && i <= high) ? LVIS_SELECTED : 0, LVIS_SELECTED);
            }
            if (Alive() && ValidIndex(index))
            {
                ChangeState(index, LVIS_FOCUSED, LVIS_FOCUSED);
            }
            return;
        }
        // Others are cleared before the target is selected; an index of -1 only clears.
        for (int i = 0; i < Count() && Alive(); ++i)
        {
            if (i != index && (m_rows[static_cast<std::size_t>(i)].state & LVIS_SELECTED))
            {
                ChangeState(i, 0, LVIS_SELECTED);
            }
        }
        if (Alive() && ValidIndex(index))
        {
            ChangeState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_mark = index;
        }
    }

    void MouseDown(POINT pt, WPARAM keys, bool right)
    {
        if (!Focused())
        {
            // Taking focus runs handlers of its own, which may destroy the list.
            SetFocus(Hwnd());
            if (!Alive())
            {
                return;
            }
        }
        LVHITTESTINFO info;
        info.pt = pt;
        HitTest(info);
        // The row and sub-item are kept from the press, for the NM_CLICK or NM_RCLICK sent at
        // release.
        m_clickItem = info.iItem;
        m_clickSubItem = info.iSubItem;
        if (right)
        {
            // A right press on an unselected row selects that row alone; on a selected row it
            // keeps the whole selection.
            if (ValidIndex(info.iItem) && !(m_rows[static_cast<std::size_t>(info.iItem)].state & LVIS_SELECTED))
            {
                SelectByUser(info.iItem, 0);
            }
            m_rightClickPending = Alive();
            return;
        }
        if (ValidIndex(info.iItem) && info.flags == LVHT_ONITEMSTATEICON)
        {
            ToggleCheck(info.iItem);
        }
        else if (pt.y >= HeaderHeight())
        {
            SelectByUser(info.iItem, keys);
        }
        // The release notifies only if the list survived the press.
        m_clickPending = Alive();
    }

    // The header. A press on a divider resizes the column to its left, and a double click there
    // fits the column to its widest text. A press on a heading holds it down: dragged in a list with
    // header drag-and-drop it moves the column, and let go where it was pressed it is a click, which
    // the parent hears of unless the header does not sort.
    enum class HeaderDrag
    {
        None,
        Divider,
        Heading,
    };

    // Where several dividers meet, as after a column was narrowed to nothing, the last in display
    // order is taken, so that the hidden column can be pulled open again.
    int DividerAt(int x) const
    {
        // The result is the column's sub-item number, or -1. Example: with a column ending at 100,
        // any x from 96 to 104 finds it.
        int found = -1;
        for (std::size_t shown : m_order)
        {
            if (std::abs(x - ColumnRight(shown)) <= DIVIDER_REACH)
            {
                found = static_cast<int>(shown);
            }
        }
        return found;
    }
    bool OverDivider() const
    {
        // The pointer's current position is used because WM_SETCURSOR carries none.
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(Hwnd(), &pt);
        return pt.y >= 0 && pt.y < HeaderHeight() && DividerAt(pt.x) >= 0;
    }
    int HeadingAt(POINT pt) const
    {
        // Only the header strip has headings; the result is the sub-item number under the point,
        // or -1.
        if (pt.y < 0 || pt.y >= HeaderHeight())
        {
            return -1;
        }
        for (std::size_t c = 0; c < m_columns.size(); ++c)
        {
            if (pt.x >= ColumnLeft(c) && pt.x < ColumnRight(c))
            {
                return static_cast<int>(c);
            }
        }
        return -1;
    }
    // The display position a dragged heading let go at x takes: before the first column whose
    // middle is right of x.
    std::size_t DropPositionAt(int x) const
    {
        for (std::size_t position = 0; position < m_order.size(); ++position)
        {
            const std::size_t c = m_order[position];
            // Example: columns spanning 0-50 and 50-130, x 60: 60 is past the first middle (25)
            // but before the second (90), so position 1.
            if (x < (ColumnLeft(c) + ColumnRight(c)) / 2)
            {
                return position;
            }
        }
        return m_order.size();
    }

    bool HeaderMouseDown(POINT pt, bool doubleClick)
    {
        // Returning true for every press in the strip, even where no heading is, keeps rows from
        // ever seeing header presses.
        if (pt.y < 0 || pt.y >= HeaderHeight())
        {
            return false;
        }
        EndHeaderDrag(false);
        const int divider = DividerAt(pt.x);
        if (divider >= 0)
        {
            if (doubleClick)
            {
                // A double click on a divider fits the column without starting a drag.
                SetColumnWidth(static_cast<std::size_t>(divider), LVSCW_AUTOSIZE);
            }
            else
            {
                StartHeaderDrag(HeaderDrag::Divider, static_cast<std::size_t>(divider), pt);
            }
            return true;
        }
        const int heading = HeadingAt(pt);
        // A heading is held down only when headings sort or can be dragged; otherwise the press
        // does nothing.
        if (heading >= 0 && (!(Style() & LVS_NOSORTHEADER) || (m_exStyle & LVS_EX_HEADERDRAGDROP)))
        {
            StartHeaderDrag(HeaderDrag::Heading, static_cast<std::size_t>(heading), pt);
        }
        return true;
    }

    void StartHeaderDrag(HeaderDrag kind, std::size_t column, POINT pt)
    {
        // The mouse is captured so that moves and the release arrive even outside the window; the
        // width at the press is kept so that a divider drag works from it.
        m_headerDrag = kind;
        m_dragColumn = column;
        m_dragStart = pt;
        m_dragPoint = pt;
        m_dragWidth = m_columns[column].cx;
        m_headingMoved = false;
        SetCapture(Hwnd());
        Invalidate();
    }

    void HeaderMouseMove(POINT pt)
    {
        if (m_headerDrag == HeaderDrag::None)
        {
            return;
        }
        m_dragPoint = pt;
        if (m_headerDrag == HeaderDrag::Divider)
        {
            // The new width is the width at the press plus the pointer's travel, never below 0.
            // Example: 80 wide, dragged from x 100 to 70, gives 50.
            const int width = std::max(0, m_dragWidth + pt.x - m_dragStart.x);
            if (width != m_columns[m_dragColumn].cx)
            {
                SetColumnWidth(m_dragColumn, width);
            }
            return;
        }
        // A heading becomes a move only with header drag-and-drop and after HEADING_DRAG_START
        // pixels of sideways travel; once moved it stays a move until released.
        if (!m_headingMoved && (m_exStyle & LVS_EX_HEADERDRAGDROP) && std::abs(pt.x - m_dragStart.x) >= HEADING_DRAG_START)
        {
            m_headingMoved = true;
        }
        if (m_headingMoved && DropPositionAt(pt.x) != m_dropPosition)
        {
            m_dropPosition = DropPositionAt(pt.x);
            Invalidate();
        }
    }

    // Let go (commit) or broken off: by a capture taken away, or columns inserted or deleted.
    void EndHeaderDrag(bool commit)
    {
        if (m_headerDrag == HeaderDrag::None)
        {
            return;
        }
        const HeaderDrag kind = m_headerDrag;
        const bool moved = m_headingMoved;
        // The drag state is cleared before ReleaseCapture, because releasing sends
        // WM_CAPTURECHANGED, which calls this again and then returns at once.
        m_headerDrag = HeaderDrag::None;
        m_headingMoved = false;
        if (GetCapture() == Hwnd())
        {
            ReleaseCapture();
        }
        Invalidate();
        if (!commit || kind != HeaderDrag::Heading)
        {
            return;
        }
        if (moved)
        {
            const std::size_t from = DisplayPosition(m_dragColumn);
            // The drop position counts the dragged column's own slot, so past it the target is one
            // less. Example: order {0,1,2}, column 0 dropped at position 2 gives 1, so {1,0,2}.
            const std::size_t to = m_dropPosition > from ? m_dropPosition - 1 : m_dropPosition;
            if (to != from)
            {
                MoveColumn(m_dragColumn, to);
            }
        }
        else if (!(Style() & LVS_NOSORTHEADER) && HeadingAt(m_dragPoint) == static_cast<int>(m_dragColumn))
        {
            NMLISTVIEW nm;
            nm.iItem = -1;
            nm.iSubItem = static_cast<int>(m_dragColumn);
            Notify(&nm.hdr, LVN_COLUMNCLICK);
        }
    }

    void DoubleClick(POINT pt, WPARAM keys)
    {
        // A double click first acts like a press, toggling a box or selecting, and then sends
        // NM_DBLCLK.
        LVHITTESTINFO info;
        info.pt = pt;
        HitTest(info);
        if (ValidIndex(info.iItem) && info.flags == LVHT_ONITEMSTATEICON)
        {
            ToggleCheck(info.iItem);
        }
        else if (pt.y >= HeaderHeight())
        {
            SelectByUser(info.iItem, keys);
        }
        if (Alive())
        {
            SendActivate(NM_DBLCLK, info.iItem, info.iSubItem, pt);
        }
    }

    // The first row holding focus, or -1 when none does.
    int FocusedIndex() const { return NextItem(-1, LVNI_FOCUSED); }

    void KeyDown(WORD key)
    {
        NMLVKEYDOWN nm;
        nm.wVKey = key;
        // The parent hears of every key first, but cannot stop what follows.
        Notify(&nm.hdr, LVN_KEYDOWN);
        if (Alive() && (key == VK_LEFT || key == VK_RIGHT))
        {
            // The rows stand in one column: the arrows sideways scroll the columns, with rows or
            // without.
            ScrollColumns(key == VK_LEFT ? -LINE_SCROLL_X : LINE_SCROLL_X);
            return;
        }
        if (!Alive() || Count() == 0)
        {
            if (Alive() && key == VK_RETURN)
            {
                NotifyCode(NM_RETURN);
            }
            return;
        }
        int focus = FocusedIndex();
        int target = -1;
        switch (key)
        {
        case VK_UP:
            // With no focused row, Up and Down both go to row 0.
            target = focus < 0 ? 0 : std::max(0, focus - 1);
            break;
        case VK_DOWN:
            target = focus < 0 ? 0 : std::min(Count() - 1, focus + 1);
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = Count() - 1;
            break;
        case VK_PRIOR:
            // Page keys move a page less one row, so the old focused row stays in view. Example:
            // focus 10, 8 rows per page, Page Down gives 17.
            target = std::max(0, (focus < 0 ? 0 : focus) - RowsPerPage() + 1);
            break;
        case VK_NEXT:
            target = std::min(Count() - 1, (focus < 0 ? 0 : focus) + RowsPerPage() - 1);
            break;
        case VK_SPACE:
            // Space toggles the focused row's box, and only with check boxes on.
            if (CheckBoxes() && ValidIndex(focus))
            {
                ToggleCheck(focus);
            }
            return;
        case VK_RETURN:
            NotifyCode(NM_RETURN);
            return;
        default:
            return;
        }
        // Keyboard moves select the target alone, as a plain click does, and then scroll it into
        // view.
        SelectByUser(target, 0);
        if (Alive())
        {
            EnsureVisible(target);
        }
    }

    void DrawCheckBox(HDC dc, int x, int y, bool checked)
    {
        RECT box{x, y, x + 13, y + 13};
        RECT edge = box;
        // BF_ADJUST shrinks edge to the inside of the border, so the fill lands within it.
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillSys(dc, edge, COLOR_WINDOW);
        if (checked)
        {
            DrawCheckMark(dc, x, y, GetSysColor(COLOR_WINDOWTEXT));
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
        HGDIOBJ oldFont = SelectObject(dc, Font());
        RECT rc = Client();
        COLORREF background = m_bkColor == CLR_NONE ? GetSysColor(COLOR_WINDOW) : m_bkColor;
        FillSolid(dc, rc, background);
        SetBkMode(dc, TRANSPARENT);
        int rowHeight = RowHeight();
        int header = HeaderHeight();
        bool focused = Focused();
        // An unfocused list hides its selection unless LVS_SHOWSELALWAYS is set, and then draws it
        // in the button-face colour.
        bool showSelection = focused || (Style() & LVS_SHOWSELALWAYS);
        // Rows are drawn from the top row until one would start below the client area.
        for (int i = m_top; i < Count(); ++i)
        {
            int top = header + (i - m_top) * rowHeight;
            if (top >= rc.bottom)
            {
                break;
            }
            const Row& row = m_rows[static_cast<std::size_t>(i)];
            bool selected = (row.state & LVIS_SELECTED) && showSelection;
            RECT select = ItemRect(i, LVIR_SELECTBOUNDS);
            RECT label = ItemRect(i, LVIR_LABEL);
            if (selected)
            {
                // Without full-row selection only the label is filled.
                RECT fill = FullRow() ? select : label;
                FillSys(dc, fill, focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
            }
            if (CheckBoxes())
            {
                UINT image = (row.state & LVIS_STATEIMAGEMASK) >> 12;
                if (image != 0)
                {
                    // Only rows with a state image get a box, a 13-pixel square centred in the
                    // row; image 2 shows the check mark.
                    DrawCheckBox(dc, ColumnLeft(0) + 2, top + (rowHeight - 13) / 2, image == 2);
                }
            }
            if (m_smallImages != nullptr)
            {
                RECT icon = ItemRect(i, LVIR_ICON);
                int cx = 0;
                int cy = 0;
                ImageList_GetIconSize(m_smallImages, &cx, &cy);
                ImageList_Draw(m_smallImages, row.image, dc, icon.left + 1, top + (rowHeight - cy) / 2,
                               ILD_TRANSPARENT | (selected && focused ? ILD_SELECTED : 0));
            }
            for (std::size_t c = 0; c < m_columns.size(); ++c)
            {
                RECT cell{ColumnLeft(c), top, ColumnRight(c), top + rowHeight};
                if (c == 0)
                {
                    // Column 0's text starts after the check box and the icon.
                    cell.left = label.left;
                }
                bool highlighted = selected && (c == 0 || FullRow());
                // Disabled text is grey; highlighted cells in a focused list use the highlight
                // text colour; otherwise the set colour, or the system colour for CLR_DEFAULT.
                COLORREF color = !Enabled() ? GetSysColor(COLOR_GRAYTEXT)
                                 : highlighted && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                 : (m_textColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : m_textColor);
                SetTextColor(dc, color);
                RECT text = cell;
                InflateRect(&text, -TEXT_PADDING / (c == 0 ? 3 : 1), 0);
                UINT align = (m_columns[c].fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                             : (m_columns[c].fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                                         : DT_LEFT;
                std::string s = SubText(i, static_cast<int>(c));
                DrawText(dc, s.c_str(), -1, &text, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            }
            if (focused && (row.state & LVIS_FOCUSED))
            {
                RECT frame = FullRow() ? select : label;
                DrawFocusRect(dc, &frame);
            }
        }
        if (m_exStyle & LVS_EX_GRIDLINES)
        {
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            // Horizontal lines sit on the last pixel of every row slot down to the bottom of the
            // client area, whether or not rows are there, and run to the right end of the columns.
            for (int y = header + rowHeight - 1; y < rc.bottom; y += rowHeight)
            {
                MoveToEx(dc, 0, y, nullptr);
                LineTo(dc, std::min<int>(rc.right, TotalWidth() - m_scrollX), y);
            }
            for (std::size_t c = 0; c < m_columns.size(); ++c)
            {
                int x = ColumnRight(c) - 1;
                MoveToEx(dc, x, header, nullptr);
                LineTo(dc, x, rc.bottom);
            }
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        if (header > 0)
        {
            // One pass past the last column draws the empty heading that fills the strip to the
            // right edge; it is skipped when the columns already reach it.
            for (std::size_t c = 0; c <= m_columns.size(); ++c)
            {
                RECT cell{ColumnLeft(c), 0, c < m_columns.size() ? ColumnRight(c) : rc.right, header};
                if (rects::Empty(cell))
                {
                    continue;
                }
                const bool pressed = m_headerDrag == HeaderDrag::Heading && m_dragColumn == c;
                FillSys(dc, cell, COLOR_BTNFACE);
                RECT edge = cell;
                // The held heading is drawn sunken, with its text one pixel down and to the right.
                DrawEdge(dc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
                if (c < m_columns.size())
                {
                    SetTextColor(dc, GetSysColor(Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
                    RECT text = cell;
                    InflateRect(&text, -TEXT_PADDING, 0);
                    OffsetRect(&text, pressed ? 1 : 0, pressed ? 1 : 0);
                    UINT align = (m_columns[c].fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                                 : (m_columns[c].fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                                             : DT_LEFT;
                    DrawText(dc, m_columns[c].text.c_str(), -1, &text, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
                }
            }
            if (m_headingMoved)
            {
                // Where the dragged heading would go.
                const int x = m_dropPosition < m_order.size() ? ColumnLeft(m_order[m_dropPosition]) : ColumnLeft(m_columns.size());
                FillSys(dc, RECT{x - 1, 0, x + 1, header}, COLOR_HIGHLIGHT);
            }
        }
        SelectObject(dc, oldFont);
        EndPaint(Hwnd(), &ps);
    }

    std::vector<Column> m_columns;
    // Column numbers in the order they are shown.
    std::vector<std::size_t> m_order;
    std::vector<Row> m_rows;
    DWORD m_exStyle = 0;
    // Index of the first row shown.
    int m_top = 0;
    // How far the columns are scrolled to the left, in pixels.
    int m_scrollX = 0;
    BarSettings m_vbar;
    BarSettings m_hbar;
    // Anchor row of Shift-selection; -1 when there is none.
    int m_mark = -1;
    HIMAGELIST m_smallImages = nullptr;
    HIMAGELIST m_normalImages = nullptr;
    HIMAGELIST m_stateImages = nullptr;
    COLORREF m_bkColor = CLR_NONE;
    COLORREF m_textColor = CLR_DEFAULT;
    COLORREF m_textBkColor = CLR_NONE;
    // Set by a press that left the list alive and cleared by the matching release, which then
    // sends NM_CLICK or NM_RCLICK.
    bool m_clickPending = false;
    bool m_rightClickPending = false;
    // Row and sub-item found at the last press; the row is -1 when the press hit none.
    int m_clickItem = -1;
    int m_clickSubItem = 0;
    HeaderDrag m_headerDrag = HeaderDrag::None;
    // Sub-item number of the column being resized or held.
    std::size_t m_dragColumn = 0;
    // Pointer at the press and at the latest move, in client coordinates; the release compares the
    // latest point with the held heading.
    POINT m_dragStart{};
    POINT m_dragPoint{};
    // The column's width at the press, which divider travel is added to.
    int m_dragWidth = 0;
    bool m_headingMoved = false;
    // Display position where a moved heading would land; meaningful only while m_headingMoved is
    // set.
    std::size_t m_dropPosition = 0;
};

} // namespace

void RegisterListViewClass()
{
    // CS_DBLCLKS is what makes the window receive WM_LBUTTONDBLCLK, which the header and
    // DoubleClick rely on.
    RegisterControlClass(WC_LISTVIEW, &ControlProc<ListViewState>, CS_DBLCLKS, nullptr);
}

} // namespace win
