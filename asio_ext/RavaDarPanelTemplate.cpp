// The buffer-depth panel's template, dialog 104 of this module.

#include "asio_ext/RavaDar.h"
#include "asio_ext/RavaDarResources.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Static.h"
#include "platform/ui/controls/Trackbar.h"

using namespace win;

// Builds the buffer-depth panel's dialog template in memory; each item below gives class, text,
// id, style, extended style, then x, y, width and height in dialog units.
DialogTemplate RavaDarPanelTemplate()
{
    DialogTemplate t;
    t.id = IDD_RAVADAR_PANEL;
    // DS_SETFONT is what makes the dialog use fontFace and pointSize below; without it both fields
    // are left out of the template's effect.
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_CENTER | DS_SETFONT;
    t.exStyle = WS_EX_TOOLWINDOW;
    t.cx = 260;
    t.cy = 94;
    t.caption = "VX-FW ASIO Control Panel";
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    // The two labels take id -1 because nothing looks them up; the depth text is 18 units high so
    // both of its lines, milliseconds and samples, fit; Close is IDOK and the default button, so
    // Enter presses it.
    t.items = {
        {"Static", "ASIO Buffer Depth:", -1, child | SS_RIGHT, 0, 7, 12, 70, 8},
        {TRACKBAR_CLASS, "", IDC_ASIO_DEPTH_SLIDER, child | WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS, 0, 80,
         7, 120, 20},
        {"Static", "0 ms\n0 samples", IDC_ASIO_DEPTH_TEXT, child | SS_LEFT, 0, 205, 8, 50, 18},
        {"Static", "ASIO Drop outs detected:", -1, child | SS_RIGHT, 0, 7, 40, 90, 8},
        {"Static", "", IDC_ASIO_DROPOUTS, child | SS_CENTER | SS_SUNKEN, 0, 100, 38, 50, 12},
        {"Button", "Ignore Direct Monitor Requests", IDC_IGNORE_DIRECT_MONITOR, child | WS_TABSTOP | BS_AUTOCHECKBOX,
         0, 7, 58, 150, 10},
        {"Button", "Close", IDOK, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 203, 73, 50, 14},
    };
    return t;
}

