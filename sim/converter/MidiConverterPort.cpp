/*
 * Wires a SimConverter to simulated MIDI ports: each byte from the host goes straight to the
 * converter's receiver, and Attach gives the converter a sink that sends to the host plus a room
 * function. The destructor clears the sink, so the converter cannot send through a detached port.
 */
#include "sim/converter/MidiConverterPort.h"

namespace sim
{

MidiConverterPort::MidiConverterPort(std::shared_ptr<SimConverter> converter) : m_converter(std::move(converter)) {}

MidiConverterPort::~MidiConverterPort()
{
    m_converter->SetSink(nullptr);
}

void MidiConverterPort::Attach(std::shared_ptr<win::MidiSender> toHost)
{
    if (!toHost)
    {
        m_converter->SetSink(nullptr);
        return;
    }
    m_converter->SetSink(
        [toHost](const std::vector<win::BYTE>& bytes) { toHost->Send(bytes.data(), bytes.size()); },
        [toHost]
        {
            const std::size_t queued = toHost->Queued();
            // The room is the buffer size less what the host link still holds: with 100 bytes
            // queued, 220 are left, and a full queue gives 0 instead of wrapping below zero.
            return queued < CONVERTER_MIDI_TRANSMIT_BUFFER ? CONVERTER_MIDI_TRANSMIT_BUFFER - queued : 0;
        });
}

void MidiConverterPort::OnByte(win::BYTE byte, win::Micros arrival)
{
    m_converter->ReceiveByte(byte, arrival);
}

win::SimMidiPorts::Pair PlugConverterIntoMidi(win::SimMidiPorts& ports, std::shared_ptr<SimConverter> converter,
                                             const std::string& inputName, const std::string& outputName)
{
    return ports.AddPair(inputName, outputName, std::make_shared<MidiConverterPort>(std::move(converter)));
}

} // namespace sim
