/*
 * Makes the MIDI ports that simhw listed usable from this process. Opens are a round trip on the
 * link of the moment, and the handle that comes back is wrapped in an Input or Output object. One
 * mutex guards the port lists and the per-handle maps: receivers, pending sent callbacks and
 * wire-free times. Attach and Detach wipe all of these maps, so an Input or Output touches them
 * only while its own link is still the current one. Output reports bytes sent through the local
 * clock rather than waiting for simhw, and OnNotice passes received bytes to the receiver outside
 * the lock.
 */
#include "sim/simhw/RemoteMidi.h"

#include <algorithm>

#include "platform/midi/SimMidiWire.h"
#include "platform/time/Clock.h"

namespace sim::simhw
{

namespace
{

// Only these five fields of the listed port are kept for InputInfo and OutputInfo.
win::MidiPortInfo ToPort(const WirePort& wire)
{
    win::MidiPortInfo info;
    info.name = wire.name;
    info.technology = wire.technology;
    info.manufacturerId = wire.manufacturerId;
    info.productId = wire.productId;
    info.driverVersion = wire.driverVersion;
    return info;
}

// Waits for simhw's reply to the open request. No reply, as when the link has gone, becomes
// MMSYSERR_NODRIVER. Otherwise the handle is written even when the status is a failure, so callers
// must check the result before using it.
win::MMRESULT Open(SimHwConnection& link, MsgType type, win::UINT id, std::uint32_t& handle)
{
    Message request;
    request.type = type;
    request.code = id;
    std::optional<Message> reply = link.Call(request);
    if (!reply)
    {
        return win::MMSYSERR_NODRIVER;
    }
    handle = reply->handle;
    return reply->status;
}

} // namespace

// Holds its owner by shared_ptr so the destructor can still lock the owner's mutex and reach its
// maps.
class RemoteMidi::Input final : public win::MidiInputConnection
{
public:
    Input(std::shared_ptr<RemoteMidi> owner, std::shared_ptr<SimHwConnection> link, std::uint32_t handle)
        : m_owner(std::move(owner)), m_link(std::move(link)), m_handle(handle)
    {
    }
    ~Input() override
    {
        {
            // A handle number from a newer link may already sit in the maps after Attach, so the
            // entry is erased only while this port's link is still current.
            std::lock_guard lock(m_owner->m_mutex);
            if (m_owner->m_connection == m_link)
            {
                m_owner->m_receivers.erase(m_handle);
            }
        }
        Message close;
        close.type = MsgType::MidiClose;
        close.handle = m_handle;
        m_link->Post(close);
    }

private:
    std::shared_ptr<RemoteMidi> m_owner;
    // The link the port was opened on: its handle means nothing on another.
    std::shared_ptr<SimHwConnection> m_link;
    std::uint32_t m_handle;
};

class RemoteMidi::Output final : public win::MidiOutputConnection
{
public:
    Output(std::shared_ptr<RemoteMidi> owner, std::shared_ptr<SimHwConnection> link, std::uint32_t handle)
        : m_owner(std::move(owner)), m_link(std::move(link)), m_handle(handle)
    {
    }
    ~Output() override
    {
        {
            std::lock_guard lock(m_owner->m_mutex);
            if (m_owner->m_connection == m_link)
            {
                m_owner->m_sent.erase(m_handle);
                m_owner->m_wireFreeAt.erase(m_handle);
            }
        }
        // Bytes already handed over still go out: simhw closes the port after them.
        Message close;
        close.type = MsgType::MidiClose;
        close.handle = m_handle;
        m_link->Post(close);
    }

