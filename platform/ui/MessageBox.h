#pragma once

// Message boxes: a modal loop that keeps dispatching the thread's messages (timers included) and
// returns the button chosen. Tests answer them through platform/testing.

#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace win
{

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A null caption is "Error", as the system has it. Lines of text break at "\n" and wrap at the
// box's width. Escape and the close box give IDCANCEL when there is a Cancel button, IDOK in an
// MB_OK box, and nothing otherwise; a box whose owner is destroyed returns IDCANCEL.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) { return MessageBox(owner, text, caption, type); }
BOOL MessageBeep(UINT type);
// Beeps so far in the process, for tests.
unsigned MessageBeepCount();

// What a message box window shows, for code that answers it (tests).
struct MessageBoxInfo
{
    std::string text;
    std::string caption;
    UINT type = 0;
    std::vector<int> buttons; // left to right
    int defaultButton = IDOK;
};
// False when the window is not a message box.
bool GetMessageBoxInfo(HWND box, MessageBoxInfo* info);

} // namespace win
