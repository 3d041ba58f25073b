/*
 * Builds dialog windows and their controls from a DialogTemplate and gives them the dialog
 * keyboard interface, default-button handling and focus memory. Each dialog's state lives in a
 * process-wide registry keyed by its window handle, which creation fills and the deferred
 * WM_NCDESTROY cleanup empties. DefDlgProc calls the application's procedure stored in
 * DWLP_DLGPROC first and falls back to DefDlgDefault for fonts, default ids, focus, closing and
 * background. RunModal disables the owner, creates the dialog, and runs a modal loop filtered by
 * IsDialogMessage until EndDialog sets the state's ended flag; it then re-enables the owner and
 * destroys the window. IsDialogMessage turns Tab, arrows, Enter, Escape and mnemonics into focus
 * moves and WM_COMMAND, with tab order taken from CollectControls.
 */
#include "platform/ui/Dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/base/LastError.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{
namespace
{

// Button and edit messages the dialog manager sends; the controls define them for their users.
constexpr UINT kButtonGetCheck = 0x00F0;
constexpr UINT kButtonSetCheck = 0x00F1;
constexpr UINT kButtonSetStyle = 0x00F4;
constexpr UINT kButtonClick = 0x00F5;
// Compared with the result of kButtonGetCheck; kButtonClicked is the notification code placed in
// the high word of a WM_COMMAND wParam.
constexpr LRESULT kButtonChecked = 1;
constexpr WORD kButtonClicked = 0;
constexpr DWORD kPushButton = 0x0000;
constexpr DWORD kDefPushButton = 0x0001;
// The low four style bits give the button type; only the push and default-push types are ever
// switched here.
constexpr DWORD kButtonTypeMask = 0x000F;
constexpr UINT kEditSetSel = 0x00B1;

// Shared by creation, DefDlgDefault, EndDialog and the modal loop; held through shared_ptr so the
// loop's done callback and the deferred cleanup keep it alive after its registry entry is gone.
struct DialogState
{
    HINSTANCE module = nullptr;
    // A copy owned by the state; GetDialogTemplate hands out a pointer into it, not the caller's
    // template.
    std::optional<DialogTemplate> dialogTemplate;
    HFONT font = nullptr;
    // Set when CreateFromTemplate made the font, so the destruction cleanup deletes the font.
    bool ownsFont = false;
    bool modal = false;
    // Set by EndDialog together with result; the modal loop stops on it, and a dialog ended inside
    // WM_INITDIALOG is never shown.
    bool ended = false;
    INT_PTR result = 0;
    // Recorded when the dialog is deactivated; RestoreFocus uses it only while it is still an
    // enabled child.
    HWND savedFocus = nullptr;
    // 0 means no id was set, and DM_GETDEFID then searches the controls for a default push button.
    WORD defId = 0;
    // The push button drawn as the default: the focused push button, else the default one.
    HWND defaultLook = nullptr;
    // The focused push button while it only borrows that look: it is not the dialog's default.
    HWND lentLook = nullptr;
};

// Every dialog of the process, keyed by handle value; the mutex guards the map, since StateOf may
// be called from any thread.
struct Dialogs
{
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<DialogState>> states;
};

Dialogs& Reg()
{
    // Allocated once and never deleted, so the registry stays usable during static destruction.
    static auto* dialogs = new Dialogs;
    return *dialogs;
}

std::uintptr_t Key(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

// Returns a copy of the shared_ptr, so the state stays alive for the caller even if the entry is
// erased meanwhile; null for a window this file did not create.
std::shared_ptr<DialogState> StateOf(HWND hwnd)
{
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    auto it = reg.states.find(Key(hwnd));
    return it == reg.states.end() ? nullptr : it->second;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE)); }

