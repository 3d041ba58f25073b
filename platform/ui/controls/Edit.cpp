/*
 * The window procedure state of a single-line edit field, registered as WC_EDIT through
 * ControlProc<EditState>. Handle dispatches each message. Every change to the text goes through
 * ReplaceSelection, which applies the length limit, the width check and undo grouping, then
 * reaches Changed, which scrolls and sends EN_UPDATE and EN_CHANGE. Layout is derived on each use:
 * Offsets measures each character boundary in pixels, FormatRect gives the text area, and
 * TextOrigin places the text in that area from the scroll and the alignment. Undo keeps one
 * snapshot and swaps it with the current state.
 */
#include "platform/ui/controls/Edit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/ui/Caret.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/ControlBase.h"
#include "platform/ui/controls/DialogCodes.h"

namespace win
{
namespace
{

using namespace controls;

// A limit of zero lifts it to this.
constexpr int EDIT_MAX_LIMIT = 0x7FFFFFFE;

// What the user's edit at the caret was, for undoing a run of them at once.
enum class Run
{
    None,
    Typing,
    Backspace,
    Delete,
};

// The selection is the range between m_anchor and m_caret, in either order. m_caret is the end
// that moves and the end the field scrolls to keep in view.
class EditState final : public ControlState
{
public:
    using ControlState::ControlState;

