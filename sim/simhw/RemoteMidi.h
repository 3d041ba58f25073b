#pragma once

// The MIDI backend of a client of simhw: the ports simhw listed at hello, opened there, so a
// port one process holds is refused to every other (MMSYSERR_ALLOCATED), as on one machine.
// Bytes to an output travel to simhw, which plays them onto its wire with the wire's timing and
// reports when the last of them went out; bytes from the converter come back as they arrive.
//
// While simhw is away the ports are gone, as unplugged MIDI interfaces are: none is listed,
// and bytes given to a port opened before never go out. Ports opened before stay dead when
// simhw is back; the ones it lists then can be opened anew.

#include <map>
#include <memory>
#include <mutex>

#include "platform/midi/MidiBackend.h"
#include "platform/time/Scheduler.h"
#include "sim/simhw/SimHwConnection.h"

namespace sim::simhw
{

class RemoteMidi final : public win::MidiBackend, public std::enable_shared_from_this<RemoteMidi>
{
public:
    RemoteMidi(std::shared_ptr<SimHwConnection> connection, const WorldInfo& info);

    // simhw went away: no port is listed, and the open ones are dead.
    void Detach();
    // simhw is back on a new link, with the ports it lists.
    void Attach(std::shared_ptr<SimHwConnection> connection, const WorldInfo& info);

    win::UINT InputCount() const override;
    win::UINT OutputCount() const override;
    bool InputInfo(win::UINT id, win::MidiPortInfo& info) const override;
    bool OutputInfo(win::UINT id, win::MidiPortInfo& info) const override;
    win::MMRESULT OpenInput(win::UINT id, win::MidiReceive receive,
                            std::unique_ptr<win::MidiInputConnection>& connection) override;
    win::MMRESULT OpenOutput(win::UINT id, std::unique_ptr<win::MidiOutputConnection>& connection) override;

    bool OnNotice(const Message& notice);
    // Runs what waits for those bytes, once, at the end of their wire time on this process's
    // clock.
    void CompleteSent(std::uint32_t handle, std::uint32_t seq);

    class Input;
    class Output;

private:
    std::shared_ptr<SimHwConnection> Link() const;

    mutable std::mutex m_mutex;
    // The link of the moment (null while simhw is away) and its ports; the maps below hold only
    // the opens made on it.
    std::shared_ptr<SimHwConnection> m_connection;
    std::vector<win::MidiPortInfo> m_inputs;
    std::vector<win::MidiPortInfo> m_outputs;
    std::map<std::uint32_t, win::MidiReceive> m_receivers;
    // Per output handle: sequence number -> what runs once those bytes went out.
    std::map<std::uint32_t, std::map<std::uint32_t, std::function<void()>>> m_sent;
    std::uint32_t m_nextSeq = 1;
    // Per output handle: when the last byte handed over leaves the wire.
    std::map<std::uint32_t, win::Micros> m_wireFreeAt;

    friend class Input;
    friend class Output;
};

} // namespace sim::simhw