// With a message, its wParam and the MSG itself go along so a control can answer per key; without
// one, both are 0.
LRESULT DlgCode(HWND control, const MSG* msg = nullptr)
{
    return SendMessage(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// The controls of a dialog in tab order: its children in Z order, with the controls of nested
// control parents (child dialogs, WS_EX_CONTROLPARENT) in place of the parent itself. Styles
// are read directly, so a dialog not shown yet (WM_INITDIALOG) still has tab stops.
void CollectControls(HWND parent, std::vector<HWND>& out)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    {
        DWORD style = StyleOf(child);
        // A hidden or disabled control parent is kept as a single entry instead of being expanded,
        // so its controls are skipped, and it fails Usable itself.
        if ((ExStyleOf(child) & WS_EX_CONTROLPARENT) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
        {
            CollectControls(child, out);
            continue;
        }
        out.push_back(child);
    }
}

// Reads only the control's own style bits; a hidden or disabled parent does not make it unusable.
bool Usable(HWND control)
{
    DWORD style = StyleOf(control);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// With a null dialog the walk goes up to the top-level window and returns null when no window in
// the chain has dialog state.
HWND DialogOfControl(HWND dialog, HWND control)
{
    // The innermost dialog holding the control: defaults and results belong to it.
    for (HWND w = GetParent(control); w != nullptr && w != dialog; w = GetParent(w))
    {
        if (StateOf(w))
        {
            return w;
        }
    }
    return dialog;
}

bool IsPushButton(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// Only push buttons whose type differs from the wanted look are restyled, so a button that already
// looks right gets no message and no redraw.
void SetButtonLook(HWND button, bool asDefault)
{
    if (!IsWindow(button) || !IsPushButton(DlgCode(button)))
    {
        return;
    }
    DWORD style = StyleOf(button);
    DWORD type = style & kButtonTypeMask;
    if ((asDefault && type == kPushButton) || (!asDefault && type == kDefPushButton))
    {
        SendMessage(button, kButtonSetStyle, (style & ~kButtonTypeMask) | (asDefault ? kDefPushButton : kPushButton),
                    TRUE);
    }
}

// Asks through DM_GETDEFID so a dialog procedure handling that message decides; null when there is
// no default or no child with that id.
HWND DefaultButton(HWND dialog)
{
    LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(static_cast<DWORD_PTR>(def)) != DC_HASDEFID)
    {
        return nullptr;
    }
    return GetDlgItem(dialog, LOWORD(static_cast<DWORD_PTR>(def)));
}

// Moves the default look with the focus: a focused push button looks default; otherwise the
// dialog's default button does.
void UpdateDefaultLook(HWND dialog, HWND focus)
{
    auto state = StateOf(dialog);
    if (!state)
    {
        return;
    }
    // Example: OK is the default and the focus moves to Cancel: look is Cancel, lentLook becomes
    // Cancel so DM_GETDEFID skips it, OK loses the look and Cancel gains it.
    const HWND own = DefaultButton(dialog);
    HWND look = (focus && IsPushButton(DlgCode(focus))) ? focus : own;
    state->lentLook = look != own ? look : nullptr;
    if (look == state->defaultLook)
    {
        return;
    }
    // The old look is cleared before the new one is set; SetButtonLook ignores a null or destroyed
    // window.
    SetButtonLook(state->defaultLook, false);
    SetButtonLook(look, true);
    state->defaultLook = look;
}

void DlgSetFocus(HWND dialog, HWND control)
{
    if (control == nullptr)
    {
        return;
    }
    // Edit-like controls get their whole text selected (0 to -1) before they take the focus.
    if (DlgCode(control) & DLGC_HASSETSEL)
    {
        SendMessage(control, kEditSetSel, 0, -1);
    }
    SetFocus(control);
    // The look is updated in the innermost dialog holding the control, which may be a nested child
    // dialog.
    UpdateDefaultLook(DialogOfControl(dialog, control), control);
}

// With a null control the forward search starts before the first control, so this is the first
// usable tab stop in Z order.
HWND FirstTabItem(HWND dialog) { return GetNextDlgTabItem(dialog, nullptr, FALSE); }

// The first and one past the last index of the group (WS_GROUP to WS_GROUP) holding controls[index].
std::pair<std::size_t, std::size_t> GroupBounds(const std::vector<HWND>& controls, std::size_t index)
{
    // Example: group flags [G, -, -, G, -] and index 2 give {0, 3}; index 3 gives {3, 5}, since a
    // WS_GROUP control starts its own group.
    std::size_t first = index;
    while (first > 0 && !(StyleOf(controls[first]) & WS_GROUP))
    {
        --first;
    }
    std::size_t end = index + 1;
    while (end < controls.size() && !(StyleOf(controls[end]) & WS_GROUP))
    {
        ++end;
    }
    return {first, end};
}

// A group of radio buttons is entered at its checked button: the group's one tab stop sits on
// its first button, whichever of them is checked.
HWND CheckedRadioOfGroup(HWND dialog, HWND control)
{
    // A control that is not a radio button, or is already checked, is returned as it is.
    if (control == nullptr || !(DlgCode(control) & DLGC_RADIOBUTTON) ||
        SendMessage(control, kButtonGetCheck, 0, 0) == kButtonChecked)
    {
        return control;
    }
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    auto it = std::find(controls.begin(), controls.end(), control);
    if (it == controls.end())
    {
        return control;
    }
    // When no usable checked radio button exists in the group, the control itself is entered.
    auto [first, end] = GroupBounds(controls, static_cast<std::size_t>(it - controls.begin()));
    for (std::size_t i = first; i < end; ++i)
    {
        HWND candidate = controls[i];
        if (Usable(candidate) && (DlgCode(candidate) & DLGC_RADIOBUTTON) &&
            SendMessage(candidate, kButtonGetCheck, 0, 0) == kButtonChecked)
        {
            return candidate;
        }
    }
    return control;
}

// Where Tab or Shift+Tab from the control goes.
HWND NextTabStop(HWND dialog, HWND control, bool previous)
{
    HWND next = GetNextDlgTabItem(dialog, control, previous ? TRUE : FALSE);
    HWND entered = CheckedRadioOfGroup(dialog, next);
    // Example: radio A holds the group's tab stop and B is checked; Shift+Tab from B finds A,
    // which maps back to B, so the search goes on from A.
    if (entered == control && next != control)
    {
        // Shift+Tab from a checked button met its own group's tab stop: go on past the group.
        entered = CheckedRadioOfGroup(dialog, GetNextDlgTabItem(dialog, next, previous ? TRUE : FALSE));
    }
    return entered;
}

void RestoreFocus(HWND dialog, const std::shared_ptr<DialogState>& state)
{
    HWND focus = state->savedFocus;
    // A saved focus that was destroyed, moved out of the dialog or disabled falls back to the
    // first tab stop; with none, the focus stays where it is.
    if (!(focus && IsChild(dialog, focus) && IsWindowEnabled(focus)))
    {
        focus = FirstTabItem(dialog);
    }
    if (focus)
    {
        DlgSetFocus(dialog, focus);
    }
}

// Messages whose dialog-procedure result is the message result itself.
bool ReturnsProcResult(UINT message)
{
    return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
           message == WM_COMPAREITEM || message == WM_VKEYTOITEM || message == WM_CHARTOITEM ||
           message == WM_QUERYDRAGICON;
}

void SendCommand(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    // A disabled button beeps instead of sending; a missing control still sends the command with a
    // null lParam, as Enter sends IDOK with no OK button.
    if (button && !IsWindowEnabled(button))
    {
        MessageBeep(0);
        return;
    }
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), kButtonClicked), reinterpret_cast<LPARAM>(button));
}

