#pragma once

// The check byte of the converter's coded (protected) commands: an 8-bit shift-register check,
// polynomial x^8 + x^2 + x + 1 (0x07), starting from 0xFF, most significant bit first, no final
// inversion. The converter accepts a coded command only with the check byte of this routine, so
// the host and the simulated converter both call this one definition.

#include <cstddef>

#include "platform/base/WinTypes.h"

inline constexpr win::BYTE CODED_CHECK_POLYNOMIAL = 0x07;
inline constexpr win::BYTE CODED_CHECK_INITIAL = 0xFF;

// The check over any run of bytes, in order.
win::BYTE CodedCommandCheckOver(const win::BYTE* data, std::size_t size);

// The check byte of one coded command: over the command byte, then the complement byte.
win::BYTE CodedCommandCheck(win::BYTE command, win::BYTE complement);
