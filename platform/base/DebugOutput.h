#pragma once

#include <functional>
#include <string>

namespace win
{

// The debugger's output. With no debugger attached the text goes nowhere, unless
// PLATFORM_DEBUG_OUTPUT is set (then to standard error) or a test captures it.
void OutputDebugStringA(const char* text);

// Replaces the sink; returns the previous one. An empty function restores the default.
using DebugSink = std::function<void(const std::string&)>;
DebugSink SetDebugSink(DebugSink sink);

} // namespace win