    // Each call gets a sequence number and a completion time. If the wire is free at now, 3 bytes
    // finish at now + 3 * BYTE_TIME. A 2-byte call made right after finishes 2 * BYTE_TIME later
    // than that, because it queues behind the first.
    void Transmit(std::vector<win::BYTE> bytes, std::function<void()> sent) override
    {
        Message transmit;
        transmit.type = MsgType::MidiTransmit;
        transmit.handle = m_handle;
        win::Micros done = 0;
        {
            std::lock_guard lock(m_owner->m_mutex);
            if (m_owner->m_connection != m_link || !m_link->IsConnected())
            {
                // The port went with simhw: the bytes are lost and never reported sent, as on
                // an interface that was unplugged.
                return;
            }
            // The sequence counter is shared by all handles and is not reset by Attach, so a
            // sequence number names one transmit only.
            transmit.count = m_owner->m_nextSeq++;
            m_owner->m_sent[m_handle][transmit.count] = std::move(sent);
            // The first transmit on a handle creates this entry at zero, so max() starts it from
            // now.
            win::Micros& wireFree = m_owner->m_wireFreeAt[m_handle];
            done = std::max(win::GetClock().Now(), wireFree) +
                   static_cast<win::Micros>(bytes.size()) * win::SimMidiWire::BYTE_TIME;
            wireFree = done;
        }
        transmit.data = std::move(bytes);
        // When posting fails, the callback is removed so it never runs; the caller gets no report,
        // the same as for a dead port.
        if (!m_link->Post(transmit))
        {
            std::lock_guard lock(m_owner->m_mutex);
            if (auto port = m_owner->m_sent.find(m_handle); port != m_owner->m_sent.end())
            {
                port->second.erase(transmit.count);
            }
            return;
        }
        // A port of this machine reports its bytes sent once the wire has carried them. Waiting
        // for simhw's word instead adds two trips between processes, which on a busy machine
        // outlast the twice-the-wire-time the converter link allows a message, and the link
        // then closes as if the converter had gone.
        std::weak_ptr<RemoteMidi> owner = m_owner;
        const std::uint32_t handle = m_handle;
        const std::uint32_t seq = transmit.count;
        win::GetClock().ScheduleAt(done,
                                   [owner, handle, seq]
                                   {
                                       if (std::shared_ptr<RemoteMidi> midi = owner.lock())
                                       {
                                           midi->CompleteSent(handle, seq);
                                       }
                                   });
    }

    // Pending callbacks are dropped, so aborted bytes are never reported sent, and the wire time
    // is reset so the next transmit starts from now.
    void Abort() override
    {
        {
            std::lock_guard lock(m_owner->m_mutex);
            if (m_owner->m_connection == m_link)
            {
                m_owner->m_sent[m_handle].clear();
                m_owner->m_wireFreeAt.erase(m_handle);
            }
        }
        Message abort;
        abort.type = MsgType::MidiAbort;
        abort.handle = m_handle;
        m_link->Post(abort);
    }

private:
    std::shared_ptr<RemoteMidi> m_owner;
    std::shared_ptr<SimHwConnection> m_link;
    std::uint32_t m_handle;
};

RemoteMidi::RemoteMidi(std::shared_ptr<SimHwConnection> connection, const WorldInfo& info)
{
    // Attach does all the setup, so a new object and a re-attached one start from the same state.
    Attach(std::move(connection), info);
}

// The port lists are emptied along with the maps, so InputCount and OutputCount report zero until
// the next Attach.
void RemoteMidi::Detach()
{
    std::lock_guard lock(m_mutex);
    m_connection = nullptr;
    m_inputs.clear();
    m_outputs.clear();
    m_receivers.clear();
    m_sent.clear();
    m_wireFreeAt.clear();
}

// Port ids are positions in simhw's lists, in the order given. Each map is emptied because handles
// from the earlier link mean nothing on this one.
void RemoteMidi::Attach(std::shared_ptr<SimHwConnection> connection, const WorldInfo& info)
{
    std::lock_guard lock(m_mutex);
    m_connection = std::move(connection);
    m_inputs.clear();
    m_outputs.clear();
    for (const WirePort& port : info.midiInputs)
    {
        m_inputs.push_back(ToPort(port));
    }
    for (const WirePort& port : info.midiOutputs)
    {
        m_outputs.push_back(ToPort(port));
    }
    m_receivers.clear();
    m_sent.clear();
    m_wireFreeAt.clear();
}

// Returns a copy taken under the lock, so the open round trip runs without holding the mutex.
std::shared_ptr<SimHwConnection> RemoteMidi::Link() const
{
    std::lock_guard lock(m_mutex);
    return m_connection;
}

win::UINT RemoteMidi::InputCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<win::UINT>(m_inputs.size());
}

