#pragma once

// A MIDI backend over the simulated ports, for a test that changes one part of them: every call
// goes to SimMidiPorts::Instance() unless the test's own backend overrides it.

#include <memory>
#include <utility>

#include "platform/midi/MidiBackend.h"
#include "platform/midi/SimMidiPorts.h"

namespace win::testing
{

class SimPortsBackend : public MidiBackend
{
public:
    UINT InputCount() const override { return Ports().InputCount(); }
    UINT OutputCount() const override { return Ports().OutputCount(); }
    bool InputInfo(UINT id, MidiPortInfo& info) const override { return Ports().InputInfo(id, info); }
    bool OutputInfo(UINT id, MidiPortInfo& info) const override { return Ports().OutputInfo(id, info); }
    MMRESULT OpenInput(UINT id, MidiReceive receive,
                       std::unique_ptr<MidiInputConnection>& connection) override
    {
        return Ports().OpenInput(id, std::move(receive), connection);
    }
    MMRESULT OpenOutput(UINT id, std::unique_ptr<MidiOutputConnection>& connection) override
    {
        return Ports().OpenOutput(id, connection);
    }

protected:
    static SimMidiPorts& Ports() { return SimMidiPorts::Instance(); }
};

} // namespace win::testing
