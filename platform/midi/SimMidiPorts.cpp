/*
 * Keeps the numbered simulated MIDI ports and opens them. Each port owns a SimMidiWire: an input
 * port's wire hands each byte to the receiver of whoever has the port open, and an output port's
 * wire hands it to the peer's OnByte. The registry holds port records by index, and each open
 * connection holds its own pointer to its port, so connections keep working after Clear. Two
 * levels of mutex guard them: the registry's guards the vectors, and each port's guards its open
 * flag and receiver. Where both are held the registry's is taken first, and the open calls release
 * it before taking the port's.
 */
#include "platform/midi/SimMidiPorts.h"

#include "platform/midi/SimMidiWire.h"

namespace win
{

namespace
{

std::string PortName(const std::string& name)
{
    // Keeps MAXPNAMELEN - 1 characters so the name and its terminating null fit the caps' fixed
    // name field; shorter names pass unchanged.
    return name.substr(0, MAXPNAMELEN - 1);
}

} // namespace

struct SimMidiPorts::InputPort
{
    MidiPortInfo info;
    std::shared_ptr<SimMidiWire> wire;
    // Guards open and receive against the wire's callback, the open calls and the connection's
    // destructor.
    std::mutex mutex;
    bool open = false;
    MidiReceive receive;
};

struct SimMidiPorts::OutputPort
{
    MidiPortInfo info;
    std::shared_ptr<MidiPeer> peer;
    std::shared_ptr<SimMidiWire> wire;
    std::mutex mutex;
    bool open = false;
};

namespace
{

class SimInputConnection final : public MidiInputConnection
{
public:
    explicit SimInputConnection(std::shared_ptr<SimMidiPorts::InputPort> port) : m_port(std::move(port)) {}
    // Clears the receiver under the port's lock, so a byte the wire delivers afterwards finds the
    // port closed and is dropped; the shared pointer keeps the port alive even after Clear.
    ~SimInputConnection() override
    {
        std::lock_guard lock(m_port->mutex);
        m_port->open = false;
        m_port->receive = nullptr;
    }

private:
    std::shared_ptr<SimMidiPorts::InputPort> m_port;
};

class SimOutputConnection final : public MidiOutputConnection
{
public:
    explicit SimOutputConnection(std::shared_ptr<SimMidiPorts::OutputPort> port) : m_port(std::move(port)) {}
    // Only marks the port closed: bytes already on the wire keep going to the peer.
    ~SimOutputConnection() override
    {
        std::lock_guard lock(m_port->mutex);
        m_port->open = false;
    }

    // sent runs once the wire has handed the last byte to the peer; for an empty run it runs once
    // the bytes ahead of it are gone.
    void Transmit(std::vector<BYTE> bytes, std::function<void()> sent) override
    {
        m_port->wire->Send(std::move(bytes), std::move(sent));
    }