win::UINT RemoteMidi::OutputCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<win::UINT>(m_outputs.size());
}

bool RemoteMidi::InputInfo(win::UINT id, win::MidiPortInfo& info) const
{
    std::lock_guard lock(m_mutex);
    if (id >= m_inputs.size())
    {
        return false;
    }
    info = m_inputs[id];
    return true;
}

bool RemoteMidi::OutputInfo(win::UINT id, win::MidiPortInfo& info) const
{
    std::lock_guard lock(m_mutex);
    if (id >= m_outputs.size())
    {
        return false;
    }
    info = m_outputs[id];
    return true;
}

win::MMRESULT RemoteMidi::OpenInput(win::UINT id, win::MidiReceive receive,
                                    std::unique_ptr<win::MidiInputConnection>& connection)
{
    std::shared_ptr<SimHwConnection> link = Link();
    // The count is read under a separate lock from the link, so the link may change in between;
    // the check at registration covers that.
    if (!link || id >= InputCount())
    {
        return win::MMSYSERR_BADDEVICEID;
    }
    std::uint32_t handle = 0;
    win::MMRESULT result = Open(*link, MsgType::MidiOpenInput, id, handle);
    if (result != win::MMSYSERR_NOERROR)
    {
        return result;
    }
    {
        // Nothing arrives before the port is started, so no byte can beat this entry.
        std::lock_guard lock(m_mutex);
        // If the link changed during the round trip, no receiver is registered, but the Input is
        // still returned. Its destructor then posts the close to the link it was opened on.
        if (m_connection == link)
        {
            m_receivers[handle] = std::move(receive);
        }
    }
    // shared_from_this needs this object to be owned by a shared_ptr.
    connection = std::make_unique<Input>(shared_from_this(), link, handle);
    return win::MMSYSERR_NOERROR;
}

win::MMRESULT RemoteMidi::OpenOutput(win::UINT id, std::unique_ptr<win::MidiOutputConnection>& connection)
{
    std::shared_ptr<SimHwConnection> link = Link();
    if (!link || id >= OutputCount())
    {
        return win::MMSYSERR_BADDEVICEID;
    }
    std::uint32_t handle = 0;
    win::MMRESULT result = Open(*link, MsgType::MidiOpenOutput, id, handle);
    if (result != win::MMSYSERR_NOERROR)
    {
        return result;
    }
    connection = std::make_unique<Output>(shared_from_this(), link, handle);
    return win::MMSYSERR_NOERROR;
}

// Returns true for every MidiReceived notice, even when no port matches, and false for any other
// type so the caller can pass the notice on. The receiver is copied and called outside the lock,
// so it may call back into this object without deadlocking on the mutex.
bool RemoteMidi::OnNotice(const Message& notice)
{
    if (notice.type == MsgType::MidiReceived)
    {
        win::MidiReceive receive;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_receivers.find(notice.handle);
            if (it == m_receivers.end())
            {
                return true;
            }
            receive = it->second;
        }
        // An empty payload is not passed on.
        if (!notice.data.empty())
        {
            receive(notice.data.data(), notice.data.size());
        }
        return true;
    }
    return false;
}

// The callback is moved out and erased under the lock before it runs, so each one runs at most
// once, and it runs unlocked.
void RemoteMidi::CompleteSent(std::uint32_t handle, std::uint32_t seq)
{
    std::function<void()> sent;
    {
        std::lock_guard lock(m_mutex);
        auto port = m_sent.find(handle);
        if (port == m_sent.end())
        {
            return;
        }
        auto it = port->second.find(seq);
        if (it == port->second.end())
        {
            return;
        }
        sent = std::move(it->second);
        port->second.erase(it);
    }
    if (sent)
    {
        sent();
    }
}

} // namespace sim::simhw
