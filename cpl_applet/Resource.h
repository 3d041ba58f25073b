#pragma once

// Resource ids of the applet library.
constexpr int IDS_APPLET_NAME = 1;
constexpr int IDS_APPLET_INFO = 2;
constexpr int IDI_APPLET = 101;
