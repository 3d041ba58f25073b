#pragma once

// The converter's MIDI sockets: plugs a simulated converter into a pair of simulated MIDI ports.
// The cable adds the wire time (320 us per byte) in both directions.
//
// The unit's MIDI out has a transmit buffer of its own, and a reply that does not fit in what is
// left of it is not sent: however fast a host asks (or however many requests reach the unit at
// once, as after the computer was stalled), the line out of the unit never holds more than that
// buffer, and an answer is never more than its wire time behind.

#include <cstddef>
#include <memory>

#include "platform/midi/MidiPeer.h"
#include "platform/midi/SimMidiPorts.h"
#include "sim/converter/SimConverter.h"

namespace sim
{

// 320 bytes, about 100 ms of wire time: the longest reply (301 bytes, all 256 registers) fits in
// an empty buffer, three of the 82-byte meter replies a host polls for fit at once. A host's port
// probe is made for that much left over from the program that had the ports before it: it queues
// receive buffers for a longest reply and its own answer, and waits 350 ms.
inline constexpr std::size_t CONVERTER_MIDI_TRANSMIT_BUFFER = 320;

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
