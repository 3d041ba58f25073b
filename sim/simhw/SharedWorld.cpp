#include "sim/simhw/SharedWorld.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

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

// The pauses between tries to reach simhw again: short at first, since a restarted simhw is
// usually back within a moment, then doubling up to a second, so a program left waiting for
// long costs nothing and still finds simhw within a second of its start.
constexpr std::chrono::milliseconds FIRST_RETRY{50};
constexpr std::chrono::milliseconds LONGEST_RETRY{1000};

constexpr char WENT_AWAY_MESSAGE[] = "simhw went away; waiting for it to come back";
constexpr char BACK_MESSAGE[] = "simhw is back";
constexpr char STARTED_MESSAGE[] = "simhw started";

class SharedWorldLink final : public World::ServedLink
{
public:
    explicit SharedWorldLink(std::string socketPath) : m_socketPath(std::move(socketPath)) {}

    ~SharedWorldLink() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_attached = false;
        }
        m_wake.notify_all();
        if (m_watcher.joinable())
        {
            m_watcher.join();
        }
        if (!m_devices)
        {
            return; // never installed
        }
        m_devices->Uninstall();
        win::SetMidiBackend(nullptr);
        win::SetIrdaBackend(nullptr);
        if (m_mixer)
        {
            win::SetMixerBackend(nullptr);
        }
        UnregisterRemoteMixerLibraries();
        if (m_connection)
        {
            m_connection->Close();
        }
    }

    // The first link: the backends are installed with what simhw describes. When simhw is not
    // running yet they start empty, as on a machine whose devices are still switched off, and
    // the devices arrive when it starts; error then says why there are none. False, with the
    // reason, when simhw cannot be used (it does not answer, or its socket is not this user's);
    // nothing is installed then.
    bool Start(std::string& error)
    {
        std::optional<WorldInfo> info;
        std::shared_ptr<SimHwConnection> connection = Connect(info, error);
        if (!connection && error != NOT_RUNNING_MESSAGE)
        {
            return false;
        }
        const WorldInfo none;
        const WorldInfo& world = connection ? *info : none;
        m_devices = std::make_shared<RemoteDevices>();
        m_midi = std::make_shared<RemoteMidi>(connection, world);
        m_irda = std::make_shared<RemoteIrda>(connection);
        m_devices->Install(connection, world);
        win::SetMidiBackend(m_midi);
        win::SetIrdaBackend(m_irda);
        AttachMixer(connection, world);
        RegisterRemoteMixerLibraries(world);
        if (connection)
        {
            DeliverEarlyNotices();
        }
        else
        {
            m_waitingForFirst = true;
        }
        m_watcher = std::thread([this] { Watch(); });
        return true;
    }

