#pragma once

// The fixture every end-to-end test starts from: a fresh virtual clock, an empty memory registry
// and a platform with nothing in it (no devices, MIDI ports, infrared devices, mixer devices or
// libraries), with the debugger output captured. The platform is cleaned again when the object
// goes, so nothing one test put in reaches the next. Simulated hardware is added on top by the
// test or by a world (sim::World), which must be destroyed before this object.

#include "platform/registry/RegistryBackend.h"
#include "platform/testing/Capture.h"
#include "platform/testing/VirtualTime.h"

namespace win::testing
{

class TestWorld
{
public:
    TestWorld();
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    VirtualTime& Time() { return m_time; }
    MemoryRegistryStore& Registry() { return m_registry.Store(); }
    // Everything written to the debugger output since the world was made.
    DebugCapture& DebugOutput() { return m_debug; }

    // Takes every simulated device, port, library and backend out of the platform.
    static void ClearPlatform();

private:
    // Declared in this order so the clock is in place before anything else and goes last.
    VirtualTime m_time;
    ScopedMemoryRegistry m_registry;
    DebugCapture m_debug;
};

} // namespace win::testing
