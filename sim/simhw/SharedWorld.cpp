#include "sim/simhw/SharedWorld.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/irda/IrdaBackend.h"
#include "platform/midi/MidiBackend.h"
#include "platform/mixer/MixerBackend.h"
#include "sim/simhw/RemoteDevices.h"
#include "sim/simhw/RemoteIrda.h"
#include "sim/simhw/RemoteMidi.h"
#include "sim/simhw/RemoteMixer.h"
#include "sim/simhw/SimHwConnection.h"
#include "sim/simhw/SimHwSocket.h"

namespace sim::simhw
{

namespace
{

class SharedWorldLink final : public World::ServedLink
{
public:
    explicit SharedWorldLink(std::shared_ptr<SimHwConnection> connection)
        : m_connection(std::move(connection))
    {
    }

    ~SharedWorldLink() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_installed = false;
        }
        if (m_devices)
        {
            m_devices->Uninstall();
        }
        win::SetMidiBackend(nullptr);
        win::SetIrdaBackend(nullptr);
        if (m_mixer)
        {
            win::SetMixerBackend(nullptr);
        }
        UnregisterRemoteMixerLibraries();
        m_connection->Close();
    }

    void Install(const WorldInfo& info)
    {
        auto devices = std::make_shared<RemoteDevices>(m_connection);
        auto midi = std::make_shared<RemoteMidi>(m_connection, info);
        auto irda = std::make_shared<RemoteIrda>(m_connection);
        {
            std::lock_guard lock(m_mutex);
            m_devices = devices;
            m_midi = midi;
            m_irda = irda;
        }
        devices->Install(info);
        win::SetMidiBackend(midi);
        win::SetIrdaBackend(irda);
        if (info.hasMixer)
        {
            m_mixer = std::make_shared<RemoteMixer>(m_connection);
            win::SetMixerBackend(m_mixer);
        }
        RegisterRemoteMixerLibraries(info);
        std::vector<Message> early;
        {
            std::lock_guard lock(m_mutex);
            m_installed = true;
            early.swap(m_early);
        }
        for (const Message& notice : early)
        {
            Dispatch(notice);
        }
    }

    // Runs on the connection's reader thread.
    void Dispatch(const Message& notice)
    {
        std::shared_ptr<RemoteDevices> devices;
        std::shared_ptr<RemoteMidi> midi;
        std::shared_ptr<RemoteIrda> irda;
        {
            std::lock_guard lock(m_mutex);
            if (!m_installed)
            {
                // Told before the backends stand (an interface that arrived just after hello's
                // answer): kept for them.
                if (m_early.size() < 1024)
                {
                    m_early.push_back(notice);
                }
                return;
            }
            devices = m_devices;
            midi = m_midi;
            irda = m_irda;
        }
        if (!devices->OnNotice(notice) && !midi->OnNotice(notice))
        {
            irda->OnNotice(notice);
        }
    }

    void Disconnected()
    {
        std::shared_ptr<RemoteDevices> devices;
        std::shared_ptr<RemoteIrda> irda;
        {
            std::lock_guard lock(m_mutex);
            devices = m_devices;
            irda = m_irda;
        }
        if (devices)
        {
            devices->OnDisconnected();
        }
        if (irda)
        {
            irda->OnDisconnected();
        }
    }

private:
    std::shared_ptr<SimHwConnection> m_connection;
    std::mutex m_mutex;
    bool m_installed = false;
    std::vector<Message> m_early;
    std::shared_ptr<RemoteDevices> m_devices;
    std::shared_ptr<RemoteMidi> m_midi;
    std::shared_ptr<RemoteIrda> m_irda;
    std::shared_ptr<RemoteMixer> m_mixer;
};

} // namespace

std::unique_ptr<World::ServedLink> ConnectSharedWorld(std::string& error)
{
    return ConnectSharedWorld(SocketPath(), error);
}

std::unique_ptr<World::ServedLink> ConnectSharedWorld(const std::string& socketPath, std::string& error)
{
    std::shared_ptr<SimHwConnection> connection = SimHwConnection::Connect(socketPath, error);
    if (!connection)
    {
        return nullptr;
    }
    auto link = std::make_unique<SharedWorldLink>(connection);
    SharedWorldLink* raw = link.get();
    connection->SetNoticeHandler([raw](const Message& notice) { raw->Dispatch(notice); });
    connection->SetDisconnectHandler([raw] { raw->Disconnected(); });

    Message hello;
    hello.type = MsgType::Hello;
    hello.code = PROTOCOL_VERSION;
    hello.status = static_cast<std::uint32_t>(::getpid());
    hello.text = program_invocation_short_name;
    std::string why;
    std::optional<Message> reply = connection->Call(hello, &why);
    std::optional<WorldInfo> info = reply ? DecodeWorldInfo(reply->data) : std::nullopt;
    if (!info)
    {
        error = "simhw did not describe its world: " + (why.empty() ? std::string("malformed answer") : why);
        return nullptr;
    }
    link->Install(*info);
    return link;
}

} // namespace sim::simhw
