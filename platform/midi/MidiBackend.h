#pragma once

// What the MIDI functions need from the ports behind them. One backend serves the process:
// the simulated one (ports of the world) by default; a host backend could map real ports.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/MidiTypes.h"

namespace win
{

struct MidiPortInfo
{
    std::string name;
    WORD technology = MOD_MIDIPORT;
    WORD manufacturerId = MM_UNMAPPED;
    WORD productId = MM_UNMAPPED;
    MMVERSION driverVersion = 0x0100;
};

// One open of an input port. Closing is destroying it; no byte is delivered after that.
class MidiInputConnection
{
public:
    virtual ~MidiInputConnection() = default;
};

// One open of an output port. Closing is destroying it; bytes already handed over still go out.
class MidiOutputConnection
{
public:
    virtual ~MidiOutputConnection() = default;
    // Queues bytes for the port; sent() runs once the last of them has gone out, never with a
    // lock of the backend held.
    virtual void Transmit(std::vector<BYTE> bytes, std::function<void()> sent) = 0;
    // Drops every byte not yet gone out; their sent() callbacks never run.
    virtual void Abort() = 0;
};

// Takes bytes received on an input port: count of them (at least one) at bytes.
using MidiReceive = std::function<void(const BYTE* bytes, std::size_t count)>;

class MidiBackend
{
public:
    virtual ~MidiBackend() = default;

    virtual UINT InputCount() const = 0;
    virtual UINT OutputCount() const = 0;
    virtual bool InputInfo(UINT id, MidiPortInfo& info) const = 0;
    virtual bool OutputInfo(UINT id, MidiPortInfo& info) const = 0;

    // Opens a port for this caller alone: MMSYSERR_BADDEVICEID for an unknown id,
    // MMSYSERR_ALLOCATED while it is open elsewhere. Received bytes go to receive() in the order
    // they came, as many at a time as arrived together, never with a lock of the backend held,
    // until the connection is destroyed.
    virtual MMRESULT OpenInput(UINT id, MidiReceive receive,
                               std::unique_ptr<MidiInputConnection>& connection) = 0;
    virtual MMRESULT OpenOutput(UINT id, std::unique_ptr<MidiOutputConnection>& connection) = 0;
};

// The backend in use; the simulated backend over SimMidiPorts::Instance() unless one was set.
MidiBackend& GetMidiBackend();
void SetMidiBackend(std::shared_ptr<MidiBackend> backend);

} // namespace win
