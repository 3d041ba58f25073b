#include "platform/testing/TestWorld.h"

#include "platform/devices/DeviceNamespace.h"
#include "platform/irda/IrdaBackend.h"
#include "platform/irda/SimIrda.h"
#include "platform/midi/MidiBackend.h"
#include "platform/midi/SimMidiPorts.h"
#include "platform/mixer/Library.h"
#include "platform/mixer/MixerBackend.h"

namespace win::testing
{

TestWorld::TestWorld()
{
    ClearPlatform();
}

TestWorld::~TestWorld()
{
    ClearPlatform();
}

void TestWorld::ClearPlatform()
{
    // Backends a test may have replaced go back to the simulated ones, which are then emptied.
    SetMidiBackend(nullptr);
    SetIrdaBackend(nullptr);
    SimMidiPorts::Instance().Clear();
    SimIrda::Instance().Clear();
    DeviceNamespace::Instance().Clear();
    // Open mixer handles of an earlier test are closed with the backend, so they fail from now on.
    SetMixerBackend(nullptr);
    ClearLibraries();
}

} // namespace win::testing
