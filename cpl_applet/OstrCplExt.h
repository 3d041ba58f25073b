#pragma once

// The library's exports: the Control Panel's entry point and the two functions that add the
// library to, and remove it from, the Control Panel's list of applet files. They are the only
// names the library exports; everything else stays inside it.

#include "platform/base/WinTypes.h"

#define OSTR_CPL_EXPORT extern "C" __attribute__((visibility("default")))

OSTR_CPL_EXPORT win::LONG CPlApplet(win::HWND hwndCPl, win::UINT msg, win::LPARAM lParam1,
                                    win::LPARAM lParam2);
OSTR_CPL_EXPORT void RegisterCPLExt();
OSTR_CPL_EXPORT void UnregisterCPLExt();

// Where the Control Panel lists its applet files, under HKEY_LOCAL_MACHINE.
inline constexpr char CPLS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls";
// The program the applet starts; it lies in the library's own folder.
inline constexpr char KIV_CPL_PROGRAM[] = "KIV_CPL";
