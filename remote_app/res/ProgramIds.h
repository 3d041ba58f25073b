#pragma once

// Resource and command ids of the application, the main frame, the main view and the About box.

#include "platform/base/WinTypes.h"

// The main frame's menu bar, accelerators and title string.
inline constexpr win::UINT IDR_MAINFRAME = 128;
// The "&VX-FW" popup, added to the menu bar on a MIDI link to a converter with the VX-FW card.
inline constexpr win::UINT IDR_VXFW_MENU = 106;
inline constexpr win::UINT IDD_ABOUTBOX = 107;

// Pane 1 of the status bar, with its initial text "CONNECT".
inline constexpr win::UINT ID_INDICATOR_CONNECTION = 109;

// One "&Mixer" item per converter connection: 180 + connection index, at most eight.
inline constexpr win::UINT ID_CONNECTION_FIRST = 180;
inline constexpr win::UINT ID_CONNECTION_LAST = 187;
inline constexpr int MAX_LISTED_CONNECTIONS = 8;

// VX-FW channel modes: 188 + mode. 192 (mode 4) has no item.
inline constexpr win::UINT ID_VXFW_MODE_1M = 188;
inline constexpr win::UINT ID_VXFW_MODE_1S = 189;
inline constexpr win::UINT ID_VXFW_MODE_2 = 190;
inline constexpr win::UINT ID_VXFW_MODE_3M = 191;
inline constexpr win::UINT ID_VXFW_MODE_3S = 193;
inline constexpr win::UINT ID_VXFW_MODE_4 = 194;
inline constexpr win::UINT ID_VXFW_MODE_FIRST = ID_VXFW_MODE_1M;
inline constexpr win::UINT ID_VXFW_MODE_LAST = ID_VXFW_MODE_4;
inline constexpr win::UINT ID_VXFW_CONTROL_PANEL = 199;

// Tab ids of the main view's two pages (the same numbers as their templates).
inline constexpr int TAB_ID_ANALOG = 100;
inline constexpr int TAB_ID_DIGITAL = 101;

// The About box's controls. A display row r (0-3) uses 202 + r, 206 + r and 210 + r.
inline constexpr int IDC_ABOUT_VERSION = 200;
inline constexpr int IDC_ABOUT_BUILD_DATE = 201;
inline constexpr int IDC_ABOUT_ROW_FIRST_COLUMN = 202;
inline constexpr int IDC_ABOUT_ROW_SECOND_COLUMN = 206;
inline constexpr int IDC_ABOUT_ROW_THIRD_COLUMN = 210;
inline constexpr int ABOUT_ROWS = 4;
inline constexpr int IDC_ABOUT_LEGAL = 220;
inline constexpr int IDC_ABOUT_EMAIL = 221;
inline constexpr int IDC_ABOUT_WEB = 222;
