#pragma once

// Accelerator tables: keys that become WM_COMMAND messages before the focus window sees them.

#include <vector>

#include "platform/ui/Message.h"
#include "platform/ui/UiTypes.h"

namespace win
{

struct HACCEL__;
using HACCEL = HACCEL__*;

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL
{
    BYTE fVirt = 0; // FVIRTKEY: key is a virtual key; else a character code
    WORD key = 0;
    WORD cmd = 0;
};

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies up to count entries (all with a null buffer: returns the count).
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);
// On a key message matching an entry with exactly the modifiers held, sends WM_COMMAND with
// MAKEWPARAM(cmd, 1) to hwnd and returns TRUE. A command whose item in hwnd's menu is disabled
// is swallowed without a WM_COMMAND, as the system does.
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);

} // namespace win