LRESULT DefDlgDefault(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto state = StateOf(dialog);
    switch (message)
    {
    case WM_INITDIALOG:
        // TRUE asks CreateFromTemplate to focus the first tab stop.
        return TRUE;
    case WM_SETFONT:
        if (state)
        {
            // Only the handle is stored; CreateFromTemplate sets the font again after sending, in
            // case the dialog procedure handled this message itself.
            state->font = reinterpret_cast<HFONT>(wParam);
        }
        return 0;
    case WM_GETFONT:
        return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    case WM_CLOSE:
    {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel))
        {
            MessageBeep(0);
            return 0;
        }
        // Posted, not sent, so the Cancel command arrives after the current message has returned.
        PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, kButtonClicked), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case DM_GETDEFID:
        // An id set by DM_SETDEFID or found at creation wins; otherwise the first control in tab
        // order styled and reporting as default push button, other than one merely lent the look.
        if (state && state->defId != 0)
        {
            return MAKELONG(state->defId, DC_HASDEFID);
        }
        {
            std::vector<HWND> controls;
            CollectControls(dialog, controls);
            for (HWND control : controls)
            {
                if (control != (state ? state->lentLook : nullptr) &&
                    (StyleOf(control) & kButtonTypeMask) == kDefPushButton && (DlgCode(control) & DLGC_DEFPUSHBUTTON))
                {
                    return MAKELONG(static_cast<WORD>(GetDlgCtrlID(control)), DC_HASDEFID);
                }
            }
        }
        // 0 has no DC_HASDEFID high word, which callers read as no default.
        return 0;
    case DM_SETDEFID:
        if (state)
        {
            // Sending 0 clears the id, so later queries search the controls again.
            state->defId = static_cast<WORD>(wParam);
            UpdateDefaultLook(dialog, GetFocus());
        }
        return TRUE;
    case DM_REPOSITION:
        // The dialog is not moved; the message is answered with 0.
        return 0;
    case WM_ACTIVATE:
        if (state)
        {
            // Leaving the dialog saves the focus only when it lies inside it; activating restores
            // it.
            if (LOWORD(static_cast<DWORD_PTR>(wParam)) == WA_INACTIVE)
            {
                HWND focus = GetFocus();
                if (focus && IsChild(dialog, focus))
                {
                    state->savedFocus = focus;
                }
            }
            else
            {
                RestoreFocus(dialog, state);
            }
        }
        return 0;
    case WM_SETFOCUS:
        if (state)
        {
            RestoreFocus(dialog, state);
        }
        return 0;
    case WM_NEXTDLGCTL:
    {
        HWND next = nullptr;
        if (LOWORD(static_cast<DWORD_PTR>(lParam)))
        {
            next = reinterpret_cast<HWND>(wParam);
        }
        else
        {
            next = NextTabStop(dialog, GetFocus(), wParam != 0);
        }
        DlgSetFocus(dialog, next);
        return 0;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    case WM_ERASEBKGND:
    {
        // wParam is the DC; with none nothing is painted and 0 is returned.
        if (wParam == 0)
        {
            return 0;
        }
        // The brush comes from WM_CTLCOLORDLG so a dialog procedure can supply its own; null falls
        // back to the face color.
        auto brush = reinterpret_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
        if (brush == nullptr)
        {
            brush = GetSysColorBrush(COLOR_3DFACE);
        }
        RECT client;
        GetClientRect(dialog, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_NCDESTROY:
        if (state)
        {
            // The state may still be read by a loop or handler further up the stack.
            DeferUntilDispatchReturns([dialog, state] {
                {
                    auto& reg = Reg();
                    std::lock_guard lock(reg.mutex);
                    auto it = reg.states.find(Key(dialog));
                    // Erased only if the entry is still this state, so a newer dialog that reuses
                    // the handle value keeps its own entry.
                    if (it != reg.states.end() && it->second == state)
                    {
                        reg.states.erase(it);
                    }
                }
                // The font is deleted only after the entry is gone, so no StateOf caller finds a
                // deleted font.
                if (state->ownsFont && state->font)
                {
                    DeleteObject(state->font);
                    state->font = nullptr;
                }
            });
        }
        return DefWindowProc(dialog, message, wParam, lParam);
    default:
        return DefWindowProc(dialog, message, wParam, lParam);
    }
}

void RegisterDialogClass()
{
    // The static initializer runs once per process; every WC_DIALOG window then uses DefDlgProc,
    // with DLGWINDOWEXTRA bytes for the DWLP_ slots.
    static const bool registered = [] {
        WNDCLASS wc;
        wc.style = CS_DBLCLKS | CS_SAVEBITS;
        wc.lpfnWndProc = &DefDlgProc;
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = WC_DIALOG;
        RegisterClass(&wc);
        return true;
    }();
    (void)registered;
}

// Mnemonic of a control text: the character after a single '&'.
char MnemonicOf(const std::string& text)
{
    // "&&" is a literal ampersand and is skipped; examples: "Save &As" gives 'a', "A&&B" gives 0,
    // and a trailing '&' gives 0.
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] == '&')
        {
            if (text[i + 1] == '&')
            {
                ++i;
                continue;
            }
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

std::string TextOf(HWND hwnd)
{
    int n = GetWindowTextLength(hwnd);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    GetWindowText(hwnd, text.data(), n + 1);
    // Trims the buffer to the characters actually copied, which can be fewer than the reported
    // length.
    text.resize(std::strlen(text.c_str()));
    return text;
}

bool HandleMnemonic(HWND dialog, char ch)
{
    char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (wanted == 0)
    {
        return false;
    }
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    // The first usable control in tab order whose mnemonic matches wins; a later control with the
    // same mnemonic is never reached.
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
        HWND control = controls[i];
        if (!Usable(control) || MnemonicOf(TextOf(control)) != wanted)
        {
            continue;
        }
        LRESULT code = DlgCode(control);
        if (code & DLGC_STATIC)
        {
            // A label's mnemonic moves to the control it labels.
            for (std::size_t j = i + 1; j < controls.size(); ++j)
            {
                if (Usable(controls[j]) && !(DlgCode(controls[j]) & DLGC_STATIC))
                {
                    DlgSetFocus(dialog, controls[j]);
                    break;
                }
            }
            // Returns true even when no focusable control follows the label, so the key is
            // consumed.
            return true;
        }
        if (code & DLGC_BUTTON || IsPushButton(code) || (code & DLGC_RADIOBUTTON))
        {
            DlgSetFocus(dialog, control);
            // Buttons of every kind are focused and clicked; other controls are only focused.
            SendMessage(control, kButtonClick, 0, 0);
            return true;
        }
        DlgSetFocus(dialog, control);
        return true;
    }
    return false;
}

