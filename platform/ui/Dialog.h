#pragma once

// The dialog manager: dialogs built from templates (modeless and modal), the dialog class
// "#32770" and DefDlgProc, dialog units, and the dialog keyboard interface.
//
// Dialog units: the base units are 6 x 13 pixels for the programs' dialog fonts ("MS Sans Serif"
// 8 and "MS Shell Dlg" 8), so x = MulDiv(dlu, 6, 4) and y = MulDiv(dlu, 13, 8). Layout never
// depends on font metrics.
//
// Controls are created by class name in template order, which is the tab order; each gets
// WM_SETFONT with the dialog's font. A control whose class is not registered fails the whole
// dialog (unless DS_NOFAILCREATE). WM_INITDIALOG follows; the first WS_TABSTOP control gets the
// focus unless the procedure returns FALSE.
//
// A modal dialog disables its owner and runs the modal loop (ModalLoop.h) until EndDialog; the
// owner is then enabled and activated again. A modal dialog whose owner is destroyed ends with
// IDCANCEL.

#include <string>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr const char* WC_DIALOG = "#32770";

// Dialog window data (GetWindowLongPtr).
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT));
constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC));
// cbWndExtra of a class used as a dialog's own class.
constexpr int DLGWINDOWEXTRA = 30;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DM_REPOSITION = WM_USER + 2;
constexpr WORD DC_HASDEFID = 0x534B;

// WM_GETDLGCODE results.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Modeless: null on failure.
HWND CreateDialogParam(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE module, const DialogTemplate* dialogTemplate, HWND parent, DLGPROC proc,
                               LPARAM param);
inline HWND CreateDialog(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc)
{
    return CreateDialogParam(module, templateName, parent, proc, 0);
}
// Modal: the EndDialog result, IDCANCEL when the owner went away, -1 when the dialog could not be
// made.
INT_PTR DialogBoxParam(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParam(HINSTANCE module, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM param);
inline INT_PTR DialogBox(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    return DialogBoxParam(module, templateName, owner, proc, 0);
}
BOOL EndDialog(HWND dialog, INT_PTR result);

// The dialog class's procedure; a dialog's own class calls it for what it does not handle.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog keyboard interface for msg when it is for dialog or one of its controls: Tab and
// Shift+Tab over WS_TABSTOP controls, arrows within a WS_GROUP group, Enter for the default
// button (DM_GETDEFID, else IDOK), Escape for IDCANCEL, mnemonics. Other messages are dispatched.
// TRUE when the message was for the dialog (processed either way).
BOOL IsDialogMessage(HWND dialog, MSG* msg);

// A push button lost the focus to newFocus, maybe by a click, which the dialog manager does not
// see: the default look goes back to its dialog's default button unless newFocus is a push
// button of the same dialog. Called by the button class.
void DialogButtonLostFocus(HWND button, HWND newFocus);

BOOL MapDialogRect(HWND dialog, RECT* rect);
// MAKELONG(6, 13).
LONG GetDialogBaseUnits();
int DialogUnitsToPixelsX(int dlu);
int DialogUnitsToPixelsY(int dlu);

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int maxCount);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
// BM_SETCHECK and BM_GETCHECK of the button (0 unchecked, 1 checked, 2 indeterminate).
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// What a dialog was made from, for tests and the framework: its template (null for a dialog of
// no template) and module. Null/false for a window that is not a dialog.
const DialogTemplate* GetDialogTemplate(HWND dialog);
HINSTANCE GetDialogModule(HWND dialog);
bool IsModalDialog(HWND dialog);
// The font the dialog gives its controls.
HFONT GetDialogFont(HWND dialog);

} // namespace win
