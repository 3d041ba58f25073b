#pragma once

// The framework's own command ids, string ids, window ids and private messages, with the values
// the programs' resources and message maps rely on.

#include "platform/base/WinTypes.h"

constexpr win::UINT ID_SEPARATOR = 0;

// Commands.
constexpr win::UINT ID_FILE_NEW = 0xE100;  // 57600
constexpr win::UINT ID_FILE_OPEN = 0xE101; // 57601
constexpr win::UINT ID_FILE_SAVE = 0xE103;
constexpr win::UINT ID_EDIT_CLEAR = 0xE120;
constexpr win::UINT ID_EDIT_COPY = 0xE122;
constexpr win::UINT ID_EDIT_CUT = 0xE123;
constexpr win::UINT ID_EDIT_PASTE = 0xE125;
constexpr win::UINT ID_EDIT_UNDO = 0xE12B;
constexpr win::UINT ID_APP_ABOUT = 0xE140; // 57664
constexpr win::UINT ID_APP_EXIT = 0xE141;  // 57665
constexpr win::UINT ID_NEXT_PANE = 0xE150;
constexpr win::UINT ID_PREV_PANE = 0xE151;

// Command-routing codes beside the controls' notification codes: a menu or accelerator
// command, and control events (passed along by pages to their parents).
constexpr win::UINT CN_COMMAND = 0;
constexpr win::UINT CN_EVENT = static_cast<win::UINT>(-2);

// Strings.
constexpr win::UINT AFX_IDS_APP_TITLE = 0xE000;   // 57344: the application's name
constexpr win::UINT AFX_IDS_IDLEMESSAGE = 0xE001; // 57345: "Ready"
constexpr win::UINT AFX_IDS_UNTITLED = 0xE002;

// Child window ids.
constexpr win::UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr win::UINT AFX_IDW_PANE_FIRST = 0xE900;

// The framework's private messages.
constexpr win::UINT WM_SETMESSAGESTRING = 0x0362; // wParam: string id, or 0 with lParam the text
constexpr win::UINT WM_IDLEUPDATECMDUI = 0x0363;  // wParam: disable items without a handler
constexpr win::UINT WM_INITIALUPDATE = 0x0364;
constexpr win::UINT WM_KICKIDLE = 0x036A;

// Frame styles: the title shows the document's name.
constexpr win::DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr win::DWORD FWS_PREFIXTITLE = 0x00004000;