RECT ToPixels(short x, short y, short cx, short cy)
{
    // The braced values are overwritten; each edge is converted on its own, so x=10, cx=50 gives
    // left 15 and right MulDiv(60,6,4)=90.
    RECT r{x, y, x + cx, y + cy};
    r.left = DialogUnitsToPixelsX(x);
    r.top = DialogUnitsToPixelsY(y);
    r.right = DialogUnitsToPixelsX(x + cx);
    r.bottom = DialogUnitsToPixelsY(y + cy);
    return r;
}

HWND CreateFromTemplate(HINSTANCE module, const DialogTemplate& source, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal)
{
    RegisterDialogClass();
    // The state is registered only after CreateWindowEx returns, so messages sent while the window
    // is being created find no state.
    auto state = std::make_shared<DialogState>();
    state->module = module;
    state->dialogTemplate = source;
    state->modal = modal;
    const DialogTemplate& t = *state->dialogTemplate;

    DWORD style = t.style;
    DWORD exStyle = t.exStyle;
    if (style & DS_MODALFRAME)
    {
        exStyle |= WS_EX_DLGMODALFRAME;
    }
    // A control dialog loses its caption and system menu and becomes a control parent, so
    // CollectControls expands its controls into the enclosing dialog's tab order.
    if (style & DS_CONTROL)
    {
        style &= ~(WS_CAPTION | WS_SYSMENU);
        exStyle |= WS_EX_CONTROLPARENT;
    }
    bool child = (style & WS_CHILD) != 0;
    // A top-level dialog is owned by the root window of the owner given.
    if (!child && owner)
    {
        owner = GetAncestor(owner, GA_ROOT);
    }
    HMENU menu = nullptr;
    // Only a top-level dialog gets a menu, loaded by numeric id; for a child the menu slot of
    // CreateWindowEx carries the child id instead.
    if (t.menu != 0 && !child)
    {
        menu = LoadMenu(module, MAKEINTRESOURCE(static_cast<WORD>(t.menu)));
    }

    // The template gives the client area; the frame goes around it.
    RECT rect = ToPixels(t.x, t.y, t.cx, t.cy);
    // Grows the client rectangle to the window rectangle; width and height then include the frame,
    // caption and menu bar.
    AdjustWindowRectEx(&rect, style, menu != nullptr, exStyle);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    POINT origin{rect.left, rect.top};
    if (style & DS_CENTER)
    {
        RECT area{};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
        if (child && owner)
        {
            GetClientRect(owner, &area);
        }
        // Example: a 1920-pixel-wide work area and a 400-pixel window give x = 760; a child dialog
        // is centered in its owner's client area instead.
        origin.x = area.left + (area.right - area.left - width) / 2;
        origin.y = area.top + (area.bottom - area.top - height) / 2;
    }
    else if (!child && owner)
    {
        // Template coordinates of an owned top-level dialog are relative to the owner's client
        // origin.
        ClientToScreen(owner, &origin);
    }
    if (!child)
    {
        // A top-level dialog stays inside the work area when it fits.
        RECT area{};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
        // Example: work area right edge 1920, width 400, x 1800 gives 1520; a window wider than
        // the area gets the area's left edge, since max is applied last.
        origin.x = std::max<LONG>(area.left, std::min<LONG>(origin.x, area.right - width));
        origin.y = std::max<LONG>(area.top, std::min<LONG>(origin.y, area.bottom - height));
    }

    const char* className = t.className.empty() ? WC_DIALOG : t.className.c_str();
    bool visible = (style & WS_VISIBLE) != 0;
    // Created hidden whatever the template says; it is shown only after WM_INITDIALOG.
    HWND dialog = CreateWindowEx(exStyle, className, t.caption.c_str(), style & ~WS_VISIBLE, origin.x, origin.y, width,
                                 height, owner, child ? nullptr : menu, module, nullptr);
    if (dialog == nullptr)
    {
        // The menu is destroyed here only because creation failed; otherwise the window owns it.
        if (menu)
        {
            DestroyMenu(menu);
        }
        return nullptr;
    }
    {
        auto& reg = Reg();
        std::lock_guard lock(reg.mutex);
        // Registered before WM_SETFONT and WM_INITDIALOG are sent, so DefDlgDefault can store into
        // the state.
        reg.states[Key(dialog)] = state;
    }
    SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));

    // 8 points at 96 pixels per inch.
    int fontHeight = -MulDiv(t.pointSize ? t.pointSize : 8, 96, 72);
    HFONT font = CreateFont(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                            t.fontFace.empty() ? "MS Sans Serif" : t.fontFace.c_str());
    state->ownsFont = true;
    SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    state->font = font;

    for (const DialogItemTemplate& item : t.items)
    {
        RECT r = ToPixels(item.x, item.y, item.cx, item.cy);
        // Every control is forced to WS_CHILD and WS_EX_NOPARENTNOTIFY, with its template id
        // passed in the menu slot.
        HWND control = CreateWindowEx(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
                                      item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(static_cast<DWORD>(item.id))),
                                      module, nullptr);
        if (control == nullptr)
        {
            // With DS_NOFAILCREATE a control that fails is skipped; otherwise the whole dialog is
            // destroyed and null returned with ERROR_NOT_FOUND.
            if (t.style & DS_NOFAILCREATE)
            {
                continue;
            }
            DestroyWindow(dialog);
            SetLastError(ERROR_NOT_FOUND);
            return nullptr;
        }
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    // The default button is the dialog's from now on, whichever button looks default later.
    if (LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0); HIWORD(static_cast<DWORD_PTR>(def)) == DC_HASDEFID)
    {
        state->defId = LOWORD(static_cast<DWORD_PTR>(def));
    }
    // With no focus yet, the dialog's default button takes the default look.
    UpdateDefaultLook(dialog, nullptr);
    HWND first = FirstTabItem(dialog);
    // wParam is the first tab stop; a nonzero result means the dialog manager should set the focus
    // itself.
    LRESULT focusFirst = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The dialog procedure may destroy the dialog inside WM_INITDIALOG.
    if (!IsWindow(dialog))
    {
        return nullptr;
    }
    if (focusFirst)
    {
        // Looked up again, since WM_INITDIALOG may have added, hidden or disabled controls.
        first = FirstTabItem(dialog);
        if (first)
        {
            state->savedFocus = first;
            DlgSetFocus(dialog, first);
        }
    }
    // A dialog ended inside WM_INITDIALOG stays hidden.
    if (visible && !state->ended)
    {
        ShowWindow(dialog, child ? SW_SHOW : SW_SHOWNORMAL);
    }
    return dialog;
}

