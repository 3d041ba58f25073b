#pragma once

// The simulated MIDI backend and the registry a world fills: numbered input and output ports,
// each wired to a simulated device (or to nothing) through a SimMidiWire, so every byte in
// either direction takes the wire's 320 us. Ports are exclusive: one open at a time.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/midi/MidiBackend.h"
#include "platform/midi/MidiPeer.h"

namespace win
{

class SimMidiWire;

class SimMidiPorts final : public MidiBackend
{
public:
    // The process's ports, the ones the default backend serves.
    static SimMidiPorts& Instance();

    SimMidiPorts() = default;
    ~SimMidiPorts() override;
    SimMidiPorts(const SimMidiPorts&) = delete;
    SimMidiPorts& operator=(const SimMidiPorts&) = delete;

    // Adds a port and returns its device id (ids count up per direction in the order added).
    // Names longer than a port name can hold are cut to 31 characters in the caps.
    UINT AddInput(const std::string& name);
    // peer hears every byte written to the port; null leaves the port plugged into nothing.
    UINT AddOutput(const std::string& name, std::shared_ptr<MidiPeer> peer, WORD technology = MOD_MIDIPORT);
    // The line into an input port, for a device that plays into it; null for an unknown id.
    std::shared_ptr<MidiSender> InputSender(UINT inputId) const;

    struct Pair
    {
        UINT input;
        UINT output;
    };
    // One device on an input/output pair: it hears the output and plays into the input.
    Pair AddPair(const std::string& inputName, const std::string& outputName, std::shared_ptr<MidiPeer> peer);

    // Whether a port is open now (tests and the world's log).
    bool IsInputOpen(UINT id) const;
    bool IsOutputOpen(UINT id) const;

    // Forgets every port (between tests). Open connections keep working on their own, detached.
    void Clear();

    UINT InputCount() const override;
    UINT OutputCount() const override;
    bool InputInfo(UINT id, MidiPortInfo& info) const override;
    bool OutputInfo(UINT id, MidiPortInfo& info) const override;
    MMRESULT OpenInput(UINT id, MidiReceive receive,
                       std::unique_ptr<MidiInputConnection>& connection) override;
    MMRESULT OpenOutput(UINT id, std::unique_ptr<MidiOutputConnection>& connection) override;

    struct InputPort;
    struct OutputPort;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<InputPort>> m_inputs;
    std::vector<std::shared_ptr<OutputPort>> m_outputs;
};

} // namespace win
