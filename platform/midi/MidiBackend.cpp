#include "platform/midi/MidiBackend.h"

#include <mutex>

#include "platform/midi/SimMidiPorts.h"

namespace win
{

namespace
{

std::mutex g_backendMutex;
std::shared_ptr<MidiBackend> g_backend;

} // namespace

MidiBackend& GetMidiBackend()
{
    std::lock_guard lock(g_backendMutex);
    if (!g_backend)
    {
        // The process's port registry is never destroyed; the pointer does not own it.
        g_backend = std::shared_ptr<MidiBackend>(&SimMidiPorts::Instance(), [](MidiBackend*) {});
    }
    return *g_backend;
}

void SetMidiBackend(std::shared_ptr<MidiBackend> backend)
{
    std::lock_guard lock(g_backendMutex);
    g_backend = std::move(backend);
}

} // namespace win