INT_PTR RunModal(HINSTANCE module, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param)
{
    if (owner)
    {
        owner = GetAncestor(owner, GA_ROOT);
    }
    DialogTemplate modalTemplate = t;
    // A modal dialog is a top-level window shown after WM_INITDIALOG, whatever the template says.
    modalTemplate.style &= ~(WS_CHILD | WS_VISIBLE);
    modalTemplate.style |= WS_POPUP;
    // The owner is disabled before the dialog exists, so nothing reaches it from WM_INITDIALOG on.
    bool disabledOwner = owner && IsWindowEnabled(owner) && !EnableWindow(owner, FALSE);
    HWND dialog = CreateFromTemplate(module, modalTemplate, owner, proc, param, true);
    auto state = dialog ? StateOf(dialog) : nullptr;
    if (!dialog || !state)
    {
        if (disabledOwner && IsWindow(owner))
        {
            EnableWindow(owner, TRUE);
        }
        // -1 reports that the dialog could not be created, which differs from any result EndDialog
        // was given by convention only.
        return -1;
    }
    if (!state->ended)
    {
        ShowWindow(dialog, SW_SHOWNORMAL);
        UpdateWindow(dialog);
        ModalLoopOptions options;
        options.window = dialog;
        options.owner = owner;
        // The lambda's copy of the state keeps the flag readable even if the window is destroyed
        // during the loop.
        options.done = [state] { return state->ended; };
        options.preTranslate = [dialog](MSG& msg) { return IsDialogMessage(dialog, &msg) != FALSE; };
        options.sendEnterIdle = !(t.style & DS_NOIDLEMSG);
        RunModalLoop(options);
    }
    // A loop left without EndDialog, as when the dialog is destroyed directly, returns IDCANCEL.
    INT_PTR result = state->ended ? state->result : IDCANCEL;
    // The owner is enabled before the dialog is hidden, so activation can move to it.
    if (disabledOwner && IsWindow(owner))
    {
        EnableWindow(owner, TRUE);
    }
    if (IsWindow(dialog))
    {
        bool wasActive = GetActiveWindow() == dialog;
        ShowWindow(dialog, SW_HIDE);
        if (wasActive && IsWindow(owner))
        {
            SetActiveWindow(owner);
        }
        DestroyWindow(dialog);
    }
    else if (IsWindow(owner))
    {
        SetActiveWindow(owner);
    }
    return result;
}

