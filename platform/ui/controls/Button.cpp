/*
 * Implements the behaviour of button windows: one ButtonState per window receives its messages
 * through Handle and keeps the check state, the pushed and focus flags, the mouse and Space press
 * tracking and the image handle. Mouse presses and Space set the pushed look through SetPushed. A
 * release inside the button, a Space key up or BM_CLICK goes through Clicked, which updates
 * automatic check boxes and radio buttons before sending BN_CLICKED. Paint chooses among owner
 * drawing (WM_DRAWITEM to the parent), group box, push and check or radio drawing, and each path
 * asks the parent for colours first. RegisterButtonClass ties the class name to
 * ControlProc<ButtonState>.
 */
#include "platform/ui/controls/Button.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/controls/ControlBase.h"

namespace win
{
namespace
{

using namespace controls;

// Side in pixels of the square drawn for check boxes and radio buttons; PaintCheck centres it
// vertically and puts it at the left or right edge.
constexpr int CHECK_BOX_SIZE = 13;

class ButtonState final : public ControlState
{
public:
    using ControlState::ControlState;

    // Messages handled here return 0 unless they answer a query; every other message goes to
    // DefaultHandling.
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_GETDLGCODE:
            return DialogCode();
        // Double clicks count as presses because the class is registered with CS_DBLCLKS; a group
        // box ignores both.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (Type() == BS_GROUPBOX)
            {
                return 0;
            }
            if (!Focused())
            {
                // Focus is taken before the capture, so WM_SETFOCUS, and BN_SETFOCUS under
                // BS_NOTIFY, reach the parent before the press starts.
                SetFocus(Hwnd());
            }
            // The capture lets the release be seen even when it happens outside the button.
            SetCapture(Hwnd());
            m_mouseTracking = true;
            SetPushed(true);
            return 0;
        case WM_MOUSEMOVE:
            // While this button holds the capture, the pushed look follows the pointer: leaving
            // the client rectangle pops the button up and coming back pushes it down again.
            if (m_mouseTracking && GetCapture() == Hwnd())
            {
                RECT rc = Client();
                SetPushed(PtInRect(&rc, PointFromLParam(lParam)) != FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (m_mouseTracking)
            {
                // Tracking is cleared before the capture is released, so a WM_CAPTURECHANGED that
                // arrives during ReleaseCapture finds no press to cancel.
                m_mouseTracking = false;
                // The release point decides, not only the pushed state: the button need not have
                // seen every move since the press (a move routed before the press took the
                // capture went to the window under the pointer).
                RECT rc = Client();
                const bool inside = m_pushed && PtInRect(&rc, PointFromLParam(lParam)) != FALSE;
                // The capture is released and the look restored before Clicked, so the parent's
                // BN_CLICKED handler runs with no capture held by the button.
                ReleaseCapture();
                SetPushed(false);
                if (inside)
                {
                    Clicked();
                }
            }
            return 0;
        case WM_CAPTURECHANGED:
            // When another window takes the capture during a press, the press is cancelled: the
            // button pops up and no click follows.
            if (m_mouseTracking)
            {
                m_mouseTracking = false;
                SetPushed(false);
            }
            return 0;
        case WM_KEYDOWN:
            // Space only pushes the button; the click waits for the matching key up. Repeated key
            // downs from auto-repeat change nothing because SetPushed ignores an unchanged state.
            if (wParam == VK_SPACE && Type() != BS_GROUPBOX)
            {
                m_spaceDown = true;
                SetPushed(true);
            }
            return 0;
        case WM_KEYUP:
            // m_spaceDown makes a Space key up without its own key down on this button, for
            // example one that arrives after focus moved here while Space was held, do nothing.
            if (wParam == VK_SPACE && m_spaceDown)
            {
                m_spaceDown = false;
                SetPushed(false);
                Clicked();
            }
            return 0;
        case WM_SETFOCUS:
            m_focus = true;
            Redraw(ODA_FOCUS);
            if (Style() & BS_NOTIFY)
            {
                Command(BN_SETFOCUS);
            }
            return 0;
        case WM_KILLFOCUS:
            // Losing focus cancels a press by either mouse or Space, so neither a later
            // WM_LBUTTONUP nor a WM_KEYUP can click.
            m_focus = false;
            m_spaceDown = false;
            if (m_mouseTracking)
            {
                m_mouseTracking = false;
                if (GetCapture() == Hwnd())
                {
                    ReleaseCapture();
                }
            }
            SetPushed(false);
            Redraw(ODA_FOCUS);
            // wParam of WM_KILLFOCUS is the window receiving the focus, which may be null.
            DialogButtonLostFocus(Hwnd(), reinterpret_cast<HWND>(wParam));
            if (Style() & BS_NOTIFY)
            {
                Command(BN_KILLFOCUS);
            }
            return 0;
        case WM_SETTEXT:
        {
            // Default processing stores the new text; the button then repaints to show it.
            LRESULT result = DefWindowProc(Hwnd(), message, wParam, lParam);
            Invalidate();
            return result;
        }
        case WM_ENABLE:
            Invalidate();
            return 0;
        case BM_GETCHECK:
            // Types that are not checkable always report BST_UNCHECKED, whatever m_check holds.
            return IsCheckable() ? m_check : BST_UNCHECKED;
        case BM_SETCHECK:
        {
            // The requested state is normalised first: any value other than checked or
            // indeterminate becomes unchecked (wParam 5 gives BST_UNCHECKED), and indeterminate on
            // a type without a third state becomes checked (BST_INDETERMINATE sent to a
            // BS_AUTOCHECKBOX gives BST_CHECKED).
            LRESULT check = static_cast<LRESULT>(wParam);
            if (check != BST_CHECKED && check != BST_INDETERMINATE)
            {
                check = BST_UNCHECKED;
            }
            if (check == BST_INDETERMINATE && Type() != BS_3STATE && Type() != BS_AUTO3STATE)
            {
                check = BST_CHECKED;
            }
            // Push buttons and group boxes keep m_check unchanged, and a repaint happens only when
            // the state really changes.
            if (IsCheckable() && check != m_check)
            {
                m_check = check;
                Invalidate();
            }
            return 0;
        }
        case BM_GETSTATE:
            // The bits combine: a checked, pushed, focused check box returns 1 | 4 | 8 = 13.
            return (IsCheckable() ? m_check : 0) | (m_pushed ? BST_PUSHED : 0) | (m_focus ? BST_FOCUS : 0);
        case BM_SETSTATE:
            // Only the pushed look changes here: no capture, no click and no notification.
            SetPushed(wParam != 0);
            return 0;
        case BM_SETSTYLE:
        {
            // Only the low word of the style is replaced with the low word of wParam; the high
            // word of the current style stays as it is.
            DWORD style = (Style() & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
            SetWindowLongPtr(Hwnd(), GWL_STYLE, static_cast<LONG_PTR>(style));
            // A non-zero lParam asks for a repaint with the new style.
            if (lParam != 0)
            {
                Invalidate();
            }
            return 0;
        }
        case BM_CLICK:
            // The user's click, without the mouse: the same state changes and notification.
            if (Enabled() && Type() != BS_GROUPBOX)
            {
                Clicked();
            }
            return 0;
        case BM_SETIMAGE:
        {
            // The handle is stored as given and the previous one is returned whatever its type;
            // this code never deletes either handle.
            void* previous = m_image;
            m_image = reinterpret_cast<void*>(lParam);
            m_imageType = wParam;
            Invalidate();
            return reinterpret_cast<LRESULT>(previous);
        }
        case BM_GETIMAGE:
            // The image comes back only when asked for with the type it was set with: one set as
            // IMAGE_BITMAP gives 0 to a request for IMAGE_ICON.
            return wParam == m_imageType ? reinterpret_cast<LRESULT>(m_image) : 0;
        case WM_NCHITTEST:
            // Clicks on a group box reach the controls inside it, or the dialog.
            if (Type() == BS_GROUPBOX)
            {
                return HTTRANSPARENT;
            }
            return DefaultHandling(message, wParam, lParam);
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    // The button type is the low four bits of the style, one value rather than a set of flags.
    DWORD Type() const { return Style() & BS_TYPEMASK; }
    bool IsCheckable() const
    {
        DWORD t = Type();
        return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON || t == BS_3STATE ||
               t == BS_AUTO3STATE || t == BS_AUTORADIOBUTTON;
    }
    // Chooses the push look for drawing: the push types, and also any checkable type carrying
    // BS_PUSHLIKE.
    bool IsPush() const
    {
        DWORD t = Type();
        return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON || t == BS_PUSHBOX ||
               ((Style() & BS_PUSHLIKE) && IsCheckable());
    }

    // CheckInGroup relies on DLGC_RADIOBUTTON from this answer to recognise radio button siblings.
    LRESULT DialogCode() const
    {
        switch (Type())
        {
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_PUSHBOX:
        case BS_USERBUTTON:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX:
            return DLGC_STATIC;
        default:
            return DLGC_BUTTON;
        }
    }

    void SetPushed(bool pushed)
    {
        // Repaints only on a real change, so repeated moves inside the button or key repeats cause
        // no redraw.
        if (pushed != m_pushed)
        {
            m_pushed = pushed;
            Redraw(ODA_SELECT);
        }
    }

    // The click: automatic buttons change their state first, then the parent hears BN_CLICKED.
    void Clicked()
    {
        switch (Type())
        {
        case BS_AUTOCHECKBOX:
            // An automatic check box toggles between checked and unchecked; an indeterminate state
            // becomes checked.
            m_check = m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            Invalidate();
            break;
        case BS_AUTO3STATE:
            // An automatic three-state box cycles unchecked, checked, indeterminate, unchecked.
            m_check = m_check == BST_UNCHECKED ? BST_CHECKED : (m_check == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED);
            Invalidate();
            break;
        case BS_AUTORADIOBUTTON:
            CheckInGroup();
            break;
        default:
            break;
        }
        // BN_CLICKED goes out for every type that reaches here, including non-automatic ones whose
        // state stays for the owner to change.
        Command(BN_CLICKED);
    }

    // An automatic radio button checks itself and clears the automatic radio buttons of its
    // group: the siblings from the previous WS_GROUP control up to the next one.
    void CheckInGroup()
    {
        HWND parent = Parent();
        // Without a parent the group is the button alone.
        std::vector<HWND> siblings = parent ? GetChildWindows(parent) : std::vector<HWND>{Hwnd()};
        std::size_t self = 0;
        for (std::size_t i = 0; i < siblings.size(); ++i)
        {
            if (siblings[i] == Hwnd())
            {
                self = i;
            }
        }
        auto styleOf = [](HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); };
        // Walks back to the nearest sibling with WS_GROUP, or to the first child, then forward
        // until the next WS_GROUP. With siblings A (WS_GROUP), B, C (this button), D (WS_GROUP),
        // E, the group is A to C, and A and B are cleared if they are automatic radio buttons.
        std::size_t first = self;
        while (first > 0 && !(styleOf(siblings[first]) & WS_GROUP))
        {
            --first;
        }
        for (std::size_t i = first; i < siblings.size(); ++i)
        {
            if (i > first && (styleOf(siblings[i]) & WS_GROUP))
            {
                break;
            }
            HWND h = siblings[i];
            if (h == Hwnd())
            {
                continue;
            }
            // Both the style type and the dialog code must match, so a window of another class
            // whose low style bits equal BS_AUTORADIOBUTTON is left alone.
            if ((styleOf(h) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
                (SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            {
                SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        // This button is checked after its siblings are cleared, and repaints only if it was not
        // checked before.
        if (m_check != BST_CHECKED)
        {
            m_check = BST_CHECKED;
            Invalidate();
        }
    }

    // Owner-drawn buttons are drawn at once on a state change, as the system does; the others
    // repaint through WM_PAINT.
    void Redraw(UINT action)
    {
        if (Type() == BS_OWNERDRAW)
        {
            // An owner-drawn button that cannot be seen asks its parent for nothing.
            if (IsWindowVisibleForPaint(Hwnd()))
            {
                HDC dc = GetDC(Hwnd());
                DrawOwner(dc, action);
                ReleaseDC(Hwnd(), dc);
            }
            return;
        }
        Invalidate();
    }

    // Fills a DRAWITEMSTRUCT from the pushed, focus and enabled state and sends WM_DRAWITEM to the
    // parent, passing on the action (ODA_SELECT, ODA_FOCUS or ODA_DRAWENTIRE); with no parent
    // nothing is drawn.
    void DrawOwner(HDC dc, UINT action)
    {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(Id());
        dis.itemID = 0;
        dis.itemAction = action;
        dis.itemState = (m_pushed ? ODS_SELECTED : 0) | (m_focus ? ODS_FOCUS : 0) | (Enabled() ? 0 : ODS_DISABLED);
        dis.hwndItem = Hwnd();
        dis.hDC = dc;
        dis.rcItem = Client();
        HWND parent = Parent();
        if (parent != nullptr)
        {
            SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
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
        // The control font is selected for every drawing path and restored before EndPaint.
        HGDIOBJ oldFont = SelectObject(dc, Font());
        if (Type() == BS_OWNERDRAW)
        {
            DrawOwner(dc, ODA_DRAWENTIRE);
        }
        else if (Type() == BS_GROUPBOX)
        {
            PaintGroupBox(dc);
        }
        else if (IsPush())
        {
            PaintPush(dc);
        }
        else
        {
            PaintCheck(dc);
        }
        SelectObject(dc, oldFont);
        EndPaint(Hwnd(), &ps);
    }

    // Colours of check boxes, radio buttons and group boxes come from the parent's
    // WM_CTLCOLORSTATIC, of push buttons from WM_CTLCOLORBTN (whose brush they do not use).
    HBRUSH AskColors(HDC dc, UINT message)
    {
        // Button colours are set before the parent is asked, so they stay unless the parent
        // changes them; a null brush from the parent falls back to the button face brush.
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        HWND parent = Parent();
        HBRUSH brush = nullptr;
        if (parent != nullptr)
        {
            brush = reinterpret_cast<HBRUSH>(
                SendMessage(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Hwnd())));
        }
        return brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE);
    }

    // The horizontal bits form a two-bit field and BS_CENTER sets both, so masking with BS_CENTER
    // yields left, right, centre or none, and none takes the caller's default. Vertical placement
    // is added only for single-line text: BS_RIGHT | BS_BOTTOM gives DT_SINGLELINE | DT_RIGHT |
    // DT_BOTTOM, and no vertical bits, or both, give DT_VCENTER.
    UINT TextFormat(UINT horizontalDefault) const
    {
        DWORD style = Style();
        UINT format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        switch (style & BS_CENTER)
        {
        case BS_LEFT:
            format |= DT_LEFT;
            break;
        case BS_RIGHT:
            format |= DT_RIGHT;
            break;
        case BS_CENTER:
            format |= DT_CENTER;
            break;
        default:
            format |= horizontalDefault;
            break;
        }
        if (!(style & BS_MULTILINE))
        {
            format |= (style & BS_VCENTER) == BS_TOP ? DT_TOP : ((style & BS_VCENTER) == BS_BOTTOM ? DT_BOTTOM : DT_VCENTER);
        }
        return format;
    }

    void DrawLabel(HDC dc, RECT rect, UINT format)
    {
        std::string text = Text();
        // A transparent background keeps the face or parent brush already painted behind the text.
        SetBkMode(dc, TRANSPARENT);
        if (Enabled())
        {
            DrawText(dc, text.c_str(), -1, &rect, format);
        }
        else
        {
            DrawDisabledText(dc, text.c_str(), rect, format);
        }
    }

    void PaintPush(HDC dc)
    {
        AskColors(dc, WM_CTLCOLORBTN);
        RECT rc = Client();
        FillSys(dc, rc, COLOR_BTNFACE);
        bool isDefault = Type() == BS_DEFPUSHBUTTON;
        // A BS_PUSHLIKE check box or radio button stays drawn down while it is checked.
        bool down = m_pushed || ((Style() & BS_PUSHLIKE) && m_check == BST_CHECKED);
        // A default push button gets an extra outer frame, and the edge and content move one pixel
        // inward.
        if (isDefault)
        {
            FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&rc, -1, -1);
        }
        if (down)
        {
            FrameRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
        }
        else
        {
            RECT edge = rc;
            DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
        }
        RECT content = rc;
        // Content sits two pixels inside the edge and moves one pixel right and down while the
        // button is down, so the label appears pressed.
        InflateRect(&content, -2, -2);
        if (down)
        {
            OffsetRect(&content, 1, 1);
        }
        // The bitmap is drawn only when the style asks for one and a bitmap was set; every other
        // case, including BS_ICON, falls back to the text.
        if ((Style() & BS_BITMAP) && m_image != nullptr && m_imageType == IMAGE_BITMAP)
        {
            DrawBitmapCentered(dc, content);
        }
        else
        {
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            DrawLabel(dc, content, TextFormat(DT_CENTER));
        }
        if (m_focus)
        {
            RECT focus = rc;
            // The focus rectangle sits three pixels inside the frame.
            InflateRect(&focus, -3, -3);
            DrawFocusRect(dc, &focus);
        }
    }

    void DrawBitmapCentered(HDC dc, const RECT& area)
    {
        auto bitmap = static_cast<HBITMAP>(m_image);
        BITMAP info;
        // A handle that GetObject cannot describe draws nothing.
        if (GetObject(bitmap, sizeof(info), &info) == 0)
        {
            return;
        }
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The bitmap is centred in the area: a 16 by 16 bitmap in a 20 by 20 area starts 2 pixels
        // in on each axis.
        int x = area.left + (rects::Width(area) - info.bmWidth) / 2;
        int y = area.top + (rects::Height(area) - info.bmHeight) / 2;
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }

    void PaintCheck(HDC dc)
    {
        HBRUSH background = AskColors(dc, WM_CTLCOLORSTATIC);
        RECT rc = Client();
        // Check boxes and radio buttons fill their whole client area with the parent's brush.
        FillRect(dc, &rc, background);
        bool leftText = (Style() & BS_LEFTTEXT) != 0;
        // The box is centred vertically: a client 20 pixels high gives a top of (20 - 13) / 2 = 3.
        int boxTop = rc.top + (rects::Height(rc) - CHECK_BOX_SIZE) / 2;
        // BS_LEFTTEXT moves the box to the right edge and the text to its left.
        int boxLeft = leftText ? rc.right - CHECK_BOX_SIZE : rc.left;
        RECT box{boxLeft, boxTop, boxLeft + CHECK_BOX_SIZE, boxTop + CHECK_BOX_SIZE};
        bool radio = Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON;
        COLORREF markColor = Enabled() ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
        // The box interior turns to the face colour while pushed or disabled, else the window
        // colour.
        int interior = (m_pushed || !Enabled()) ? COLOR_BTNFACE : COLOR_WINDOW;
        if (radio)
        {
            PaintRadio(dc, box, interior, markColor);
        }
        else
        {
            RECT edge = box;
            DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            // An indeterminate box always has a face-coloured interior with the mark drawn in the
            // shadow colour.
            FillSys(dc, edge, m_check == BST_INDETERMINATE ? COLOR_BTNFACE : interior);
            if (m_check == BST_CHECKED)
            {
                DrawCheckMark(dc, box.left, box.top, markColor);
            }
            else if (m_check == BST_INDETERMINATE)
            {
                DrawCheckMark(dc, box.left, box.top, GetSysColor(COLOR_BTNSHADOW));
            }
        }
        RECT textRect = rc;
        if (leftText)
        {
            // The text keeps a four-pixel gap from the box.
            textRect.right = box.left - 4;
        }
        else
        {
            textRect.left = box.right + 4;
        }
        DrawLabel(dc, textRect, TextFormat(DT_LEFT));
        if (m_focus)
        {
            std::string text = Text();
            RECT measure = textRect;
            // The label is measured without drawing; the focus rectangle hugs the measured text
            // with one pixel to spare on each side and is centred vertically in the text area.
            // Empty text gets no focus rectangle.
            DrawText(dc, text.c_str(), -1, &measure, TextFormat(DT_LEFT) | DT_CALCRECT);
            RECT focus{textRect.left - 1, textRect.top + (rects::Height(textRect) - rects::Height(measure)) / 2 - 1,
                       textRect.left + rects::Width(measure) + 1, 0};
            focus.bottom = focus.top + rects::Height(measure) + 2;
            if (!text.empty())
            {
                DrawFocusRect(dc, &focus);
            }
        }
    }

    void PaintRadio(HDC dc, const RECT& box, int interior, COLORREF markColor)
    {
        // A 12-pixel circle: each row's span, shadowed above-left and lit below-right.
        static const int HALF[12] = {2, 4, 5, 5, 6, 6, 6, 6, 5, 5, 4, 2};
        // cx is the horizontal centre of the 12-pixel circle; each row spans HALF[row] pixels on
        // either side of it.
        int cx = box.left + 6;
        for (int row = 0; row < 12; ++row)
        {
            int half = HALF[row];
            int y = box.top + row;
            for (int x = cx - half; x < cx + half; ++x)
            {
                // A pixel is on the outline if it ends its row's span, lies in the top or bottom
                // row, or lies outside the span of the row above or below, which keeps the outline
                // closed where the widths step.
                bool edgePixel = x == cx - half || x == cx + half - 1 || row == 0 || row == 11 ||
                                 (row > 0 && (x < cx - HALF[row - 1] || x >= cx + HALF[row - 1])) ||
                                 (row < 11 && (x < cx - HALF[row + 1] || x >= cx + HALF[row + 1]));
                COLORREF color;
                if (edgePixel)
                {
                    // The upper-left part of the outline takes the shadow colour and the rest the
                    // highlight colour.
                    color = (row < 6 && x < cx + 2) || x < cx - 2 ? GetSysColor(COLOR_BTNSHADOW)
                                                                  : GetSysColor(COLOR_BTNHIGHLIGHT);
                }
                else
                {
                    color = GetSysColor(interior);
                }
                SetPixel(dc, x, y, color);
            }
        }
        if (m_check == BST_CHECKED)
        {
            // A checked button gets a 4 by 4 dot on rows 4 to 7, centred on cx.
            RECT dot{cx - 2, box.top + 4, cx + 2, box.top + 8};
            FillSolid(dc, dot, markColor);
        }
    }

    void PaintGroupBox(HDC dc)
    {
        HBRUSH background = AskColors(dc, WM_CTLCOLORSTATIC);
        RECT rc = Client();
        std::string text = Text();
        int lineHeight = LineHeight(Hwnd(), Font());
        RECT frame = rc;
        // The frame starts half a line down, so its top edge runs through the middle of the label.
        // For a line height of 16 the frame starts 8 pixels down.
        frame.top += lineHeight / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty())
        {
            RECT label{rc.left + 8, rc.top, rc.right - 8, rc.top + lineHeight};
            RECT measure = label;
            DrawText(dc, text.c_str(), -1, &measure, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
            // The strip behind the label, two pixels wider than the measured text on each side, is
            // refilled with the parent's brush to hide the frame line under the text.
            RECT clear{label.left - 2, label.top, label.left + rects::Width(measure) + 2, label.bottom};
            FillRect(dc, &clear, background);
            DrawLabel(dc, label, DT_SINGLELINE | DT_LEFT | DT_TOP);
        }
    }

    // Holds a BST_ check value for any type; only checkable types report or change it.
    LRESULT m_check = BST_UNCHECKED;
    bool m_pushed = false;
    bool m_focus = false;
    // A press started by the mouse on this button, which its WM_LBUTTONUP completes.
    bool m_mouseTracking = false;
    // A press started by Space, which its WM_KEYUP completes.
    bool m_spaceDown = false;
    void* m_image = nullptr;
    // The wParam of the last BM_SETIMAGE, checked by BM_GETIMAGE and by bitmap drawing.
    WPARAM m_imageType = IMAGE_BITMAP;
};

} // namespace

void RegisterButtonClass()
{
    // The class brush uses the system colour index plus one, the class-brush convention for system
    // colours. CS_HREDRAW and CS_VREDRAW repaint everything on resize because all the drawing is
    // laid out from the client size.
    RegisterControlClass(WC_BUTTON, &ControlProc<ButtonState>, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                         reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1)));
}

} // namespace win