private:
    // The system's mixer devices follow the link; a world with none installs no backend.
    void AttachMixer(const std::shared_ptr<SimHwConnection>& connection, const WorldInfo& info)
    {
        if (m_mixer)
        {
            m_mixer->SetLink(connection);
        }
        else if (info.hasMixer)
        {
            m_mixer = std::make_shared<RemoteMixer>(connection);
            win::SetMixerBackend(m_mixer);
        }
    }

    // A new link to simhw with its world's description; null with the reason when there is
    // none. Its notices wait for the backends until DeliverEarlyNotices.
    std::shared_ptr<SimHwConnection> Connect(std::optional<WorldInfo>& info, std::string& error)
    {
        std::shared_ptr<SimHwConnection> connection = SimHwConnection::Connect(m_socketPath, error);
        if (!connection)
        {
            return nullptr;
        }
        {
            std::lock_guard lock(m_mutex);
            m_connection = connection;
            m_attached = false;
            m_lost = false;
        }
        SimHwConnection* raw = connection.get();
        connection->SetNoticeHandler([this, raw](const Message& notice) { Dispatch(raw, notice); });
        connection->SetDisconnectHandler([this, raw] { Lost(raw); });

        Message hello;
        hello.type = MsgType::Hello;
        hello.code = PROTOCOL_VERSION;
        hello.status = static_cast<std::uint32_t>(::getpid());
        hello.text = program_invocation_short_name;
        std::string why;
        std::optional<Message> reply = connection->Call(hello, &why);
        info = reply ? DecodeWorldInfo(reply->data) : std::nullopt;
        if (!info)
        {
            error = "simhw did not describe its world: " + (why.empty() ? std::string("malformed answer") : why);
            {
                std::lock_guard lock(m_mutex);
                m_connection = nullptr;
                m_lost = false;
                m_early.clear();
            }
            connection->Close();
            return nullptr;
        }
        if (!connection->UseRings(&why))
        {
            std::cerr << "simhw client: no shared rings with simhw (" << why << "); requests go by the socket\n";
        }
        return connection;
    }

    // Notices of the current link told before the backends stood on it (an interface that
    // arrived just after hello's answer), then every later one in its turn.
    void DeliverEarlyNotices()
    {
        for (;;)
        {
            std::vector<Message> early;
            {
                std::lock_guard lock(m_mutex);
                if (m_early.empty())
                {
                    m_attached = true;
                    return;
                }
                early.swap(m_early);
            }
            for (const Message& notice : early)
            {
                Deliver(notice);
            }
        }
    }

    // Runs on the link's reader thread.
    void Dispatch(const SimHwConnection* from, const Message& notice)
    {
        {
            std::lock_guard lock(m_mutex);
            if (from != m_connection.get())
            {
                return; // a link that ended already
            }
            if (!m_attached)
            {
                if (m_early.size() < 1024)
                {
                    m_early.push_back(notice);
                }
                return;
            }
        }
        Deliver(notice);
    }

    void Deliver(const Message& notice)
    {
        if (!m_devices->OnNotice(notice) && !m_midi->OnNotice(notice))
        {
            m_irda->OnNotice(notice);
        }
    }

    void Lost(const SimHwConnection* from)
    {
        std::lock_guard lock(m_mutex);
        if (from == m_connection.get())
        {
            m_lost = true;
            m_wake.notify_all();
        }
    }

    // The watcher: when the link ends, the devices leave as simhw's hardware would, and simhw
    // is looked for again until it is back or the program ends. A program started before simhw
    // looks for it from the start.
    void Watch()
    {
        std::unique_lock lock(m_mutex);
        for (bool first = m_waitingForFirst;; first = false)
        {
            m_wake.wait(lock, [&] { return m_stopping || m_lost || first; });
            if (m_stopping)
            {
                return;
            }
            m_lost = false;
            m_attached = false;
            m_early.clear();
            lock.unlock();
            if (!first)
            {
                std::cerr << WENT_AWAY_MESSAGE << "\n";
                m_devices->Detach();
                m_midi->Detach();
                m_irda->Detach();
                AttachMixer(nullptr, WorldInfo{});
            }
            std::shared_ptr<SimHwConnection> connection;
            std::optional<WorldInfo> info;
            for (std::chrono::milliseconds pause = FIRST_RETRY; !connection;
                 pause = std::min(pause * 2, LONGEST_RETRY))
            {
                lock.lock();
                if (m_wake.wait_for(lock, pause, [&] { return m_stopping; }))
                {
                    return;
                }
                lock.unlock();
                std::string error;
                connection = Connect(info, error);
            }
            m_devices->Attach(connection, *info);
            m_midi->Attach(connection, *info);
            m_irda->Attach(connection);
            AttachMixer(connection, *info);
            RegisterRemoteMixerLibraries(*info);
            DeliverEarlyNotices();
            std::cerr << (first ? STARTED_MESSAGE : BACK_MESSAGE) << "\n";
            lock.lock();
        }
    }

    const std::string m_socketPath;
    std::shared_ptr<RemoteDevices> m_devices;
    std::shared_ptr<RemoteMidi> m_midi;
    std::shared_ptr<RemoteIrda> m_irda;
    std::shared_ptr<RemoteMixer> m_mixer;
    std::thread m_watcher;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // The link of the moment; a notice or an end of any other is ignored.
    std::shared_ptr<SimHwConnection> m_connection;
    bool m_attached = false;
    bool m_lost = false;
    bool m_stopping = false;
    // Started while simhw was not running: the watcher looks for it at once.
    bool m_waitingForFirst = false;
    std::vector<Message> m_early;
};

} // namespace

std::unique_ptr<World::ServedLink> ConnectSharedWorld(std::string& error)
{
    return ConnectSharedWorld(SocketPath(), error);
}

std::unique_ptr<World::ServedLink> ConnectSharedWorld(const std::string& socketPath, std::string& error)
{
    auto link = std::make_unique<SharedWorldLink>(socketPath);
    if (!link->Start(error))
    {
        return nullptr;
    }
    return link;
}

} // namespace sim::simhw