    // Anything not handled here goes to DefaultHandling. WM_SETTEXT, WM_UNDO, EM_UNDO,
    // EM_SETREADONLY and EM_SCROLLCARET answer TRUE, and the queries answer with their values.
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_CREATE:
        {
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            // A null window name gives an empty field. The password style starts masking with '*'
            // until EM_SETPASSWORDCHAR changes it.
            m_text = cs->lpszName != nullptr ? cs->lpszName : "";
            if (cs->style & ES_PASSWORD)
            {
                m_passwordChar = '*';
            }
            return 0;
        }
        case WM_PAINT:
            Paint();
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        case WM_SETTEXT:
            // Setting the text is not a user edit. The selection collapses to the start, the
            // scroll and the modify flag reset, and the undo snapshot is dropped. Changed(false)
            // still sends EN_UPDATE and EN_CHANGE.
            m_text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            m_anchor = m_caret = 0;
            m_scroll = 0;
            m_modified = false;
            m_canUndo = false;
            m_run = Run::None;
            Changed(false);
            return TRUE;
        case WM_GETTEXT:
        {
            // wParam is the buffer size including the terminator. For example, a 5-byte buffer and
            // the text "hello world" get 4 characters plus '\0', and the call returns 4.
            if (lParam == 0 || wParam == 0)
            {
                return 0;
            }
            std::size_t n = std::min(m_text.size(), static_cast<std::size_t>(wParam) - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), m_text.data(), n);
            reinterpret_cast<char*>(lParam)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(m_text.size());
        case WM_SETFOCUS:
            // The caret is one pixel wide and one line tall in the current font. It is made again
            // at each focus because WM_KILLFOCUS destroys it.
            CreateCaret(Hwnd(), nullptr, 1, LineHeight(Hwnd(), Font()));
            PlaceCaret();
            ShowCaret(Hwnd());
            Invalidate();
            Command(EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            DestroyCaret();
            m_dragging = false;
            Invalidate();
            Command(EN_KILLFOCUS);
            return 0;
        case WM_SIZE:
        case WM_SETFONT:
        {
            // Only WM_SETFONT is passed to DefaultHandling, and its result is returned. A new font
            // changes the line height, so a focused field remakes its caret. Both messages change
            // what fits, so the scroll is worked out again.
            LRESULT result = message == WM_SETFONT ? DefaultHandling(message, wParam, lParam) : 0;
            if (message == WM_SETFONT && Focused())
            {
                CreateCaret(Hwnd(), nullptr, 1, LineHeight(Hwnd(), Font()));
                ShowCaret(Hwnd());
            }
            ScrollToCaret();
            Invalidate();
            return result;
        }
        case WM_CHAR:
            OnChar(static_cast<unsigned char>(wParam));
            return 0;
        case WM_KEYDOWN:
            OnKey(static_cast<int>(wParam));
            return 0;
        case WM_LBUTTONDOWN:
        {
            // A click takes focus first. If SetFocus leaves this window dead or unfocused, the
            // click is dropped.
            if (!Focused())
            {
                SetFocus(Hwnd());
                if (!Alive() || !Focused())
                {
                    return 0;
                }
            }
            int at = IndexAt(PointFromLParam(lParam).x);
            // Shift+click extends the selection from the existing anchor, and a plain click
            // collapses it at the hit point. The capture keeps mouse moves arriving during a drag
            // outside the window.
            Select((wParam & MK_SHIFT) ? m_anchor : at, at);
            m_dragging = true;
            SetCapture(Hwnd());
            return 0;
        }
        case WM_MOUSEMOVE:
            if (m_dragging)
            {
                Select(m_anchor, IndexAt(PointFromLParam(lParam).x));
            }
            return 0;
        case WM_LBUTTONUP:
            if (m_dragging)
            {
                m_dragging = false;
                // The capture is released only if this window still holds it, so a capture taken
                // meanwhile by another window is left alone.
                if (GetCapture() == Hwnd())
                {
                    ReleaseCapture();
                }
            }
            return 0;
        case WM_LBUTTONDBLCLK:
        {
            // Selects the run of non-whitespace characters touching the hit point. A point just
            // after a word selects that word.
            int at = IndexAt(PointFromLParam(lParam).x);
            Select(WordStart(at), WordEnd(at));
            return 0;
        }
        case WM_CAPTURECHANGED:
            m_dragging = false;
            return 0;
        case WM_COPY:
            CopySelection();
            return 0;
        case WM_CUT:
            // Cut deletes only after a successful copy. So a password field, an empty selection or
            // a clipboard failure leaves the text as it is.
            if (CopySelection() && !ReadOnly())
            {
                ReplaceSelection("", true, true);
            }
            return 0;
        case WM_CLEAR:
            if (!ReadOnly())
            {
                ReplaceSelection("", true, true);
            }
            return 0;
        case WM_PASTE:
            if (!ReadOnly())
            {
                Paste();
            }
            return 0;
        case WM_UNDO:
            Undo();
            return TRUE;
        case WM_CONTEXTMENU:
            ShowContextMenu(PointFromLParam(lParam));
            return 0;

        case EM_GETSEL:
        {
            // The start is never after the end, whichever way the selection was made. The packed
            // result holds only 16-bit positions, so -1 is returned when either end exceeds
            // 0xFFFF. The out-pointers still get the full values.
            auto start = static_cast<DWORD>(std::min(m_anchor, m_caret));
            auto end = static_cast<DWORD>(std::max(m_anchor, m_caret));
            if (wParam != 0)
            {
                *reinterpret_cast<DWORD*>(wParam) = start;
            }
            if (lParam != 0)
            {
                *reinterpret_cast<DWORD*>(lParam) = end;
            }
            return (start > 0xFFFF || end > 0xFFFF)
                       ? -1
                       : MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end));
        }
        case EM_SETSEL:
        {
            int start = static_cast<int>(wParam);
            int end = static_cast<int>(lParam);
            // A start of -1 drops the selection and keeps the caret. Any other index outside
            // 0..length means the end of the text, so (0, -1) on "abc" selects all three
            // characters.
            if (start == -1)
            {
                Select(m_caret, m_caret);
                return 0;
            }
            int length = Length();
            auto clampIndex = [length](int i) { return (i < 0 || i > length) ? length : i; };
            Select(clampIndex(start), clampIndex(end));
            return 0;
        }
        case EM_REPLACESEL:
        {
            // A nonzero wParam makes the replacement undoable. This is not a user edit, so the
            // modify flag and the width check are skipped, but the limit still applies.
            std::string text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            ReplaceSelection(text, wParam != 0, false);
            return 0;
        }
        case EM_LIMITTEXT:
            // Zero, or anything above EDIT_MAX_LIMIT, becomes EDIT_MAX_LIMIT. The limit only holds
            // back later edits; text already present is not cut.
            m_limit =
                wParam == 0 ? EDIT_MAX_LIMIT : static_cast<int>(std::min<WPARAM>(wParam, EDIT_MAX_LIMIT));
            return 0;
        case EM_GETLIMITTEXT:
            return m_limit;
        case EM_SETREADONLY:
        {
            // Read-only lives in the window style, which ReadOnly() reads, so rewriting GWL_STYLE
            // is the whole change.
            DWORD style = Style();
            style = wParam ? (style | ES_READONLY) : (style & ~ES_READONLY);
            SetWindowLongPtr(Hwnd(), GWL_STYLE, static_cast<LONG_PTR>(style));
            Invalidate();
            return TRUE;
        }
        case EM_GETMODIFY:
            return m_modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            m_modified = wParam != 0;
            return 0;
        case EM_GETLINECOUNT:
            return 1;
        case EM_LINEINDEX:
            return static_cast<int>(wParam) <= 0 ? 0 : -1;
        case EM_LINELENGTH:
            return Length();
        case EM_GETLINE:
        {
            if (lParam == 0 || wParam != 0)
            {
                return 0;
            }
            WORD size = 0;
            std::memcpy(&size, reinterpret_cast<const void*>(lParam), sizeof(size));
            std::size_t n = std::min(m_text.size(), static_cast<std::size_t>(size));
            std::memcpy(reinterpret_cast<char*>(lParam), m_text.data(), n);
            return static_cast<LRESULT>(n);
        }
        case EM_CANUNDO:
            return m_canUndo ? TRUE : FALSE;
        case EM_UNDO:
            Undo();
            return TRUE;
        case EM_EMPTYUNDOBUFFER:
            m_canUndo = false;
            m_run = Run::None;
            return 0;
        case EM_SETPASSWORDCHAR:
        {
            // A zero character turns masking off by clearing ES_PASSWORD. Any other character sets
            // the style and masks with it. The shown width changes, so the scroll is redone.
            m_passwordChar = static_cast<char>(wParam);
            DWORD style = Style();
            style = m_passwordChar ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD);
            SetWindowLongPtr(Hwnd(), GWL_STYLE, static_cast<LONG_PTR>(style));
            ScrollToCaret();
            Invalidate();
            return 0;
        }
        case EM_GETPASSWORDCHAR:
            return static_cast<unsigned char>(m_passwordChar);
        case EM_GETFIRSTVISIBLELINE:
            // Answers with the index of the character boundary nearest the left edge of the text
            // area, which after scrolling is the first visible character.
            return IndexAt(FormatRect().left);
        case EM_SCROLLCARET:
            ScrollToCaret();
            Invalidate();
            return TRUE;
        case EM_GETRECT:
            if (lParam != 0)
            {
                *reinterpret_cast<RECT*>(lParam) = FormatRect();
            }
            return 0;
        case EM_SETMARGINS:
            // The low word of lParam sets the left margin and the high word sets the right margin.
            // Only margins whose EC_ flag is set change.
            if (wParam & EC_LEFTMARGIN)
            {
                m_leftMargin = LOWORD(static_cast<DWORD_PTR>(lParam));
            }
            if (wParam & EC_RIGHTMARGIN)
            {
                m_rightMargin = HIWORD(static_cast<DWORD_PTR>(lParam));
            }
            ScrollToCaret();
            Invalidate();
            return 0;
        case EM_GETMARGINS:
            return MAKELONG(static_cast<WORD>(m_leftMargin), static_cast<WORD>(m_rightMargin));
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    int Length() const { return static_cast<int>(m_text.size()); }
    bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }

    // Masking needs both ES_PASSWORD and a nonzero character. The mask has one character per byte,
    // so widths and indexes line up with m_text.
    std::string Shown() const
    {
        return (Style() & ES_PASSWORD) && m_passwordChar ? std::string(m_text.size(), m_passwordChar)
                                                         : m_text;
    }

    // Where each character boundary of the shown text lies, from the text's start.
    std::vector<int> Offsets() const
    {
        std::string shown = Shown();
        // offsets[i] is the pixel width of the first i shown characters, so offsets.back() is the
        // full width. For example, "ab" with 7-pixel characters gives {0, 7, 14}.
        std::vector<int> offsets(shown.size() + 1, 0);
        HDC dc = GetDC(Hwnd());
        // The field's font is selected so that widths match what Paint draws, and the old font is
        // restored before the DC is released.
        HGDIOBJ old = SelectObject(dc, Font());
        for (std::size_t i = 1; i <= shown.size(); ++i)
        {
            SIZE size;
            GetTextExtentPoint32(dc, shown.c_str(), static_cast<int>(i), &size);
            offsets[i] = size.cx;
        }
        SelectObject(dc, old);
        ReleaseDC(Hwnd(), dc);
        return offsets;
    }

    // The text area is the client rect minus the margins, one line tall and centred vertically.
    // Its right edge never falls left of its left edge. For example, a client 100 wide and 24
    // high, with a 16-pixel line and margins of 1, gives {1, 4, 99, 20}.
    RECT FormatRect() const
    {
        RECT rc = Client();
        int height = LineHeight(Hwnd(), Font());
        int top = std::max(0, (rects::Height(rc) - height) / 2);
        return RECT{rc.left + m_leftMargin, top, std::max(rc.left + m_leftMargin, rc.right - m_rightMargin),
                    top + height};
    }

    // The x of the text's start in client coordinates: scrolled, or aligned when it fits.
    int TextOrigin(const std::vector<int>& offsets) const
    {
        RECT fr = FormatRect();
        int width = rects::Width(fr);
        int textWidth = offsets.back();
        DWORD align = Style() & (ES_CENTER | ES_RIGHT);
        // Alignment applies only when the whole text fits and nothing is scrolled, and right
        // alignment leaves one pixel for the caret. For example, with an area 98 wide and text 40
        // wide, ES_CENTER gives left+29 and ES_RIGHT gives left+57.
        if (textWidth < width && m_scroll == 0 && align != 0)
        {
            return fr.left + (align & ES_RIGHT ? width - textWidth - 1 : (width - textWidth) / 2);
        }
        return fr.left - m_scroll;
    }

    // Takes the last boundary at or left of x, or the next one once x passes the middle of the
    // character before it. With origin 0 and offsets {0, 8, 16}, x=3 gives 0, x=5 gives 1, and x
    // past the end gives the length.
    int IndexAt(int x) const
    {
        std::vector<int> offsets = Offsets();
        int origin = TextOrigin(offsets);
        int best = 0;
        for (std::size_t i = 0; i < offsets.size(); ++i)
        {
            if (origin + offsets[i] <= x ||
                (i > 0 && x - (origin + offsets[i - 1]) > (offsets[i] - offsets[i - 1]) / 2))
            {
                best = static_cast<int>(i);
            }
        }
        return best;
    }

    // Scrolls just far enough that the caret is inside the field.
    void ScrollToCaret()
    {
        std::vector<int> offsets = Offsets();
        RECT fr = FormatRect();
        // One pixel is kept free for the caret at the right edge.
        int width = std::max(1, rects::Width(fr) - 1);
        int caretX = offsets[static_cast<std::size_t>(std::clamp(m_caret, 0, Length()))];
        int previous = m_scroll;
        // Without ES_AUTOHSCROLL the text never scrolls; ReplaceSelection refuses typing that
        // would overflow instead.
        if (!(Style() & ES_AUTOHSCROLL))
        {
            m_scroll = 0;
        }
        else if (caretX - m_scroll > width)
        {
            // A third of the field more than needed, so typing does not scroll at every key.
            m_scroll = std::min(caretX - width + width / 3, std::max(0, offsets.back() - width));
            // For example, with a width of 90, the caret at 120 and text 200 wide, the scroll
            // becomes 60 and the caret sits 60 pixels in. The max still keeps the caret in view if
            // the cap at the text's end is smaller.
            m_scroll = std::max(m_scroll, caretX - width);
        }
        else if (caretX < m_scroll)
        {
            // When the caret is left of the view, scrolling back puts it a third of the width in,
            // never before the text's start. For example, width 90 and caret at 50 give a scroll
            // of 20.
            m_scroll = std::max(0, caretX - width / 3);
        }
        // If the text's end would leave a gap at the right, the scroll is pulled back so that the
        // end meets the edge, or to 0 when all the text fits.
        if (offsets.back() - m_scroll < width)
        {
            m_scroll = std::max(0, std::min(m_scroll, offsets.back() - width));
        }
        if (m_scroll != previous)
        {
            Invalidate();
        }
        PlaceCaret(offsets);
    }

    void PlaceCaret() { PlaceCaret(Offsets()); }
    void PlaceCaret(const std::vector<int>& offsets)
    {
        // Only a focused field owns the caret. Below, x is held one pixel inside the right edge of
        // the text area.
        if (!Focused())
        {
            return;
        }
        RECT fr = FormatRect();
        int x = TextOrigin(offsets) + offsets[static_cast<std::size_t>(std::clamp(m_caret, 0, Length()))];
        SetCaretPos(std::min(x, static_cast<int>(fr.right) - 1), fr.top);
    }

    // Both ends are clamped into the text. A real change ends the current run, so the next edit
    // takes a fresh undo snapshot. Scrolling runs even when nothing changed.
    void Select(int anchor, int caret)
    {
        anchor = std::clamp(anchor, 0, Length());
        caret = std::clamp(caret, 0, Length());
        if (anchor != m_anchor || caret != m_caret)
        {
            m_run = Run::None;
            m_anchor = anchor;
            m_caret = caret;
            Invalidate();
        }
        ScrollToCaret();
    }

    // EN_UPDATE before the field shows the change, EN_CHANGE after it.
    void Changed(bool byUser)
    {
        // Changes made by the program, such as WM_SETTEXT, leave the modify flag as it was.
        if (byUser)
        {
            m_modified = true;
        }
        ScrollToCaret();
        Command(EN_UPDATE);
        // The EN_UPDATE handler may destroy the window, and then nothing more is touched.
        if (!Alive())
        {
            return;
        }
        Invalidate();
        Command(EN_CHANGE);
    }

    // One level of undo: a full copy of the text and the selection, taken before the edit.
    void RememberForUndo()
    {
        m_undoText = m_text;
        m_undoAnchor = m_anchor;
        m_undoCaret = m_caret;
        m_canUndo = true;
    }

    void Undo()
    {
        if (!m_canUndo)
        {
            return;
        }
        // Swapping rather than copying means a second undo brings the edit back. The restored
        // selection is then clamped to the restored text.
        std::swap(m_text, m_undoText);
        std::swap(m_anchor, m_undoAnchor);
        std::swap(m_caret, m_undoCaret);
        m_run = Run::None;
        m_anchor = std::clamp(m_anchor, 0, Length());
        m_caret = std::clamp(m_caret, 0, Length());
        Changed(true);
    }

    // Puts text in place of the selection. A user's typing is held to the limit and, without
    // ES_AUTOHSCROLL, to the width of the field; what does not fit is refused with EN_MAXTEXT.
    // An edit that goes on the run of the one before (typing on, erasing on) is undone with it.
    bool ReplaceSelection(std::string text, bool undoable, bool byUser, Run run = Run::None)
    {
        int start = std::min(m_anchor, m_caret);
        int end = std::max(m_anchor, m_caret);
        // room is how many characters the limit allows in place of the selection. For example,
        // with a limit of 10 and a text of 8 with 2 selected, room is 4, so a 6-character paste
        // keeps 4 and sends EN_MAXTEXT.
        int room = m_limit - (Length() - (end - start));
        bool truncated = false;
        if (static_cast<int>(text.size()) > std::max(0, room))
        {
            text.resize(static_cast<std::size_t>(std::max(0, room)));
            truncated = true;
        }
        std::string candidate = m_text.substr(0, static_cast<std::size_t>(start)) + text +
                                m_text.substr(static_cast<std::size_t>(end));
        // Offsets reads m_text, so the candidate is put there only while it is measured. A refusal
        // here leaves everything unchanged.
        if (byUser && !(Style() & ES_AUTOHSCROLL) && !text.empty())
        {
            std::string saved = m_text;
            m_text = candidate;
            int width = Offsets().back();
            m_text = saved;
            if (width > rects::Width(FormatRect()) - 1)
            {
                Command(EN_MAXTEXT);
                return false;
            }
        }
        // A truncated insert still goes in after EN_MAXTEXT, unless the handler destroyed the
        // window.
        if (truncated)
        {
            Command(EN_MAXTEXT);
            if (!Alive())
            {
                return false;
            }
        }
        // With nothing inserted and nothing selected there is no change and no notification, and
        // false is returned, for example when a full limit cuts a paste to nothing.
        if (text.empty() && start == end)
        {
            return false;
        }
        // A snapshot is taken unless this edit continues the same kind of run as the last one.
        // Typing "abc" therefore takes one snapshot, and one undo removes all three characters.
        // Edits with Run::None each take their own snapshot.
        if ((undoable || byUser) && (run == Run::None || run != m_run))
        {
            RememberForUndo();
        }
        m_run = run;
        m_text = candidate;
        // The selection collapses to just after the inserted text.
        m_anchor = m_caret = start + static_cast<int>(text.size());
        Changed(byUser);
        return true;
    }

    void Refuse() const { MessageBeep(0); }

    // The selection as CF_TEXT on the clipboard. A password field gives nothing away, and an
    // empty selection leaves the clipboard as it was.
    bool CopySelection()
    {
        const int start = std::min(m_anchor, m_caret);
        const int end = std::max(m_anchor, m_caret);
        if (start == end || (Style() & ES_PASSWORD) || !OpenClipboard(Hwnd()))
        {
            return false;
        }
        const std::size_t length = static_cast<std::size_t>(end - start);
        bool copied = false;
        // The clipboard takes the memory once SetClipboardData succeeds; otherwise it is freed
        // here. EmptyClipboard runs only after the data is ready, so a failed allocation or lock
        // leaves the old contents.
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, length + 1))
        {
            if (auto* bytes = static_cast<char*>(GlobalLock(memory)))
            {
                std::memcpy(bytes, m_text.data() + start, length);
                bytes[length] = '\0';
                GlobalUnlock(memory);
                EmptyClipboard();
                copied = SetClipboardData(CF_TEXT, memory) != nullptr;
            }
            if (!copied)
            {
                GlobalFree(memory);
            }
        }
        CloseClipboard();
        return copied;
    }

    // The field's own menu at a right click (asked for without a point, -1 -1: at the caret):
    // Undo, Cut, Copy, Paste, Delete and Select All, each offered only when it would do something.
    void ShowContextMenu(POINT screen)
    {
        // Focus is taken as a click takes it, and the menu is dropped if the window dies or does
        // not get focus.
        if (!Focused())
        {
            SetFocus(Hwnd());
            if (!Alive() || !Focused())
            {
                return;
            }
        }
        if (screen.x == -1 && screen.y == -1)
        {
            const std::vector<int> offsets = Offsets();
            // When asked from the keyboard, the menu opens under the caret at the bottom of the
            // text area, in screen coordinates.
            screen = POINT{TextOrigin(offsets) + offsets[static_cast<std::size_t>(m_caret)], FormatRect().bottom};
            ClientToScreen(Hwnd(), &screen);
        }
        const bool selected = m_anchor != m_caret;
        const bool secret = (Style() & ES_PASSWORD) != 0;
        const bool writable = !ReadOnly();
        const bool wholeSelected = std::min(m_anchor, m_caret) == 0 && std::max(m_anchor, m_caret) == Length();
        const auto state = [](bool enabled) { return MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED); };
        HMENU menu = CreatePopupMenu();
        if (menu == nullptr)
        {
            return;
        }
        // Each item's command id is the message it will send. Select All uses EM_SETSEL as its id.
        AppendMenu(menu, state(m_canUndo && writable), WM_UNDO, "&Undo");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, state(selected && writable && !secret), WM_CUT, "Cu&t");
        AppendMenu(menu, state(selected && !secret), WM_COPY, "&Copy");
        AppendMenu(menu, state(writable && IsClipboardFormatAvailable(CF_TEXT)), WM_PASTE, "&Paste");
        AppendMenu(menu, state(selected && writable), WM_CLEAR, "&Delete");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, state(Length() > 0 && !wholeSelected), EM_SETSEL, "Select &All");
        // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, and 0 means the menu
        // was dismissed.
        const auto chosen = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x, screen.y, 0, Hwnd(), nullptr));
        DestroyMenu(menu);
        // The window may have been destroyed while the modal menu ran.
        if (chosen == 0 || !Alive())
        {
            return;
        }
        if (chosen == EM_SETSEL)
        {
            Select(0, Length());
        }
        else
        {
            // Other choices are sent to this window as messages, so they pass the same read-only
            // and password checks as keyboard commands.
            SendMessage(Hwnd(), chosen, 0, 0);
        }
    }

    // The clipboard's text in place of the selection, up to its first line break: the field holds
    // one line. Held to the limit like typing.
    void Paste()
    {
        if (!OpenClipboard(Hwnd()))
        {
            return;
        }
        std::string text;
        if (HANDLE memory = GetClipboardData(CF_TEXT))
        {
            if (const auto* bytes = static_cast<const char*>(GlobalLock(memory)))
            {
                const std::size_t size = GlobalSize(memory);
                // At most GlobalSize bytes are read, even when the data has no terminator.
                text.assign(bytes, strnlen(bytes, size));
                GlobalUnlock(memory);
            }
        }
        CloseClipboard();
        // find_first_of returns npos when there is no line break, so min keeps the whole text. For
        // example, "ab\r\ncd" pastes "ab".
        text.resize(std::min(text.size(), text.find_first_of("\r\n")));
        if (!text.empty())
        {
            ReplaceSelection(std::move(text), true, true);
        }
    }

    void OnChar(unsigned char ch)
    {
        // Control characters other than backspace act as shortcuts or are dropped. Ctrl+C, Ctrl+V
        // and Ctrl+X are sent as WM_COPY, WM_PASTE and WM_CUT, so those handlers' checks apply.
        if (ch == 0x1A) // Ctrl+Z
        {
            if (!ReadOnly())
            {
                Undo();
            }
            return;
        }
        if (ch == 0x01) // Ctrl+A
        {
            Select(0, Length());
            return;
        }
        if (ch == 0x03 || ch == 0x16 || ch == 0x18) // Ctrl+C, Ctrl+V, Ctrl+X
        {
            SendMessage(Hwnd(), ch == 0x03 ? WM_COPY : ch == 0x16 ? WM_PASTE : WM_CUT, 0, 0);
            return;
        }
        if (ch != '\b' && ch < 0x20)
        {
            return;
        }
        if (ReadOnly())
        {
            Refuse();
            return;
        }
        if (ch == '\b')
        {
            if (m_anchor != m_caret)
            {
                ReplaceSelection("", true, true);
                return;
            }
            if (m_caret == 0)
            {
                return;
            }
            // Backspace selects the character before the caret and replaces it with nothing.
            // Backspaces in a row share one undo step.
            m_anchor = m_caret - 1;
            ReplaceSelection("", true, true, Run::Backspace);
            return;
        }
        DWORD style = Style();
        // ES_NUMBER accepts only the digits 0 to 9 among typed characters.
        if ((style & ES_NUMBER) && !std::isdigit(ch))
        {
            Refuse();
            return;
        }
        if (style & ES_UPPERCASE)
        {
            ch = static_cast<unsigned char>(std::toupper(ch));
        }
        else if (style & ES_LOWERCASE)
        {
            ch = static_cast<unsigned char>(std::tolower(ch));
        }
        // False means the limit, the width or a no-op turned the character away, and it beeps.
        if (!ReplaceSelection(std::string(1, static_cast<char>(ch)), true, true, Run::Typing))
        {
            Refuse();
        }
    }

    // Words are runs of non-whitespace. Indexes outside the text count as non-word.
    bool IsWordChar(int i) const
    {
        return i >= 0 && i < Length() &&
               !std::isspace(static_cast<unsigned char>(m_text[static_cast<std::size_t>(i)]));
    }
    int WordStart(int at) const
    {
        while (at > 0 && IsWordChar(at - 1))
        {
            --at;
        }
        return at;
    }
    int WordEnd(int at) const
    {
        while (at < Length() && IsWordChar(at))
        {
            ++at;
        }
        return at;
    }
    // Skips whitespace to the left, then goes to the start of that word. In "ab  cd", from 4 it
    // goes to 0.
    int PreviousWord(int at) const
    {
        while (at > 0 && !IsWordChar(at - 1))
        {
            --at;
        }
        return WordStart(at);
    }
    // Finishes the current word, then skips whitespace to the start of the next one. In "ab  cd",
    // from 0 it goes to 4.
    int NextWord(int at) const
    {
        at = WordEnd(at);
        while (at < Length() && !IsWordChar(at))
        {
            ++at;
        }
        return at;
    }

    void OnKey(int key)
    {
        bool shift = GetKeyState(VK_SHIFT) < 0;
        bool ctrl = GetKeyState(VK_CONTROL) < 0;
        bool selected = m_anchor != m_caret;
        int start = std::min(m_anchor, m_caret);
        int end = std::max(m_anchor, m_caret);
        int to = m_caret;
        switch (key)
        {
        case VK_LEFT:
            // Without Shift, Left or Right on a selection collapses it to its near end instead of
            // moving. Ctrl moves by words.
            to = ctrl ? PreviousWord(m_caret) : (selected && !shift ? start : m_caret - 1);
            break;
        case VK_RIGHT:
            to = ctrl ? NextWord(m_caret) : (selected && !shift ? end : m_caret + 1);
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = Length();
            break;
        case VK_INSERT:
            // Ctrl+Insert copies, Shift+Insert pastes.
            if (ctrl || shift)
            {
                SendMessage(Hwnd(), ctrl ? WM_COPY : WM_PASTE, 0, 0);
            }
            return;
        case VK_DELETE:
            // Shift+Delete cuts, and Delete takes a selection or the character after the caret.
            if (shift && !ctrl)
            {
                SendMessage(Hwnd(), WM_CUT, 0, 0);
                return;
            }
            if (ReadOnly())
            {
                Refuse();
                return;
            }
            if (selected)
            {
                ReplaceSelection("", true, true);
                return;
            }
            if (m_caret >= Length())
            {
                return;
            }
            // Selects the character after the caret and removes it. Deletes in a row share one
            // undo step.
            m_anchor = m_caret + 1;
            ReplaceSelection("", true, true, Run::Delete);
            return;
        default:
            return;
        }
        to = std::clamp(to, 0, Length());
        // Shift keeps the anchor so the selection grows; otherwise the selection collapses at the
        // new caret.
        Select(shift ? m_anchor : to, to);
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
        bool readOnly = ReadOnly();
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        SetBkColor(dc, GetSysColor(enabled && !readOnly ? COLOR_WINDOW : COLOR_BTNFACE));
        HBRUSH brush = nullptr;
        if (HWND parent = Parent())
        {
            // Read-only and disabled fields take the colours of static text.
            UINT ask = enabled && !readOnly ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
            // The parent may return a brush. A null brush falls back to the system brush that
            // matches the background colour.
            brush = reinterpret_cast<HBRUSH>(
                SendMessage(parent, ask, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Hwnd())));
        }
        if (brush == nullptr)
        {
            brush = GetSysColorBrush(enabled && !readOnly ? COLOR_WINDOW : COLOR_BTNFACE);
        }
        RECT rc = Client();
        FillRect(dc, &rc, brush);

        HGDIOBJ oldFont = SelectObject(dc, Font());
        std::vector<int> offsets = Offsets();
        std::string shown = Shown();
        RECT fr = FormatRect();
        int origin = TextOrigin(offsets);
        // Clipping to the text area's width keeps scrolled text out of the margins.
        IntersectClipRect(dc, fr.left, rc.top, fr.right, rc.bottom);
        SetBkMode(dc, TRANSPARENT);
        // The whole text is drawn first. Then the selection is filled and its characters are drawn
        // again over the fill in the highlight text colour.
        TextOut(dc, origin, fr.top, shown.c_str(), static_cast<int>(shown.size()));
        int start = std::min(m_anchor, m_caret);
        int end = std::max(m_anchor, m_caret);
        // The selection shows only while the field is enabled, and either focused or styled
        // ES_NOHIDESEL.
        if (start != end && enabled && (Focused() || (Style() & ES_NOHIDESEL)))
        {
            RECT sel{origin + offsets[static_cast<std::size_t>(start)], fr.top,
                     origin + offsets[static_cast<std::size_t>(end)], fr.bottom};
            FillSys(dc, sel, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            TextOut(dc, sel.left, fr.top, shown.c_str() + start, end - start);
        }
        SelectObject(dc, oldFont);
        EndPaint(Hwnd(), &ps);
    }

    std::string m_text;
    // m_anchor is the fixed end and m_caret the moving end. Both stay within 0..Length().
    int m_anchor = 0;
    int m_caret = 0;
    // How many pixels of text lie hidden left of the text area.
    int m_scroll = 0;
    int m_limit = EDIT_DEFAULT_LIMIT;
    int m_leftMargin = 1;
    int m_rightMargin = 1;
    // Zero means no masking.
    char m_passwordChar = 0;
    bool m_modified = false;
    bool m_dragging = false;
    bool m_canUndo = false;
    // The kind of the user's last edit while the caret has stayed where it left it.
    Run m_run = Run::None;
    // The one undo snapshot, which Undo swaps with the current text and selection.
    std::string m_undoText;
    int m_undoAnchor = 0;
    int m_undoCaret = 0;
};

} // namespace

// CS_DBLCLKS lets WM_LBUTTONDBLCLK reach the word-selection handler. The cursor is an I-beam.
void RegisterEditClass()
{
    RegisterControlClass(WC_EDIT, &ControlProc<EditState>, CS_DBLCLKS, nullptr, IDC_IBEAM);
}

} // namespace win
