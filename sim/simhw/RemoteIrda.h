#pragma once

// The infrared stack of a client of simhw: discovery, information-base queries and stream
// connections are made in simhw, where the world's infrared devices are in range; the bytes of
// a connection travel both ways over the link. While simhw is away nothing is in range and
// every connection has ended as lost; when it is back, discovery finds what it serves.

#include <map>
#include <memory>
#include <mutex>

#include "platform/irda/IrdaBackend.h"
#include "sim/simhw/SimHwConnection.h"

namespace sim::simhw
{

class RemoteIrda final : public win::IrdaBackend, public std::enable_shared_from_this<RemoteIrda>
{
public:
    explicit RemoteIrda(std::shared_ptr<SimHwConnection> connection) : m_connection(std::move(connection)) {}

    // simhw went away: every connection ends as lost.
    void Detach();
    // simhw is back on a new link.
    void Attach(std::shared_ptr<SimHwConnection> connection);

    std::vector<win::IrdaDeviceEntry> Discover() override;
    int QueryIas(win::DWORD deviceId, const std::string& className, const std::string& attribute,
                 win::IasAttribute& answer) override;
    int Connect(win::DWORD deviceId, const std::string& service, bool nineWire, win::IrdaEvents events,
                std::shared_ptr<win::IrdaConnection>& connection) override;

    bool OnNotice(const Message& notice);

    class Connection;

private:
    std::shared_ptr<SimHwConnection> Link();

    std::mutex m_mutex;
    // The link of the moment (null while simhw is away); the maps hold its connections only.
    std::shared_ptr<SimHwConnection> m_connection;
    std::map<std::uint32_t, win::IrdaEvents> m_events;
    std::map<std::uint32_t, std::map<std::uint32_t, std::function<void()>>> m_sent;
    std::uint32_t m_nextSeq = 1;

    friend class Connection;
};

} // namespace sim::simhw
