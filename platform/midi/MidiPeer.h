#pragma once

// The far end of a simulated MIDI cable: what a simulated device implements to hear an output
// port and to play into an input port. Both directions run at the wire's 31250 baud with ten
// bits per byte, 320 us per byte, on the process clock's scheduler.

#include <cstddef>
#include <memory>

#include "platform/base/WinTypes.h"
#include "platform/time/Scheduler.h"

namespace win
{

// A line into one input port. Bytes queue behind those still on the line and arrive one by one,
// 320 us apart; nothing arrives while the port is closed or not started, as on a real cable.
class MidiSender
{
public:
    virtual ~MidiSender() = default;
    // Returns the clock time at which the last of the bytes arrives.
    virtual Micros Send(const BYTE* data, std::size_t size) = 0;
    // Bytes sent that have not arrived yet, the one on the line counted: what the sending
    // device still holds in its transmitter.
    virtual std::size_t Queued() const = 0;
};

class MidiPeer
{
public:
    virtual ~MidiPeer() = default;

    // The world wired this device's MIDI out to an input port of the host.
    virtual void Attach(std::shared_ptr<MidiSender> toHost) { (void)toHost; }

    // A byte written to the output port has arrived: its stop bit ended at arrival, which is the
    // clock's time when this runs from the scheduler. Runs with no lock of the layer held, so the
    // device may answer through its sender at once.
    virtual void OnByte(BYTE byte, Micros arrival) = 0;
};

} // namespace win
