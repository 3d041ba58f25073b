/*
 * Implements a drop-down combo box that only selects from its list, with no edit field, together
 * with its popup list window. ComboState keeps the items, the selected index, the index
 * highlighted while the list is open and the first row shown. The popup, class COMBO_LIST_CLASS,
 * paints itself by calling back into the combo it finds through GWLP_USERDATA. While the list is
 * open the combo holds the mouse capture and maps every click, move and key to list rows itself.
 * Closing with a choice copies the highlight to the selection and notifies the owner, and after
 * every notification the code checks Alive() because the owner may destroy the box.
 */
#include "platform/ui/controls/ComboBox.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/ui/KeyboardState.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/controls/ControlBase.h"
#include "platform/ui/controls/DialogCodes.h"

namespace win
{
namespace
{

using namespace controls;

constexpr const char* COMBO_LIST_CLASS = "ComboLBox";

// Compares byte by byte after tolower, passing each byte through unsigned char so tolower never
// sees a negative value; a shorter string that is a prefix of the other sorts first, so "ab" comes
// before "ABC".
int CompareNoCase(const std::string& a, const std::string& b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
        {
            return ca < cb ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// An empty prefix matches every text.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

class ComboState final : public ControlState
{
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_CREATE:
        {
            // The height a program gives a combo box is that of the box with its list open; the
            // window itself keeps the height of the selection field.
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            // m_dropHeight remembers the requested height: a box created 100 pixels high lays out
            // its list from 100 while the window itself shrinks to the field height.
            m_dropHeight = cs->cy;
            // The scroll bars a template gives a combo box belong to its list, which draws its
            // own; the field spans the whole window.
            if (Style() & (WS_VSCROLL | WS_HSCROLL))
            {
                SetWindowLongPtr(Hwnd(), GWL_STYLE, static_cast<LONG_PTR>(Style() & ~(WS_VSCROLL | WS_HSCROLL)));
                // SWP_FRAMECHANGED makes the style change take effect on the frame at once.
                SetWindowPos(Hwnd(), nullptr, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            }
            FitHeight();
            return 0;
        }
        case WM_WINDOWPOSCHANGING:
        {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            // Any resize to a height other than the field height is taken as a new drop height: a
            // request for 150 stores 150 in m_dropHeight and the window keeps the field height.
            if (!(pos->flags & SWP_NOSIZE) && pos->cy != FieldHeight())
            {
                m_dropHeight = pos->cy;
                pos->cy = FieldHeight();
            }
            return DefWindowProc(Hwnd(), message, wParam, lParam);
        }
        case WM_SETFONT:
        {
            // A new font changes the item and field heights, so the window is refitted after
            // default processing stores the font.
            LRESULT result = DefaultHandling(message, wParam, lParam);
            FitHeight();
            return result;
        }
        case WM_DESTROY:
            if (m_list != nullptr)
            {
                m_dropped = false;
                if (GetCapture() == Hwnd())
                {
                    ReleaseCapture();
                }
                // The popup is destroyed with the combo; WM_DESTROY on the combo is the only place
                // the popup is destroyed.
                DestroyWindow(m_list);
                m_list = nullptr;
            }
            return 0;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_GETDLGCODE:
            // While the list is open Enter and Escape close it rather than the dialog.
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (m_dropped ? DLGC_WANTALLKEYS : 0);
        case WM_SETFOCUS:
            Invalidate();
            Command(CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Losing focus closes the list as a cancel, and the notifications it sends may destroy
            // the box, hence the Alive check.
            CloseList(false, true);
            if (Alive())
            {
                Invalidate();
                Command(CBN_KILLFOCUS);
            }
            return 0;
        case WM_ENABLE:
            // Disabling closes an open list without taking the highlighted item.
            if (!wParam)
            {
                CloseList(false, true);
            }
            Invalidate();
            return 0;
        case WM_NCHITTEST:
            // While the list is open every click belongs to the box, wherever it lands.
            return m_dropped ? HTCLIENT : DefWindowProc(Hwnd(), message, wParam, lParam);
        case WM_CAPTURECHANGED:
            // lParam is the window taking the capture; losing it to another window closes the list
            // as a cancel.
            if (m_dropped && reinterpret_cast<HWND>(lParam) != Hwnd())
            {
                CloseList(false, true);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            OnButtonDown(PointFromLParam(lParam));
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(PointFromLParam(lParam));
            return 0;
        case WM_LBUTTONUP:
            OnButtonUp(PointFromLParam(lParam));
            return 0;
        case WM_MOUSEWHEEL:
        {
            // Each wheel message moves one item whatever the size of the delta: rolling forward, a
            // positive delta, goes to the previous item.
            int delta = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(wParam)));
            MoveBy(delta > 0 ? -1 : 1);
            return 0;
        }
        case WM_KEYDOWN:
            OnKey(static_cast<int>(wParam));
            return 0;
        case WM_SYSKEYDOWN:
            // Alt with Up or Down toggles the list; bit 29 of lParam is the context code telling
            // that Alt was down.
            if ((wParam == VK_DOWN || wParam == VK_UP) && (GetKeyState(VK_MENU) < 0 || (lParam & (1 << 29))))
            {
                ToggleList();
                return 0;
            }
            return DefWindowProc(Hwnd(), message, wParam, lParam);
        case WM_CHAR:
            OnChar(static_cast<char>(wParam));
            return 0;
        case WM_GETTEXT:
        {
            if (wParam == 0 || lParam == 0)
            {
                return 0;
            }
            std::string text = m_sel >= 0 ? m_items[static_cast<std::size_t>(m_sel)].text : std::string();
            // The selected text is cut to fit the buffer with its terminator: "Orange" with wParam
            // 4 gives "Ora" and returns 3. With no selection the result is an empty string.
            std::size_t n = std::min(text.size(), static_cast<std::size_t>(wParam) - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
            reinterpret_cast<char*>(lParam)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return m_sel >= 0 ? static_cast<LRESULT>(m_items[static_cast<std::size_t>(m_sel)].text.size())
                              : 0;
        case WM_SETTEXT:
        {
            // A list-only box shows an item or nothing: the text selects the item it names.
            if (lParam == 0)
            {
                return CB_ERR;
            }
            // The search is exact and case-insensitive and starts at the first item; a name not in
            // the list leaves the selection as it is.
            int found = FindExact(-1, reinterpret_cast<const char*>(lParam));
            if (found < 0)
            {
                return CB_ERR;
            }
            SetSelection(found);
            return TRUE;
        }

        case CB_ADDSTRING:
            // CB_ADDSTRING appends, or places the item in order under CBS_SORT; CB_INSERTSTRING
            // always uses the given position.
            return Insert(-1, lParam, Style() & CBS_SORT);
        case CB_INSERTSTRING:
            return Insert(static_cast<int>(wParam), lParam, false);
        case CB_DELETESTRING:
            return Delete(static_cast<int>(wParam));
        case CB_RESETCONTENT:
            m_items.clear();
            m_sel = -1;
            m_hot = -1;
            m_top = 0;
            Refresh();
            return CB_OKAY;
        case CB_GETCOUNT:
            return Count();
        case CB_SETCURSEL:
        {
            // Any index outside the list, -1 included, clears the selection and returns CB_ERR.
            int index = static_cast<int>(wParam);
            if (!Valid(index))
            {
                SetSelection(-1);
                return CB_ERR;
            }
            SetSelection(index);
            return index;
        }
        case CB_GETCURSEL:
            return m_sel;
        case CB_GETLBTEXT:
        {
            int index = static_cast<int>(wParam);
            if (!Valid(index) || lParam == 0)
            {
                return CB_ERR;
            }
            const std::string& text = m_items[static_cast<std::size_t>(index)].text;
            // The text and its terminator are copied whole, so the buffer must hold
            // CB_GETLBTEXTLEN plus one bytes.
            std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
            return static_cast<LRESULT>(text.size());
        }
        case CB_GETLBTEXTLEN:
        {
            int index = static_cast<int>(wParam);
            return Valid(index) ? static_cast<LRESULT>(m_items[static_cast<std::size_t>(index)].text.size())
                                : CB_ERR;
        }
        case CB_SETITEMDATA:
        {
            int index = static_cast<int>(wParam);
            // Index -1 sets the data of every item.
            if (index == -1)
            {
                for (Item& item : m_items)
                {
                    item.data = static_cast<ULONG_PTR>(lParam);
                }
                return TRUE;
            }
            if (!Valid(index))
            {
                return CB_ERR;
            }
            m_items[static_cast<std::size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
            return TRUE;
        }
        case CB_GETITEMDATA:
        {
            int index = static_cast<int>(wParam);
            return Valid(index) ? static_cast<LRESULT>(m_items[static_cast<std::size_t>(index)].data)
                                : CB_ERR;
        }
        case CB_FINDSTRINGEXACT:
            return lParam == 0 ? CB_ERR
                               : FindExact(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
        case CB_FINDSTRING:
            return lParam == 0 ? CB_ERR
                               : FindPrefix(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
        case CB_SELECTSTRING:
        {
            // The search starts after wParam; a string that matches no prefix leaves the selection
            // unchanged.
            int found = lParam == 0
                            ? -1
                            : FindPrefix(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
            if (found >= 0)
            {
                SetSelection(found);
            }
            return found >= 0 ? found : CB_ERR;
        }
        case CB_SHOWDROPDOWN:
            // The owner opens or closes the list here without notifications, and closing is never
            // taken as a choice.
            if (wParam)
            {
                OpenList(false);
            }
            else
            {
                CloseList(false, false);
            }
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return m_dropped ? TRUE : FALSE;
        case CB_GETDROPPEDCONTROLRECT:
            if (lParam != 0)
            {
                *reinterpret_cast<RECT*>(lParam) = ListScreenRect();
            }
            return TRUE;
        case CB_SETDROPPEDWIDTH:
            // Negative widths count as 0; the width in effect is never narrower than the window.
            m_droppedWidth = std::max(0, static_cast<int>(wParam));
            return DroppedWidth();
        case CB_GETDROPPEDWIDTH:
            return DroppedWidth();
        case CB_SETITEMHEIGHT:
        {
            int height = static_cast<int>(lParam);
            // Heights must lie between 1 and 255. wParam -1 sets the selection field's height and
            // refits the window; any other value sets the one height that all list items share.
            if (height <= 0 || height > 255)
            {
                return CB_ERR;
            }
            if (static_cast<int>(wParam) == -1)
            {
                m_fieldHeight = height;
                FitHeight();
            }
            else
            {
                m_itemHeight = height;
            }
            Refresh();
            return 0;
        }
        case CB_GETITEMHEIGHT:
            return static_cast<int>(wParam) == -1 ? FieldHeight() : ItemHeight();
        case CB_GETTOPINDEX:
            return m_top;
        case CB_SETTOPINDEX:
            if (!Valid(static_cast<int>(wParam)))
            {
                return CB_ERR;
            }
            // The top index is clamped so the last page stays full: with 10 items and 4 rows a
            // request for 9 gives 6.
            m_top = std::clamp(static_cast<int>(wParam), 0, std::max(0, Count() - VisibleRows()));
            Refresh();
            return 0;
        case CB_LIMITTEXT:
            // With no edit field there is no text limit or edit selection: the limit is accepted
            // and ignored, and the selection queries fail.
            return TRUE;
        case CB_GETEDITSEL:
        case CB_SETEDITSEL:
            return CB_ERR;
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

    // Paints the open list; called by the list window.
    void PaintList(HWND list)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(list, &ps);
        if (dc == nullptr)
        {
            return;
        }
        RECT rc;
        GetClientRect(list, &rc);
        FillSys(dc, rc, COLOR_WINDOW);
        HGDIOBJ oldFont = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        int rows = VisibleRows();
        bool scrolls = Count() > rows;
        // When the items outnumber the rows, a strip of scroll-bar width on the right is kept for
        // the bar.
        int textRight = scrolls ? rc.right - GetSystemMetrics(SM_CXVSCROLL) : rc.right;
        for (int row = 0; row < rows && m_top + row < Count(); ++row)
        {
            int index = m_top + row;
            RECT item{rc.left, row * ItemHeight(), textRight, (row + 1) * ItemHeight()};
            bool hot = index == m_hot;
            if (hot)
            {
                FillSys(dc, item, COLOR_HIGHLIGHT);
            }
            SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT text = item;
            text.left += 2;
            DrawText(dc, m_items[static_cast<std::size_t>(index)].text.c_str(), -1, &text,
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (scrolls)
        {
            // A plain bar showing which part of the list is in view.
            RECT bar{textRight, rc.top, rc.right, rc.bottom};
            FillSys(dc, bar, COLOR_SCROLLBAR);
            int height = rects::Height(bar);
            // The thumb's height follows the share of items in view, 8 pixels at least, and its
            // place follows m_top over the scrollable range. A bar 100 high with 5 rows of 20
            // items gives a thumb of 25 and a range of 15, so m_top 15 puts the thumb at 75.
            int thumbHeight = std::max(8, height * rows / Count());
            int range = std::max(1, Count() - rows);
            int thumbTop = bar.top + (height - thumbHeight) * m_top / range;
            RECT thumb{bar.left, thumbTop, bar.right, thumbTop + thumbHeight};
            FillSys(dc, thumb, COLOR_BTNFACE);
            DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
        }
        SelectObject(dc, oldFont);
        EndPaint(list, &ps);
    }

private:
    struct Item
    {
        std::string text;
        ULONG_PTR data = 0;
    };

    int Count() const { return static_cast<int>(m_items.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }

    // Item heights of 0 mean the font's line height plus 2.
    int ItemHeight() const { return m_itemHeight > 0 ? m_itemHeight : LineHeight(Hwnd(), Font()) + 2; }
    // The selection field: the item and a sunken edge of two pixels with a pixel inside it.
    int FieldHeight() const { return m_fieldHeight > 0 ? m_fieldHeight : ItemHeight() + 6; }
    int DroppedWidth() const
    {
        RECT wr;
        GetWindowRect(Hwnd(), &wr);
        return std::max(m_droppedWidth, rects::Width(wr));
    }
    // Rows that fit in the drop height after the field and two border pixels, kept between 1 and
    // the item count. A drop height of 120, field of 22 and items of 16 give (120 - 22 - 2) / 16 =
    // 6 rows, or 4 if there are only 4 items. An empty list still gets one row.
    int VisibleRows() const
    {
        int rows = (m_dropHeight - FieldHeight() - 2) / std::max(1, ItemHeight());
        return std::clamp(rows, 1, std::max(1, Count()));
    }
    RECT ListScreenRect() const
    {
        RECT wr;
        GetWindowRect(Hwnd(), &wr);
        // The list opens below the window, aligned to its left edge, with two pixels added for the
        // border.
        return RECT{wr.left, wr.bottom, wr.left + DroppedWidth(),
                    wr.bottom + VisibleRows() * ItemHeight() + 2};
    }
    RECT ButtonRect() const
    {
        RECT rc = Client();
        int edge = 2;
        // The arrow button sits inside the two-pixel edge at the right, one scroll-bar width wide,
        // but never starts left of the edge.
        return RECT{std::max(rc.left + edge, rc.right - edge - GetSystemMetrics(SM_CXVSCROLL)), rc.top + edge,
                    rc.right - edge, rc.bottom - edge};
    }

    void FitHeight()
    {
        RECT wr;
        GetWindowRect(Hwnd(), &wr);
        if (rects::Height(wr) != FieldHeight())
        {
            int dropHeight = m_dropHeight;
            // The window takes the field height without m_dropHeight changing.
            SetWindowPos(Hwnd(), nullptr, 0, 0, rects::Width(wr), FieldHeight(),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            m_dropHeight = dropHeight;
        }
    }

    void Refresh()
    {
        Invalidate();
        // The open list is moved and resized too, because the row count may have changed.
        if (m_list != nullptr && m_dropped)
        {
            RECT lr = ListScreenRect();
            SetWindowPos(m_list, HWND_TOPMOST, lr.left, lr.top, rects::Width(lr), rects::Height(lr),
                         SWP_NOACTIVATE);
            InvalidateRect(m_list, nullptr, TRUE);
        }
    }

    LRESULT Insert(int index, LPARAM textParam, bool sorted)
    {
        // A null text pointer adds an empty item. -1 means append, and positions from 0 to Count
        // are valid.
        const char* text = textParam != 0 ? reinterpret_cast<const char*>(textParam) : "";
        if (index == -1)
        {
            index = Count();
        }
        if (index < 0 || index > Count())
        {
            return CB_ERR;
        }
        if (sorted)
        {
            // upper_bound puts a new item after those that compare equal: adding "B" to "a", "b",
            // "b", "c" gives index 3.
            auto at = std::upper_bound(m_items.begin(), m_items.end(), std::string(text),
                                       [](const std::string& t, const Item& item)
                                       { return CompareNoCase(t, item.text) < 0; });
            index = static_cast<int>(at - m_items.begin());
        }
        m_items.insert(m_items.begin() + index, Item{text, 0});
        // The selection and the highlight move down with the items they point at.
        if (m_sel >= index)
        {
            ++m_sel;
        }
        if (m_hot >= index)
        {
            ++m_hot;
        }
        Refresh();
        return index;
    }

    LRESULT Delete(int index)
    {
        if (!Valid(index))
        {
            return CB_ERR;
        }
        // Deleting the selected or highlighted item clears that index; the others after it move up
        // by one. The result is the number of items left.
        m_items.erase(m_items.begin() + index);
        auto shift = [index](int& at)
        {
            if (at == index)
            {
                at = -1;
            }
            else if (at > index)
            {
                --at;
            }
        };
        shift(m_sel);
        shift(m_hot);
        m_top = std::clamp(m_top, 0, std::max(0, Count() - VisibleRows()));
        Refresh();
        return Count();
    }

    int FindExact(int start, const std::string& text) const
    {
        return Find(start, [&text](const std::string& item) { return CompareNoCase(item, text) == 0; });
    }
    int FindPrefix(int start, const std::string& text) const
    {
        return Find(start, [&text](const std::string& item) { return StartsWithNoCase(item, text); });
    }
    // The search begins after start and wraps round to it.
    template <class Match> int Find(int start, Match match) const
    {
        int n = Count();
        if (n == 0)
        {
            return CB_ERR;
        }
        // The search begins after start, or at 0 when start is out of range: with 5 items and
        // start 3 it checks 4, 0, 1, 2, 3.
        int first = (start < 0 || start >= n) ? 0 : start + 1;
        for (int k = 0; k < n; ++k)
        {
            int i = (first + k) % n;
            if (match(m_items[static_cast<std::size_t>(i)].text))
            {
                return i;
            }
        }
        return CB_ERR;
    }

    // No notification is sent here; callers that act for the user send CBN_SELCHANGE themselves.
    void SetSelection(int index)
    {
        m_sel = index;
        m_hot = index;
        EnsureVisible(index);
        Refresh();
    }

    // Scrolls as little as needed: with 4 rows, top 0 and index 6 the top becomes 3.
    void EnsureVisible(int index)
    {
        if (index < 0)
        {
            return;
        }
        int rows = VisibleRows();
        if (index < m_top)
        {
            m_top = index;
        }
        else if (index >= m_top + rows)
        {
            m_top = index - rows + 1;
        }
        m_top = std::clamp(m_top, 0, std::max(0, Count() - rows));
    }

    void OpenList(bool notify)
    {
        if (m_dropped)
        {
            return;
        }
        if (notify)
        {
            // The owner may fill the list now.
            Command(CBN_DROPDOWN);
            if (!Alive())
            {
                return;
            }
        }
        m_hot = m_sel;
        EnsureVisible(m_hot);
        if (m_list == nullptr)
        {
            // The popup is created on the first open and afterwards only shown and hidden; the
            // combo is passed as its owner.
            m_list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, COMBO_LIST_CLASS, "",
                                    WS_POPUP | WS_BORDER, 0, 0, 1, 1, Hwnd(), nullptr, nullptr, nullptr);
            if (m_list == nullptr)
            {
                return;
            }
            // The popup keeps the combo's handle so ComboListState can find the combo when
            // painting.
            SetWindowLongPtr(m_list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Hwnd()));
        }
        m_dropped = true;
        RECT lr = ListScreenRect();
        SetWindowPos(m_list, HWND_TOPMOST, lr.left, lr.top, rects::Width(lr), rects::Height(lr),
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        InvalidateRect(m_list, nullptr, TRUE);
        // With the capture, clicks anywhere on the screen come to the combo while the list is
        // open.
        SetCapture(Hwnd());
        Invalidate();
    }

    // Closes the list; a user's choice (ok) takes the highlighted item.
    void CloseList(bool ok, bool notify)
    {
        if (!m_dropped)
        {
            return;
        }
        m_dropped = false;
        m_pressInList = false;
        m_trackFromField = false;
        if (m_list != nullptr)
        {
            ShowWindow(m_list, SW_HIDE);
        }
        if (GetCapture() == Hwnd())
        {
            ReleaseCapture();
        }
        // Only a choice of a valid, different row changes the selection; m_hot returns to the
        // selection either way, so a cancel discards the highlight.
        bool changed = ok && Valid(m_hot) && m_hot != m_sel;
        if (changed)
        {
            m_sel = m_hot;
        }
        m_hot = m_sel;
        Invalidate();
        if (!notify)
        {
            return;
        }
        // The owner hears CBN_SELCHANGE, then CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP,
        // stopping as soon as the box is gone.
        if (changed)
        {
            Command(CBN_SELCHANGE);
            if (!Alive())
            {
                return;
            }
        }
        Command(ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
        if (Alive())
        {
            Command(CBN_CLOSEUP);
        }
    }

    void ToggleList()
    {
        if (m_dropped)
        {
            // Closing by F4 or Alt with an arrow counts as a choice of the highlighted row.
            CloseList(true, true);
        }
        else
        {
            OpenList(true);
        }
    }

    // The list row under a point of the combo's client area, or -1; inList tells whether the
    // point is on the list at all.
    int RowAt(POINT pt, bool* inList, bool* onBar) const
    {
        *inList = false;
        *onBar = false;
        if (m_list == nullptr || !m_dropped)
        {
            return -1;
        }
        POINT screen = pt;
        ClientToScreen(Hwnd(), &screen);
        RECT lr = ListScreenRect();
        if (!PtInRect(&lr, screen))
        {
            return -1;
        }
        *inList = true;
        ScreenToClient(m_list, &screen);
        RECT lc;
        GetClientRect(m_list, &lc);
        // A point in the scroll strip is reported through onBar and belongs to no row.
        if (Count() > VisibleRows() && screen.x >= lc.right - GetSystemMetrics(SM_CXVSCROLL))
        {
            *onBar = true;
            return -1;
        }
        if (screen.y < 0 || screen.y >= lc.bottom)
        {
            return -1;
        }
        // The row follows from the list's client y: top 3, y 40 and items 16 high give row 5.
        int index = m_top + screen.y / std::max(1, ItemHeight());
        return Valid(index) ? index : -1;
    }

    void SetHot(int index)
    {
        if (index != m_hot)
        {
            m_hot = index;
            EnsureVisible(index);
            if (m_list != nullptr)
            {
                InvalidateRect(m_list, nullptr, TRUE);
            }
        }
    }

    void OnButtonDown(POINT pt)
    {
        if (!Enabled())
        {
            return;
        }
        if (m_dropped)
        {
            bool inList = false;
            bool onBar = false;
            int row = RowAt(pt, &inList, &onBar);
            if (onBar)
            {
                // A page up or down, by which half of the bar was hit.
                POINT local = pt;
                ClientToScreen(Hwnd(), &local);
                ScreenToClient(m_list, &local);
                RECT lc;
                GetClientRect(m_list, &lc);
                int rows = VisibleRows();
                // A click in the upper half of the bar scrolls a page up, in the lower half a page
                // down, within the list's range.
                m_top = std::clamp(m_top + (local.y < lc.bottom / 2 ? -rows : rows), 0,
                                   std::max(0, Count() - rows));
                InvalidateRect(m_list, nullptr, TRUE);
                return;
            }
            if (inList)
            {
                if (row >= 0)
                {
                    SetHot(row);
                }
                // Remembers that the press began in the list, so its release chooses a row.
                m_pressInList = true;
                return;
            }
            // The field again, or anywhere else: the list closes and the selection stays.
            CloseList(false, true);
            return;
        }
        if (!Focused())
        {
            SetFocus(Hwnd());
            // SetFocus sends messages of its own that may destroy the box or move focus elsewhere;
            // the list opens only if this box is alive and focused.
            if (!Alive() || !Focused())
            {
                return;
            }
        }
        OpenList(true);
        // A press on the field that opened the list may be dragged into the list and released on a
        // row to choose it.
        m_trackFromField = m_dropped;
    }

    void OnMouseMove(POINT pt)
    {
        if (!m_dropped)
        {
            return;
        }
        bool inList = false;
        bool onBar = false;
        int row = RowAt(pt, &inList, &onBar);
        if (row >= 0)
        {
            SetHot(row);
        }
    }

    void OnButtonUp(POINT pt)
    {
        if (!m_dropped)
        {
            return;
        }
        bool inList = false;
        bool onBar = false;
        int row = RowAt(pt, &inList, &onBar);
        // A release chooses only on a row and only after a press in the list or from the field; a
        // release on the bar or outside leaves the list open.
        bool choose = row >= 0 && (m_pressInList || m_trackFromField);
        m_pressInList = false;
        m_trackFromField = false;
        if (choose)
        {
            SetHot(row);
            CloseList(true, true);
        }
    }

    int Target(int from, int key) const
    {
        int last = Count() - 1;
        int rows = VisibleRows();
        switch (key)
        {
        case VK_UP:
            // With nothing selected every movement key goes to the first item.
            return from < 0 ? 0 : std::max(0, from - 1);
        case VK_DOWN:
            return from < 0 ? 0 : std::min(last, from + 1);
        case VK_HOME:
            return 0;
        case VK_END:
            return last;
        case VK_PRIOR:
            // Page keys move one row less than the rows in view, and at least one: with 4 rows,
            // Page Down from 5 goes to 8, or to the last item if that comes sooner.
            return from < 0 ? 0 : std::max(0, from - (rows - 1 > 0 ? rows - 1 : 1));
        case VK_NEXT:
            return from < 0 ? 0 : std::min(last, from + (rows - 1 > 0 ? rows - 1 : 1));
        default:
            return from;
        }
    }

    // Moves to an item: the highlight while the list is open, else the selection (which the
    // owner hears of at once).
    void MoveTo(int index)
    {
        if (!Valid(index))
        {
            return;
        }
        if (m_dropped)
        {
            SetHot(index);
            return;
        }
        if (index != m_sel)
        {
            SetSelection(index);
            Command(CBN_SELCHANGE);
        }
    }

    void MoveBy(int step)
    {
        if (Count() == 0 || !Enabled())
        {
            return;
        }
        int from = m_dropped ? m_hot : m_sel;
        // With nothing selected the wheel goes to the first item.
        MoveTo(from < 0 ? 0 : std::clamp(from + step, 0, Count() - 1));
    }

    void OnKey(int key)
    {
        switch (key)
        {
        case VK_F4:
            ToggleList();
            break;
        case VK_RETURN:
            // Enter and Escape change nothing while the list is closed, since CloseList returns at
            // once.
            CloseList(true, true);
            break;
        case VK_ESCAPE:
            CloseList(false, true);
            break;
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
            if (Count() > 0)
            {
                MoveTo(Target(m_dropped ? m_hot : m_sel, key));
            }
            break;
        default:
            break;
        }
    }

    // A typed character goes to the next item that begins with it.
    void OnChar(char ch)
    {
        // Control characters select nothing.
        if (static_cast<unsigned char>(ch) < 0x20)
        {
            return;
        }
        // The search starts after the current item, so typing the same letter again steps through
        // the items that begin with it.
        int found = FindPrefix(m_dropped ? m_hot : m_sel, std::string(1, ch));
        if (found >= 0)
        {
            MoveTo(found);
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
        bool enabled = Enabled();
        RECT rc = Client();
        FillSys(dc, rc, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
        RECT inner = rc;
        DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);

        RECT button = ButtonRect();
        FillSys(dc, button, COLOR_BTNFACE);
        RECT arrow = button;
        // While the list is open the arrow button is framed flat and its arrow moves one pixel, so
        // it looks pressed.
        if (m_dropped)
        {
            FrameRect(dc, &button, GetSysColorBrush(COLOR_BTNSHADOW));
            arrow = rects::Offset(arrow, 1, 1);
        }
        else
        {
            RECT edge = button;
            DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
        }
        DrawDownArrow(dc, arrow, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));

        // The text field lies inside the sunken edge and to the left of the arrow button.
        RECT field{inner.left + 1, inner.top + 1, button.left - 1, inner.bottom - 1};
        HGDIOBJ oldFont = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        // The field shows highlight and focus only while the box has focus and the list is closed.
        bool highlight = enabled && Focused() && !m_dropped;
        if (highlight)
        {
            FillSys(dc, field, COLOR_HIGHLIGHT);
        }
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT
                                              : (highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)));
        if (m_sel >= 0)
        {
            RECT text = field;
            text.left += 2;
            DrawText(dc, m_items[static_cast<std::size_t>(m_sel)].text.c_str(), -1, &text,
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (highlight)
        {
            DrawFocusRect(dc, &field);
        }
        SelectObject(dc, oldFont);
        EndPaint(Hwnd(), &ps);
    }

    std::vector<Item> m_items;
    // Index of the selected item, or -1 for none.
    int m_sel = -1;
    // Row highlighted while the list is open; once the list is closed it is set back to the
    // selection.
    int m_hot = -1;
    // Index of the first row shown in the list.
    int m_top = 0;
    // Heights of 0 are worked out from the font.
    int m_itemHeight = 0;
    int m_fieldHeight = 0;
    // Height asked for the box with its list open, taken from creation and from later resizes.
    int m_dropHeight = 0;
    // Smallest width of the list as set by CB_SETDROPPEDWIDTH.
    int m_droppedWidth = 0;
    bool m_dropped = false;
    bool m_pressInList = false;
    // Set when a press on the field opened the list, so dragging into the list and releasing there
    // chooses.
    bool m_trackFromField = false;
    // The popup list window: created on the first open and destroyed with the combo.
    HWND m_list = nullptr;
};

// The open list: a topmost popup the combo box paints and drives (the combo keeps the mouse
// capture while the list is open, so the list itself sees no input).
class ComboListState final : public ControlState
{
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_PAINT:
            // When no combo can be found, the list falls back to default handling.
            if (ComboState* combo = Combo())
            {
                combo->PaintList(Hwnd());
                return 0;
            }
            break;
        case WM_MOUSEACTIVATE:
            // Clicks never activate the popup, so activation stays with the window that had it.
            return MA_NOACTIVATE;
        default:
            break;
        }
        return DefaultHandling(message, wParam, lParam);
    }

private:
    ComboState* Combo() const
    {
        // The combo's handle comes from the popup's GWLP_USERDATA, and the value at offset 0 of
        // the combo window's extra memory is taken as its ComboState.
        auto combo = reinterpret_cast<HWND>(GetWindowLongPtr(Hwnd(), GWLP_USERDATA));
        if (combo == nullptr || !IsWindow(combo))
        {
            return nullptr;
        }
        return reinterpret_cast<ComboState*>(GetWindowLongPtr(combo, 0));
    }
};

} // namespace

void RegisterComboBoxClass()
{
    RegisterControlClass(WC_COMBOBOX, &ControlProc<ComboState>, CS_DBLCLKS, nullptr);
    // CS_SAVEBITS lets the system keep the pixels under the popup so they are restored when it
    // hides. Neither class has a background brush.
    RegisterControlClass(COMBO_LIST_CLASS, &ControlProc<ComboListState>, CS_SAVEBITS, nullptr);
}

} // namespace win
