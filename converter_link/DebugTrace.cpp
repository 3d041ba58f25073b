/*
 * Formats one trace line into a bounded stack buffer, then sends the whole line to the debugger
 * output.
 */
#include "converter_link/DebugTrace.h"

#include <cstdarg>

#include "platform/base/DebugOutput.h"
#include "platform/base/StringBounded.h"

void DebugTrace(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    win::FormatBoundedV(buffer, sizeof buffer, format, args);
    va_end(args);
    win::OutputDebugStringA(buffer);
}
