#pragma once

// Resource and control ids of the analog and digital I/O pages.

#include "platform/base/WinTypes.h"

// Dialog templates: the pages are also the main view's tab ids.
inline constexpr win::UINT IDD_ANALOG_PAGE = 100;
inline constexpr win::UINT IDD_DIGITAL_PAGE = 101;

// The model's name plate (350 x 50): the 16-channel and the 8-channel model.
inline constexpr win::UINT IDB_NAMEPLATE_16 = 151;
inline constexpr win::UINT IDB_NAMEPLATE_8 = 152;
// The PhaseHold status lamps (10 x 6): off (grey) and on (green).
inline constexpr win::UINT IDB_LAMP_OFF = 163;
inline constexpr win::UINT IDB_LAMP_ON = 166;
// The trim button's faces (98 x 20): "Trim: +4dBu" (light) and "Trim: -10dBV" (dark).
inline constexpr win::UINT IDB_TRIM_PLUS_4_DBU = 169;
inline constexpr win::UINT IDB_TRIM_MINUS_10_DBV = 170;

// Tool tip of the trim buttons.
inline constexpr win::UINT IDS_TRIM_TOOLTIP = 1000;

// The inner monitor-mixer tab view of both pages.
inline constexpr win::UINT IDC_IO_OUT_TAB = 100;

// The meter banks, shared by both pages; add the channel index 0-15.
inline constexpr int IDC_IO_IN_LAMP = 2000;
inline constexpr int IDC_IO_IN_METER = 2016;
// Scales stand right of meters 1-15 only.
inline constexpr int IDC_IO_IN_SCALE = 2032;
inline constexpr int IDC_IO_OUT_LAMP = 2048;
inline constexpr int IDC_IO_OUT_METER = 2064;
inline constexpr int IDC_IO_OUT_SCALE = 2080;
inline constexpr int IDC_IO_IN_NUMBER = 2100;
inline constexpr int IDC_IO_OUT_NUMBER = 2200;
inline constexpr int IDC_IO_NAMEPLATE = 2300;
inline constexpr int IO_CHANNELS = 16;
inline constexpr int IO_SCALES = 15;

// Analog page.
inline constexpr int IDC_TRIM_BUTTON_FIRST = 1010; // 1010-1017, trim groups 0-7
inline constexpr int IDC_TRIM_ORIGIN_LABEL = 1166;
inline constexpr int IDC_TRIM_ORIGIN = 1167;
inline constexpr int IDC_LOCAL_TRIM_LABEL = 1168;
inline constexpr int IDC_LOCAL_TRIM = 1169;
inline constexpr int IDC_POWER_UP_LABEL = 1170;
inline constexpr int IDC_POWER_UP = 1171;
inline constexpr int IDC_CHANNEL_MODE_LABEL = 1172;
inline constexpr int IDC_CHANNEL_MODE = 1173;

// Digital page.
inline constexpr int IDC_SYNC_SOURCE = 1020;
inline constexpr int IDC_METER_SOURCE = 1021;
inline constexpr int IDC_VSLOT_OUT_SOURCE = 1022;
inline constexpr int IDC_DUAL_WIRE_IN = 1023;
inline constexpr int IDC_DUAL_WIRE_OUT = 1024;
inline constexpr int IDC_PHASE_HOLD = 1025;
inline constexpr int IDC_SAMPLE_RATE = 1026;
inline constexpr int IDC_LOCK_FIRST = 1153; // 1153-1160, digital input pairs 1-8
inline constexpr int IDC_LOCK_PAIRS = 8;
inline constexpr int IDC_PHASE_HOLD_LAMP_FIRST = 1161; // 1161-1164
inline constexpr int IDC_PHASE_HOLD_STATUS = 1165;
inline constexpr int IDC_ANALOG_OUT_SOURCE = 1176;
inline constexpr int IDC_DIGITAL_OUT_SOURCE = 1177;
inline constexpr int IDC_SYNC_SOURCE_LABEL = 4199;