// A child dialog that is a control of a dialog (DS_CONTROL) has no keyboard interface of its
// own: the outermost such dialog's takes its controls in with the rest, so Tab leaves it for the
// dialog's other controls. Commands still go to the dialog holding the focus.
HWND KeyboardDialog(HWND dialog)
{
    // Example: dialog D with child dialog C styled WS_CHILD and DS_CONTROL; from C this returns D,
    // and the walk stops at a parent without dialog state.
    while ((StyleOf(dialog) & (WS_CHILD | DS_CONTROL)) == (WS_CHILD | DS_CONTROL))
    {
        HWND parent = GetParent(dialog);
        if (parent == nullptr || !StateOf(parent))
        {
            break;
        }
        dialog = parent;
    }
    return dialog;
}

} // namespace

// Fixed base units of 6 by 13 pixels stand in for a measured font; 100 dialog units give 150
// pixels across and MulDiv(100, 13, 8) = 163 down.
int DialogUnitsToPixelsX(int dlu) { return MulDiv(dlu, 6, 4); }
int DialogUnitsToPixelsY(int dlu) { return MulDiv(dlu, 13, 8); }

// The same base units packed as low word 6, high word 13.
LONG GetDialogBaseUnits() { return MAKELONG(6, 13); }

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    // Fails for a window without dialog state or a null rectangle; otherwise each edge is
    // converted separately.
    if (rect == nullptr || !StateOf(dialog))
    {
        return FALSE;
    }
    rect->left = DialogUnitsToPixelsX(rect->left);
    rect->right = DialogUnitsToPixelsX(rect->right);
    rect->top = DialogUnitsToPixelsY(rect->top);
    rect->bottom = DialogUnitsToPixelsY(rect->bottom);
    return TRUE;
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC));
    if (proc != nullptr)
    {
        // Reset before each call, so a procedure that returns TRUE without setting a result yields
        // 0.
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(dialog, message, wParam, lParam);
        if (ReturnsProcResult(message))
        {
            return handled;
        }
        if (handled)
        {
            // A dialog destroyed by its own handler yields 0 instead of reading a dead window.
            return IsWindow(dialog) ? GetWindowLongPtr(dialog, DWLP_MSGRESULT) : 0;
        }
        // An unhandled message for a destroyed dialog stops here, except the destruction messages,
        // which still need the default handling of WM_NCDESTROY.
        if (!IsWindow(dialog) && message != WM_NCDESTROY && message != WM_DESTROY)
        {
            return 0;
        }
    }
    return DefDlgDefault(dialog, message, wParam, lParam);
}

