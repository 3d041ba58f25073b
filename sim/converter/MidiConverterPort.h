#pragma once

// The converter's MIDI sockets: plugs a simulated converter into a pair of simulated MIDI ports.
// The cable adds the wire time (320 us per byte) in both directions.

#include <memory>

#include "platform/midi/MidiPeer.h"
#include "platform/midi/SimMidiPorts.h"
#include "sim/converter/SimConverter.h"

namespace sim
{

class MidiConverterPort final : public win::MidiPeer
{
public:
    explicit MidiConverterPort(std::shared_ptr<SimConverter> converter);
    ~MidiConverterPort() override;

    void Attach(std::shared_ptr<win::MidiSender> toHost) override;
    void OnByte(win::BYTE byte, win::Micros arrival) override;

    SimConverter& Converter() { return *m_converter; }

private:
    std::shared_ptr<SimConverter> m_converter;
};

// Adds an input and an output port wired to the converter; returns their device ids.
win::SimMidiPorts::Pair PlugConverterIntoMidi(win::SimMidiPorts& ports, std::shared_ptr<SimConverter> converter,
                                             const std::string& inputName, const std::string& outputName);

} // namespace sim
