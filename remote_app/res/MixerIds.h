#pragma once

// Resource ids of the monitor-mixer pages and the VX-FW settings dialog.

#include "platform/base/WinTypes.h"

// The monitor-mixer page: 16 strips of source button, fader, value box, mute button and label.
inline constexpr win::UINT IDD_VOLUME_PAGE = 102;
inline constexpr int VOLUME_PAGE_STRIPS = 16;
inline constexpr win::UINT IDC_SOURCE_BUTTON_FIRST = 3000;
inline constexpr win::UINT IDC_FADER_FIRST = 3020;
inline constexpr win::UINT IDC_FADER_VALUE_FIRST = 3040;
inline constexpr win::UINT IDC_MUTE_BUTTON_FIRST = 3060;
inline constexpr win::UINT IDC_STRIP_LABEL_FIRST = 3080;

// A pan page of sixteen panners, kept with the resources; no window of the program makes it.
inline constexpr win::UINT IDD_PAN_PAGE = 103;
inline constexpr win::UINT IDC_PANNER_FIRST = 3100;
inline constexpr win::UINT IDC_PANNER_LABEL_FIRST = 3120;

// The page ids of the output-mixer tabs; they tell a page which mixer input it edits.
inline constexpr int PAGE_ID_SOURCE_A = 110;
inline constexpr int PAGE_ID_SOURCE_B = 111;
inline constexpr int PAGE_ID_OUTPUT_1 = 112;
inline constexpr int PAGE_ID_OUTPUT_4 = 115;

// The source menu: command = ID_SOURCE_FIRST + mixer source code.
inline constexpr win::UINT IDR_SOURCE_MENU = 133;
inline constexpr win::UINT ID_SOURCE_FIRST = 10000;
inline constexpr win::UINT ID_SOURCE_LAST = 10063;

// The mute button's two faces, 24 x 16.
inline constexpr win::UINT IDB_MUTE_OFF = 171;
inline constexpr win::UINT IDB_MUTE_ON = 172;

// Tool tips of the strip controls.
inline constexpr win::UINT IDS_TIP_MUTE = 1001;
inline constexpr win::UINT IDS_TIP_SOURCE = 1003;
inline constexpr win::UINT IDS_TIP_VOLUME = 1004;

// The VX-FW settings dialog.
inline constexpr win::UINT IDD_VXFW_SETTINGS = 105;
inline constexpr win::UINT IDC_APPLY_ASIO_DEPTH = 4200;
inline constexpr win::UINT IDC_APPLY_WDM_DEPTH = 4201;
inline constexpr win::UINT IDC_WDM_DEPTH_SLIDER = 4202;
inline constexpr win::UINT IDC_ASIO_DEPTH_SLIDER = 4203;
inline constexpr win::UINT IDC_APPLY_STREAM_DEPTH = 4204;
inline constexpr win::UINT IDC_STREAM_DEPTH_SLIDER = 4205;
inline constexpr win::UINT IDC_DROPOUT_COUNT = 4206;
inline constexpr win::UINT IDC_STREAM_DEPTH_TEXT = 4207;
inline constexpr win::UINT IDC_ASIO_DEPTH_TEXT = 4208;
inline constexpr win::UINT IDC_WDM_DEPTH_TEXT = 4209;
inline constexpr win::UINT IDS_UNIT_MS = 4210;
inline constexpr win::UINT IDS_UNIT_SAMPLES = 4211;

// The drop-out count's refresh, shared with the other buffer-depth panels.
inline constexpr win::UINT ID_TIMER_DROPOUTS = 27;
inline constexpr win::UINT VXFW_DROPOUT_PERIOD_MS = 1000;