HWND CreateDialogIndirectParam(HINSTANCE module, const DialogTemplate* dialogTemplate, HWND parent, DLGPROC proc,
                               LPARAM param)
{
    // A null template fails with ERROR_INVALID_PARAMETER and creates nothing.
    if (dialogTemplate == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateFromTemplate(module, *dialogTemplate, parent, proc, param, false);
}

HWND CreateDialogParam(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param)
{
    const DialogTemplate* t = FindDialogTemplate(module, templateName);
    if (t == nullptr)
    {
        SetLastError(ERROR_NOT_FOUND);
        return nullptr;
    }
    // The registry's entry stays put, but a copy keeps the dialog independent of later changes.
    DialogTemplate copy = *t;
    return CreateFromTemplate(module, copy, parent, proc, param, false);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE module, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM param)
{
    if (dialogTemplate == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return RunModal(module, *dialogTemplate, owner, proc, param);
}

INT_PTR DialogBoxParam(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    const DialogTemplate* t = FindDialogTemplate(module, templateName);
    if (t == nullptr)
    {
        SetLastError(ERROR_NOT_FOUND);
        return -1;
    }
    // A copy, as in CreateDialogParam; RunModal copies it again before changing the style.
    DialogTemplate copy = *t;
    return RunModal(module, copy, owner, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto state = StateOf(dialog);
    if (!state || !IsWindow(dialog))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only marks the dialog; a modal dialog is destroyed by RunModal after its loop ends, and a
    // modeless one is only hidden here.
    state->ended = true;
    state->result = result;
    if (state->modal)
    {
        // The owner comes back before the dialog goes, so activation can return to it.
        HWND owner = GetWindowOwner(dialog);
        // The owner is re-enabled here for activation; RunModal enables it again afterwards only
        // when it disabled it.
        if (owner && !IsWindowEnabled(owner))
        {
            EnableWindow(owner, TRUE);
        }
        bool wasActive = GetActiveWindow() == dialog;
        ShowWindow(dialog, SW_HIDE);
        if (wasActive && owner)
        {
            SetActiveWindow(owner);
        }
        // Wakes the loop when EndDialog came from outside a message of this thread.
        PostMessage(dialog, WM_NULL, 0, 0);
    }
    else
    {
        ShowWindow(dialog, SW_HIDE);
    }
    return TRUE;
}

void DialogButtonLostFocus(HWND button, HWND newFocus)
{
    HWND dialog = DialogOfControl(nullptr, button);
    // Focus gone to another window altogether leaves the look for when it comes back.
    if (dialog == nullptr || newFocus == nullptr || GetAncestor(newFocus, GA_ROOT) != GetAncestor(button, GA_ROOT))
    {
        return;
    }
    // Focus moving to a control of another dialog in the same window gives the look back to this
    // dialog's default button.
    UpdateDefaultLook(dialog, DialogOfControl(nullptr, newFocus) == dialog ? newFocus : nullptr);
}

BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (msg == nullptr || dialog == nullptr || !IsWindow(dialog))
    {
        return FALSE;
    }
    // Only messages for the dialog or one of its descendants are taken; others are left to the
    // caller's loop.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
    {
        return FALSE;
    }
    // Navigation runs over the outermost control dialog, while commands go to focusDialog, the
    // innermost dialog holding the target.
    dialog = KeyboardDialog(dialog);
    HWND target = msg->hwnd;
    // Dispatching here also returns TRUE, so the caller's loop never dispatches the same message
    // again.
    auto dispatch = [msg] {
        TranslateMessage(msg);
        DispatchMessage(msg);
        return TRUE;
    };
    switch (msg->message)
    {
    case WM_KEYDOWN:
    {
        LRESULT code = DlgCode(target, msg);
        // A control asking for all keys receives every key unfiltered, including Tab, Enter and
        // Escape.
        if (code & DLGC_WANTALLKEYS)
        {
            return dispatch();
        }
        HWND focusDialog = DialogOfControl(dialog, target);
        switch (msg->wParam)
        {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
            {
                return dispatch();
            }
            // A message aimed at the dialog itself means no control has the focus, so the search
            // starts from none; TRUE is returned even when no tab stop exists.
            if (HWND next = NextTabStop(dialog, target == dialog ? nullptr : target,
                                        (GetKeyState(VK_SHIFT) & 0x8000) != 0))
            {
                DlgSetFocus(dialog, next);
            }
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        {
            if (code & DLGC_WANTARROWS)
            {
                return dispatch();
            }
            bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            // Arrows move within the WS_GROUP group, wrapping around; reaching a radio button also
            // clicks it, so the selection follows the focus.
            HWND next = GetNextDlgGroupItem(dialog, target == dialog ? nullptr : target, previous ? TRUE : FALSE);
            if (next && next != target)
            {
                DlgSetFocus(dialog, next);
                if (DlgCode(next) & DLGC_RADIOBUTTON)
                {
                    SendMessage(next, kButtonClick, 0, 0);
                }
            }
            return TRUE;
        }
        case VK_RETURN:
        {
            int id = IDOK;
            // Enter on a focused push button sends that button's id; otherwise the focus dialog's
            // default id, or IDOK when it has none.
            if (target != dialog && IsPushButton(code))
            {
                id = GetDlgCtrlID(target);
            }
            else
            {
                LRESULT def = SendMessage(focusDialog, DM_GETDEFID, 0, 0);
                if (HIWORD(static_cast<DWORD_PTR>(def)) == DC_HASDEFID)
                {
                    id = LOWORD(static_cast<DWORD_PTR>(def));
                }
            }
            SendCommand(focusDialog, id);
            return TRUE;
        }
        case VK_ESCAPE:
            SendCommand(focusDialog, IDCANCEL);
            return TRUE;
        default:
            return dispatch();
        }
    }
    case WM_CHAR:
    {
        LRESULT code = DlgCode(target, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))
        {
            return dispatch();
        }
        // The character code is narrowed to char; the mnemonic comparison is case-insensitive.
        char ch = static_cast<char>(msg->wParam);
        if (ch == '\t' && (code & DLGC_WANTTAB))
        {
            return dispatch();
        }
        if (ch == '\t' || ch == '\r' || ch == 0x1B)
        {
            // Already acted on as keys.
            return TRUE;
        }
        // Plain characters act as mnemonics only when the control does not ask for characters, as
        // in a dialog of buttons.
        if (HandleMnemonic(dialog, ch))
        {
            return TRUE;
        }
        return dispatch();
    }
    case WM_SYSCHAR:
        // Alt+key reaches here as WM_SYSCHAR and tries a mnemonic before normal dispatch.
        if (HandleMnemonic(dialog, static_cast<char>(msg->wParam)))
        {
            return TRUE;
        }
        return dispatch();
    default:
        return dispatch();
    }
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    if (controls.empty())
    {
        return nullptr;
    }
    auto n = static_cast<std::ptrdiff_t>(controls.size());
    auto it = std::find(controls.begin(), controls.end(), control);
    // An unknown or null control starts before the first control going forward and after the last
    // going backward.
    std::ptrdiff_t start = it == controls.end() ? (previous ? 0 : n - 1) : it - controls.begin();
    for (std::ptrdiff_t step = 1; step <= n; ++step)
    {
        // Wraps both ways; example: n=3, start 2 forward visits 0, 1, then 2, so the control
        // itself is the last candidate and a lone tab stop returns itself.
        std::ptrdiff_t i = ((start + (previous ? -step : step)) % n + n) % n;
        HWND candidate = controls[static_cast<std::size_t>(i)];
        if ((StyleOf(candidate) & WS_TABSTOP) && Usable(candidate))
        {
            return candidate;
        }
    }
    // Null when no usable tab stop exists and the control was unknown; otherwise the control
    // itself.
    return it == controls.end() ? nullptr : control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    auto it = std::find(controls.begin(), controls.end(), control);
    if (it == controls.end())
    {
        // A control outside the dialog starts at the first tab stop.
        return GetNextDlgTabItem(dialog, nullptr, FALSE);
    }
    std::size_t index = static_cast<std::size_t>(it - controls.begin());
    auto [first, end] = GroupBounds(controls, index);
    auto n = static_cast<std::ptrdiff_t>(end - first);
    auto pos = static_cast<std::ptrdiff_t>(index - first);
    for (std::ptrdiff_t step = 1; step < n; ++step)
    {
        // Example: group spanning indices 3 to 5 with the control at 5; pos 2, step 1 forward
        // gives i = 0, index 3.
        std::ptrdiff_t i = ((pos + (previous ? -step : step)) % n + n) % n;
        HWND candidate = controls[first + static_cast<std::size_t>(i)];
        if (Usable(candidate))
        {
            return candidate;
        }
    }
    // No other usable control in the group leaves the focus on the control itself.
    return control;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowText(control, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int maxCount)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr)
    {
        // A missing control still empties the buffer so callers get a terminated string.
        if (buffer && maxCount > 0)
        {
            buffer[0] = '\0';
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowText(control, buffer, maxCount));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // Sixteen characters hold any 32-bit value in decimal with its sign and terminator.
    char text[16];
    if (isSigned)
    {
        // Signed output reinterprets the bits, so 0xFFFFFFFF is written as "-1".
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    }
    else
    {
        std::snprintf(text, sizeof text, "%u", value);
    }
    return SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
    {
        *translated = FALSE;
    }
    // Zero-filled and read up to 63 characters, so longer text is cut off before parsing.
    char text[64] = {};
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr)
    {
        return 0;
    }
    GetWindowText(control, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
    {
        ++p;
    }
    bool negative = false;
    // A sign is accepted only in signed mode; otherwise "-5" fails at the digit check.
    if (isSigned && (*p == '-' || *p == '+'))
    {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
    {
        return 0;
    }
    unsigned long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Parsing stops as soon as the value passes 32 bits, so an overlong run of digits cannot
        // overflow the 64-bit accumulator.
        if (value > 0xFFFFFFFFull)
        {
            return 0;
        }
    }
    while (*p == ' ' || *p == '\t')
    {
        ++p;
    }
    // Anything after the digits and trailing blanks fails the whole parse, returning 0 with
    // translated FALSE.
    if (*p != '\0')
    {
        return 0;
    }
    if (isSigned)
    {
        long long signedValue = negative ? -static_cast<long long>(value) : static_cast<long long>(value);
        // Example: "-2147483648" passes while "2147483648" fails in signed mode; "  -42 " returns
        // the bits of -42 with translated TRUE.
        if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        {
            return 0;
        }
        if (translated)
        {
            *translated = TRUE;
        }
        return static_cast<UINT>(static_cast<int>(signedValue));
    }
    if (translated)
    {
        *translated = TRUE;
    }
    return static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr)
    {
        return FALSE;
    }
    SendMessage(control, kButtonSetCheck, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessage(control, kButtonGetCheck, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    // Ids without a control are skipped; an empty range changes nothing, and the call reports
    // success in every case.
    for (int id = firstId; id <= lastId; ++id)
    {
        if (HWND control = GetDlgItem(dialog, id))
        {
            SendMessage(control, kButtonSetCheck, id == checkId ? 1 : 0, 0);
        }
    }
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, message, wParam, lParam) : 0;
}

const DialogTemplate* GetDialogTemplate(HWND dialog)
{
    auto state = StateOf(dialog);
    // Points into the dialog's own copy of the template, not at the template passed to creation.
    return state && state->dialogTemplate ? &*state->dialogTemplate : nullptr;
}

HINSTANCE GetDialogModule(HWND dialog)
{
    auto state = StateOf(dialog);
    return state ? state->module : nullptr;
}

bool IsModalDialog(HWND dialog)
{
    auto state = StateOf(dialog);
    return state && state->modal;
}

HFONT GetDialogFont(HWND dialog)
{
    auto state = StateOf(dialog);
    return state ? state->font : nullptr;
}

} // namespace win
