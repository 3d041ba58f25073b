/*
 * Shows a modal message box built from an in-memory dialog template, using a private push-button
 * window class. MessageBox chooses buttons, icon and default button from the type flags, measures
 * text and caption to lay the box out in pixels, converts that layout to dialog units and runs it
 * with BoxProc. BoxProc records each open box in a mutex-guarded registry keyed by window handle,
 * which GetMessageBoxInfo reads; the record lives on MessageBox's stack, so it is removed on
 * WM_DESTROY and again after the dialog returns. On an offscreen display no window is made: the
 * box is printed to standard error and answered with its default button. MessageBeep only counts
 * calls.
 */
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>

#include "platform/ui/Dialog.h"
#include "platform/ui/Display.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/gdi/CodePage.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{
namespace
{

constexpr const char* kButtonClass = "MessageBoxButton";
// Private messages of the button class: the first replaces the style from wParam and repaints, the
// second clicks the button.
constexpr UINT kButtonSetStyle = 0x00F4;
constexpr UINT kButtonClick = 0x00F5;
// Style bit of the default button: drawn with an extra frame and reported as DLGC_DEFPUSHBUTTON.
constexpr DWORD kDefPushButton = 0x0001;

// Sizes in pixels: the classic box has 50 x 14 dialog-unit buttons and 7-unit margins.
constexpr int kMargin = 11;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kIconSize = 32;
// Text wider than this wraps onto more lines.
constexpr int kMaxTextWidth = 420;

// Read by MessageBeepCount.
std::atomic<unsigned> g_beeps{0};

// One box's state, on the stack of its MessageBox call; BoxProc reaches it through DWLP_USER.
struct Box
{
    // What GetMessageBoxInfo copies out.
    MessageBoxInfo info;
    HICON icon = nullptr;
    // Where the text is drawn, in client pixels, worked out before the dialog exists.
    RECT textRect{};
    // Set in WM_INITDIALOG; MessageBox uses it after the dialog returns to clear DWLP_USER.
    HWND window = nullptr;
};

struct Boxes
{
    std::mutex mutex;
    // Keyed by the dialog's handle; read and changed only with the mutex held.
    std::map<std::uintptr_t, Box*> open;
};

Boxes& Reg()
{
    static auto* boxes = new Boxes;
    return *boxes;
}

// The push buttons of the box. The box brings its own, so it works whether or not the
// common controls are in the program.
struct ButtonState
{
    // Drawn sunken while set.
    bool pressed = false;
    // Set from a left press until release or focus loss, while the button has the mouse captured.
    bool tracking = false;
    // Set by WM_SETFONT; the button only selects it and never deletes it.
    HFONT font = nullptr;
};

// The state pointer lives in the one pointer-sized extra slot RegisterButtonClass reserves.
ButtonState* ButtonOf(HWND hwnd) { return reinterpret_cast<ButtonState*>(GetWindowLongPtr(hwnd, 0)); }

void Click(HWND button)
{
    HWND parent = GetParent(button);
    // Low word is the control id, high word 0, lParam the button; sent, so the parent handles it
    // before Click returns.
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(button)), 0),
                reinterpret_cast<LPARAM>(button));
}