    // Every byte not yet arrived is dropped together with its sent callback, which then never
    // runs.
    void Abort() override { m_port->wire->Abort(); }

private:
    std::shared_ptr<SimMidiPorts::OutputPort> m_port;
};

} // namespace

SimMidiPorts& SimMidiPorts::Instance()
{
    static auto* ports = new SimMidiPorts; // outlives static destructors that close ports
    return *ports;
}

SimMidiPorts::~SimMidiPorts() = default;

UINT SimMidiPorts::AddInput(const std::string& name)
{
    auto port = std::make_shared<InputPort>();
    port->info.name = PortName(name);
    // The port owns the wire, so a strong capture would make a cycle that is never freed; the weak
    // pointer lets the callback quit once the port is gone.
    std::weak_ptr<InputPort> weak = port;
    port->wire = std::make_shared<SimMidiWire>(
        [weak](BYTE byte, Micros)
        {
            auto p = weak.lock();
            if (!p)
            {
                return;
            }
            // Copied under the lock and called after it is released, so the receiver may close or
            // reopen the port without blocking on the port's own mutex.
            MidiReceive receive;
            {
                std::lock_guard lock(p->mutex);
                if (!p->open)
                {
                    return; // a byte into a closed port is lost
                }
                receive = p->receive;
            }
            if (receive)
            {
                // Each byte arrives as a run of one, at the time the wire schedules it.
                receive(&byte, 1);
            }
        });
    std::lock_guard lock(m_mutex);
    m_inputs.push_back(std::move(port));
    // Ids are indexes taken under the registry lock, so the first input is 0 and concurrent adds
    // get distinct ids.
    return static_cast<UINT>(m_inputs.size() - 1);
}

UINT SimMidiPorts::AddOutput(const std::string& name, std::shared_ptr<MidiPeer> peer, WORD technology)
{
    auto port = std::make_shared<OutputPort>();
    port->info.name = PortName(name);
    port->info.technology = technology;
    port->peer = std::move(peer);
    // The wire holds the peer only weakly; the port's peer field keeps it alive, and if it is gone
    // bytes are dropped.
    std::weak_ptr<MidiPeer> weakPeer = port->peer;
    port->wire = std::make_shared<SimMidiWire>(
        [weakPeer](BYTE byte, Micros arrival)
        {
            if (auto p = weakPeer.lock())
            {
                p->OnByte(byte, arrival);
            }
        });
    std::lock_guard lock(m_mutex);
    m_outputs.push_back(std::move(port));
    return static_cast<UINT>(m_outputs.size() - 1);
}

std::shared_ptr<MidiSender> SimMidiPorts::InputSender(UINT inputId) const
{
    std::lock_guard lock(m_mutex);
    if (inputId >= m_inputs.size())
    {
        return nullptr;
    }
    // The wire itself is the sender, so a device's bytes take the same 320 us per byte and pass
    // the port's open check.
    return m_inputs[inputId]->wire;
}

SimMidiPorts::Pair SimMidiPorts::AddPair(const std::string& inputName, const std::string& outputName,
                                         std::shared_ptr<MidiPeer> peer)
{
    Pair pair{};
    pair.input = AddInput(inputName);
    pair.output = AddOutput(outputName, peer);
    // Attach comes after both ports exist, with the input's line; a null peer leaves the output
    // plugged into nothing. Input and output ids count separately, so the pair's two numbers need
    // not match.
    if (peer)
    {
        peer->Attach(InputSender(pair.input));
    }
    return pair;
}

bool SimMidiPorts::IsInputOpen(UINT id) const
{
    std::lock_guard lock(m_mutex);
    if (id >= m_inputs.size())
    {
        return false;
    }
    // Registry lock, then port lock: the same order wherever both are held.
    std::lock_guard portLock(m_inputs[id]->mutex);
    return m_inputs[id]->open;
}

bool SimMidiPorts::IsOutputOpen(UINT id) const
{
    std::lock_guard lock(m_mutex);
    if (id >= m_outputs.size())
    {
        return false;
    }
    std::lock_guard portLock(m_outputs[id]->mutex);
    return m_outputs[id]->open;
}

void SimMidiPorts::Clear()
{
    std::vector<std::shared_ptr<InputPort>> inputs;
    std::vector<std::shared_ptr<OutputPort>> outputs;
    {
        std::lock_guard lock(m_mutex);
        inputs.swap(m_inputs);
        outputs.swap(m_outputs);
    }
    // Released outside the lock: a peer's destructor may reach back into the registry.
}

UINT SimMidiPorts::InputCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<UINT>(m_inputs.size());
}

UINT SimMidiPorts::OutputCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<UINT>(m_outputs.size());
}

bool SimMidiPorts::InputInfo(UINT id, MidiPortInfo& info) const
{
    std::lock_guard lock(m_mutex);
    if (id >= m_inputs.size())
    {
        return false;
    }
    info = m_inputs[id]->info;
    return true;
}

bool SimMidiPorts::OutputInfo(UINT id, MidiPortInfo& info) const
{
    std::lock_guard lock(m_mutex);
    if (id >= m_outputs.size())
    {
        return false;
    }
    info = m_outputs[id]->info;
    return true;
}

MMRESULT SimMidiPorts::OpenInput(UINT id, MidiReceive receive,
                                 std::unique_ptr<MidiInputConnection>& connection)
{
    std::shared_ptr<InputPort> port;
    {
        // The port is taken under the registry lock, and that lock is dropped before the port's is
        // taken, so a Clear meanwhile does not pull the port away from this open.
        std::lock_guard lock(m_mutex);
        if (id >= m_inputs.size())
        {
            return MMSYSERR_BADDEVICEID;
        }
        port = m_inputs[id];
    }
    std::lock_guard portLock(port->mutex);
    // Ports are exclusive: a second open fails with MMSYSERR_ALLOCATED until the first connection
    // is destroyed.
    if (port->open)
    {
        return MMSYSERR_ALLOCATED;
    }
    // Set under the same lock that the wire's callback reads them with, so no byte sees the port
    // open before its receiver is in place.
    port->open = true;
    port->receive = std::move(receive);
    connection = std::make_unique<SimInputConnection>(port);
    return MMSYSERR_NOERROR;
}

MMRESULT SimMidiPorts::OpenOutput(UINT id, std::unique_ptr<MidiOutputConnection>& connection)
{
    std::shared_ptr<OutputPort> port;
    {
        std::lock_guard lock(m_mutex);
        if (id >= m_outputs.size())
        {
            return MMSYSERR_BADDEVICEID;
        }
        port = m_outputs[id];
    }
    std::lock_guard portLock(port->mutex);
    if (port->open)
    {
        return MMSYSERR_ALLOCATED;
    }
    // No receiver is stored: the output side needs only the flag, which the connection's
    // destructor clears.
    port->open = true;
    connection = std::make_unique<SimOutputConnection>(port);
    return MMSYSERR_NOERROR;
}

} // namespace win
