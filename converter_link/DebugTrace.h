#pragma once

// The ASIO extension's one trace function: printf-style formatting into a 2048-byte buffer
// (longer output is cut at 2047 characters), then to the debugger output.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
