#pragma once

// The "msctls_statusbar32" class: a bar of sunken panes along the bottom of its parent.

#include "platform/base/WinTypes.h"
#include "platform/ui/Message.h"

namespace win
{

inline constexpr const char* STATUSCLASSNAME = "msctls_statusbar32";

// Placement styles shared by the bar-shaped common controls.
constexpr DWORD CCS_TOP = 0x00000001;
constexpr DWORD CCS_NOMOVEY = 0x00000002;
constexpr DWORD CCS_BOTTOM = 0x00000003;
constexpr DWORD CCS_NORESIZE = 0x00000004;
constexpr DWORD CCS_NOPARENTALIGN = 0x00000008;
constexpr DWORD CCS_NODIVIDER = 0x00000040;

constexpr DWORD SBARS_SIZEGRIP = 0x0100;
constexpr DWORD SBARS_TOOLTIPS = 0x0800;

constexpr UINT SB_SETTEXT = WM_USER + 1;
constexpr UINT SB_GETTEXT = WM_USER + 2;
constexpr UINT SB_GETTEXTLENGTH = WM_USER + 3;
constexpr UINT SB_SETPARTS = WM_USER + 4;
constexpr UINT SB_GETPARTS = WM_USER + 6;
constexpr UINT SB_GETBORDERS = WM_USER + 7;
constexpr UINT SB_SETMINHEIGHT = WM_USER + 8;
constexpr UINT SB_SIMPLE = WM_USER + 9;
constexpr UINT SB_GETRECT = WM_USER + 10;
constexpr UINT SB_ISSIMPLE = WM_USER + 14;
constexpr UINT SB_SETTEXTA = SB_SETTEXT;
constexpr UINT SB_GETTEXTA = SB_GETTEXT;
constexpr UINT SB_GETTEXTLENGTHA = SB_GETTEXTLENGTH;

// The high byte of SB_SETTEXT's wParam: how a pane is drawn.
constexpr WORD SBT_OWNERDRAW = 0x1000;
constexpr WORD SBT_NOBORDERS = 0x0100;
constexpr WORD SBT_POPOUT = 0x0200;
constexpr WORD SBT_RTLREADING = 0x0400;
constexpr WORD SBT_NOTABPARSING = 0x0800;

// The pane index that addresses the single pane of simple mode.
constexpr int SB_SIMPLEID = 0xFF;

void RegisterStatusBarClass();

} // namespace win
