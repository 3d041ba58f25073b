/*
 * Routes debug text to a replaceable sink under one mutex, falling back to standard error when
 * PLATFORM_DEBUG_OUTPUT is set.
 */
#include "platform/base/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace win
{

namespace
{

std::mutex g_sinkMutex;
DebugSink g_sink;

} // namespace

void OutputDebugStringA(const char* text)
{
    if (text == nullptr)
    {
        return;
    }
    // The sink runs with g_sinkMutex held, so a sink must not call OutputDebugStringA or
    // SetDebugSink itself.
    std::lock_guard lock(g_sinkMutex);
    if (g_sink)
    {
        g_sink(text);
    }
    else if (std::getenv("PLATFORM_DEBUG_OUTPUT"))
    {
        std::fputs(text, stderr);
    }
}

DebugSink SetDebugSink(DebugSink sink)
{
    std::lock_guard lock(g_sinkMutex);
    DebugSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

} // namespace win