void PaintButton(HWND hwnd, ButtonState& state)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    // The default button gets a frame, and its edge is drawn one pixel inside it.
    bool isDefault = (GetWindowLongPtr(hwnd, GWL_STYLE) & kDefPushButton) != 0;
    if (isDefault)
    {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        r.left += 1;
        r.top += 1;
        r.right -= 1;
        r.bottom -= 1;
    }
    DrawEdge(dc, &r, state.pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    HGDIOBJ oldFont = state.font ? SelectObject(dc, state.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // Labels longer than 63 characters are cut to fit the buffer.
    char text[64] = {};
    GetWindowText(hwnd, text, sizeof text);
    RECT textRect = r;
    if (state.pressed)
    {
        // Pressed text moves one pixel down and right.
        OffsetRect(&textRect, 1, 1);
    }
    DrawText(dc, text, -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (GetFocus() == hwnd)
    {
        RECT focus = r;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
    if (oldFont)
    {
        SelectObject(dc, oldFont);
    }
    EndPaint(hwnd, &ps);
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ButtonState* state = ButtonOf(hwnd);
    switch (message)
    {
    case WM_NCCREATE:
        // State is made on WM_NCCREATE; before that, and after WM_NCDESTROY, every message falls
        // to DefWindowProc.
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new ButtonState));
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
        // Cleared first, so any message after this finds no state.
        SetWindowLongPtr(hwnd, 0, 0);
        // Freed once the dispatch that destroyed the button has returned.
        DeferUntilDispatchReturns([state] { delete state; });
        return DefWindowProc(hwnd, message, wParam, lParam);
    default:
        break;
    }
    if (state == nullptr)
    {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    switch (message)
    {
    case WM_GETDLGCODE:
        return DLGC_BUTTON |
               ((GetWindowLongPtr(hwnd, GWL_STYLE) & kDefPushButton) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case kButtonSetStyle:
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case kButtonClick:
        Click(hwnd);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        // Losing focus drops a pending press, so neither a held space nor a held mouse button can
        // click afterwards.
        if (message == WM_KILLFOCUS && state->pressed)
        {
            state->pressed = false;
            state->tracking = false;
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        // Capture keeps moves and the release coming here even off the button.
        SetCapture(hwnd);
        state->tracking = true;
        state->pressed = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        if (state->tracking)
        {
            RECT r;
            GetClientRect(hwnd, &r);
            // lParam halves are signed 16-bit, so a point left of the button comes out negative
            // and falls outside.
            POINT p{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                    static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
            bool inside = PtInRect(&r, p) != FALSE;
            // Repaints only when the pointer crosses the edge and the press state flips.
            if (inside != state->pressed)
            {
                state->pressed = inside;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (state->tracking)
        {
            // Clicks only when released with the pointer inside.
            bool clicked = state->pressed;
            state->tracking = false;
            state->pressed = false;
            ReleaseCapture();
            InvalidateRect(hwnd, nullptr, TRUE);
            if (clicked)
            {
                Click(hwnd);
            }
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE)
        {
            state->pressed = true;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && state->pressed)
        {
            state->pressed = false;
            InvalidateRect(hwnd, nullptr, TRUE);
            Click(hwnd);
        }
        return 0;
    case WM_PAINT:
        PaintButton(hwnd, *state);
        return 0;
    case WM_ERASEBKGND:
        // Erase is skipped; WM_PAINT fills the whole client area itself.
        return 1;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void RegisterButtonClass()
{
    // The static's initializer registers the class once per process, on the first MessageBox.
    static const bool registered = [] {
        WNDCLASS wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &ButtonProc;
        wc.cbWndExtra = sizeof(void*);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kButtonClass;
        RegisterClass(&wc);
        return true;
    }();
    (void)registered;
}

struct ButtonSpec
{
    int id;
    const char* text;
};

std::vector<ButtonSpec> ButtonsOf(UINT type)
{
    // Buttons are listed left to right, the order the default-button index counts in; MB_OK and
    // unknown types give one OK button.
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
        return {{IDOK, "OK"}};
    }
}

LPCSTR IconOf(UINT type)
{
    // No icon flag gives null, which drops the icon column from the layout.
    switch (type & MB_ICONMASK)
    {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

bool HasButton(const Box& box, int id)
{
    return std::find(box.info.buttons.begin(), box.info.buttons.end(), id) != box.info.buttons.end();
}

INT_PTR BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG stores it, and after MessageBox clears it.
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtr(hwnd, DWLP_USER));
    switch (message)
    {
    case WM_INITDIALOG:
    {
        box = reinterpret_cast<Box*>(lParam);
        box->window = hwnd;
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        {
            auto& reg = Reg();
            std::lock_guard lock(reg.mutex);
            reg.open[reinterpret_cast<std::uintptr_t>(hwnd)] = box;
        }
        // Focus goes to the default button; returning FALSE below tells the dialog manager focus
        // is already set.
        HWND def = GetDlgItem(hwnd, box->info.defaultButton);
        SendMessage(hwnd, DM_SETDEFID, static_cast<WPARAM>(box->info.defaultButton), 0);
        if (def)
        {
            SetFocus(def);
        }
        // The system box has no close box when there is nothing for Escape to choose.
        return FALSE;
    }
    case WM_COMMAND:
    {
        if (box == nullptr)
        {
            return FALSE;
        }
        int id = LOWORD(static_cast<DWORD_PTR>(wParam));
        // Escape and the close box send IDCANCEL: without a Cancel button only a plain OK box
        // closes, answering IDOK; a Yes/No box ignores it.
        if (id == IDCANCEL && !HasButton(*box, IDCANCEL))
        {
            if ((box->info.type & MB_TYPEMASK) == MB_OK)
            {
                EndDialog(hwnd, IDOK);
            }
            return TRUE;
        }
        // Any other id ends the dialog only if it is one of this box's buttons.
        if (HasButton(*box, id))
        {
            EndDialog(hwnd, id);
        }
        return TRUE;
    }
    case WM_PAINT:
    {
        if (box == nullptr)
        {
            return FALSE;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (box->icon)
        {
            DrawIcon(dc, kMargin, kMargin, box->icon);
        }
        HGDIOBJ oldFont = SelectObject(dc, GetDialogFont(hwnd));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT text = box->textRect;
        // DT_NOPREFIX shows '&' in the text as it stands.
        DrawText(dc, box->info.text.c_str(), -1, &text, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(dc, oldFont);
        EndPaint(hwnd, &ps);
        return TRUE;
    }
    case WM_DESTROY:
    {
        auto& reg = Reg();
        std::lock_guard lock(reg.mutex);
        // The entry goes with the window; MessageBox clears it again once the dialog returns.
        reg.open.erase(reinterpret_cast<std::uintptr_t>(hwnd));
        return FALSE;
    }
    default:
        return FALSE;
    }
}

} // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    RegisterButtonClass();
    Box box;
    box.info.text = text ? text : "";
    // A null caption shows as "Error".
    box.info.caption = caption ? caption : "Error";
    box.info.type = type;
    std::vector<ButtonSpec> buttons = ButtonsOf(type);
    for (const ButtonSpec& b : buttons)
    {
        box.info.buttons.push_back(b.id);
    }
    // The default flag picks a button by index, clamped to the last: MB_DEFBUTTON3 (2 after the
    // shift) on a Yes/No box picks index 1, No.
    std::size_t defaultIndex = std::min<std::size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
    box.info.defaultButton = buttons[defaultIndex].id;
    if (DisplayIsOffscreen())
    {
        // Nobody can see or answer a box offscreen: it is said on standard error and answered
        // with its default button, so the program goes on (or ends) by itself.
        const auto named = std::find_if(buttons.begin(), buttons.end(),
                                        [&](const ButtonSpec& b) { return b.id == box.info.defaultButton; });
        std::string answer = named->text;
        // Mnemonic markers are dropped from the printed answer, so "&Yes" prints as Yes.
        answer.erase(std::remove(answer.begin(), answer.end(), '&'), answer.end());
        std::cerr << gdi::Cp1252ToUtf8(box.info.caption) << ": " << gdi::Cp1252ToUtf8(box.info.text) << " [" << answer
                  << "]" << std::endl;
        return box.info.defaultButton;
    }
    if (LPCSTR icon = IconOf(type))
    {
        box.icon = LoadIcon(nullptr, icon);
    }

    // The text's size decides the box's: measured with the dialog font at most kMaxTextWidth wide.
    HFONT font = CreateFont(-MulDiv(8, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                            "MS Sans Serif");
    HDC measure = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(measure, font);
    RECT textSize{0, 0, kMaxTextWidth, 0};
    // With DT_CALCRECT the rect is only measured, wrapping at 420 pixels and shrinking to the
    // width and height used.
    DrawText(measure, box.info.text.c_str(), -1, &textSize, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    // The caption is shown whole too, beside the close button, as far as the screen allows.
    SelectObject(measure, GetStockObject(DEFAULT_GUI_FONT));
    RECT captionSize{};
    DrawText(measure, box.info.caption.c_str(), -1, &captionSize, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // Caption width plus two caption-height squares and a margin, capped at the screen width less
    // both frames: 200 px with an 18 px caption bar gives 247.
    const int captionWidth = std::min<int>(rects::Width(captionSize) + 2 * GetSystemMetrics(SM_CYCAPTION) + kMargin,
                                           GetSystemMetrics(SM_CXSCREEN) - 2 * GetSystemMetrics(SM_CXDLGFRAME));
    SelectObject(measure, oldFont);
    DeleteDC(measure);
    DeleteObject(font);

    int textLeft = kMargin + (box.icon ? kIconSize + kMargin : 0);
    int textHeight = textSize.bottom - textSize.top;
    int textTop = kMargin;
    // Text shorter than the icon is centred beside it: 13 px of text gives a top of 11 + (32 - 13)
    // / 2 = 20.
    if (box.icon && textHeight < kIconSize)
    {
        textTop += (kIconSize - textHeight) / 2;
    }
    box.textRect = {textLeft, textTop, textLeft + (textSize.right - textSize.left), textTop + textHeight};
    int contentBottom = std::max<int>(box.textRect.bottom, box.icon ? kMargin + kIconSize : 0);
    // Three buttons take 3 * 75 + 2 * 6 = 237 pixels.
    int buttonsWidth = static_cast<int>(buttons.size()) * kButtonWidth +
                       static_cast<int>(buttons.size() - 1) * kButtonGap;
    // The widest of text, button row and caption sets the box's width.
    int clientWidth = std::max({box.textRect.right + kMargin, buttonsWidth + 2 * kMargin, captionWidth});
    int buttonTop = contentBottom + kMargin;
    int clientHeight = buttonTop + kButtonHeight + kMargin;

    // The template is in dialog units; the pixel layout above is converted back so the dialog
    // manager's conversion lands on it.
    auto toDluX = [](int px) { return static_cast<short>((px * 4 + 5) / 6); };
    // Inverse of the pixel scaling, rounded: 75 px becomes (300 + 5) / 6 = 50 units across, and 23
    // px becomes (184 + 12) / 13 = 15 units down.
    auto toDluY = [](int px) { return static_cast<short>((px * 8 + 12) / 13); };
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_NOIDLEMSG;
    // Both the topmost and the system-modal flag make the box topmost.
    t.exStyle = (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0;
    t.cx = toDluX(clientWidth);
    t.cy = toDluY(clientHeight);
    t.caption = box.info.caption;
    // Buttons are centred on the width the dialog will really get once t.cx is converted back, so
    // rounding does not shift them.
    int x = (DialogUnitsToPixelsX(t.cx) - buttonsWidth) / 2;
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        DialogItemTemplate item;
        item.className = kButtonClass;
        item.text = buttons[i].text;
        item.id = buttons[i].id;
        // The first button starts the tab group; only the default one carries kDefPushButton.
        item.style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == defaultIndex ? kDefPushButton : 0);
        item.x = toDluX(x);
        item.y = toDluY(buttonTop);
        item.cx = toDluX(kButtonWidth);
        item.cy = toDluY(kButtonHeight);
        t.items.push_back(item);
        x += kButtonWidth + kButtonGap;
    }
    // &box reaches BoxProc as WM_INITDIALOG's lParam.
    INT_PTR result = DialogBoxIndirectParam(nullptr, &t, owner, &BoxProc, reinterpret_cast<LPARAM>(&box));
    {
        // The box's record lives on this stack: make sure nothing can reach it any more.
        auto& reg = Reg();
        std::lock_guard lock(reg.mutex);
        for (auto it = reg.open.begin(); it != reg.open.end();)
        {
            // Erases every entry that still points at this box, whatever its key.
            it = it->second == &box ? reg.open.erase(it) : std::next(it);
        }
    }
    if (box.window && IsWindow(box.window))
    {
        // A window still alive keeps no pointer into this stack frame.
        SetWindowLongPtr(box.window, DWLP_USER, 0);
    }
    // -1 from the dialog comes back as 0.
    return result == -1 ? 0 : static_cast<int>(result);
}

BOOL MessageBeep(UINT)
{
    // Makes no sound; it only counts calls for MessageBeepCount.
    ++g_beeps;
    return TRUE;
}

unsigned MessageBeepCount() { return g_beeps.load(); }

bool GetMessageBoxInfo(HWND box, MessageBoxInfo* info)
{
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    auto it = reg.open.find(reinterpret_cast<std::uintptr_t>(box));
    if (it == reg.open.end())
    {
        return false;
    }
    // info may be null to ask only whether the handle is an open box; the copy is made under the
    // registry lock.
    if (info)
    {
        *info = it->second->info;
    }
    return true;
}

} // namespace win
