/*
 * Runs infrared discovery, information-base queries and stream connections in simhw, returning
 * their results and bytes to the platform's infrared layer. Connect stores the caller's IrdaEvents
 * by simhw's handle, and OnNotice sends received data and the end of a connection to them. Each
 * Transmit files its sent callback under a sequence number carried in the message's count, which
 * an IrdaSent notice hands back. m_mutex guards the link and both maps; Detach and Attach empty
 * them, and a Connection acts on them only while the link it was made on is still current.
 */
#include "sim/simhw/RemoteIrda.h"

#include "platform/irda/IrdaTypes.h"

namespace sim::simhw
{

class RemoteIrda::Connection final : public win::IrdaConnection
{
public:
    Connection(std::shared_ptr<RemoteIrda> owner, std::shared_ptr<SimHwConnection> link, std::uint32_t handle)
        : m_owner(std::move(owner)), m_link(std::move(link)), m_handle(handle)
    {
    }
    ~Connection() override
    {
        {
            std::lock_guard lock(m_owner->m_mutex);
            // After Attach the maps belong to a new link whose handles may repeat this one, so
            // they are left alone.
            if (m_owner->m_connection == m_link)
            {
                m_owner->m_events.erase(m_handle);
                m_owner->m_sent.erase(m_handle);
            }
        }
        Message close;
        close.type = MsgType::IrdaClose;
        close.handle = m_handle;
        // Posted even after the link has ended.
        m_link->Post(close);
    }

    void Transmit(std::vector<win::BYTE> bytes, std::function<void()> sent) override
    {
        Message transmit;
        transmit.type = MsgType::IrdaTransmit;
        transmit.handle = m_handle;
        {
            std::lock_guard lock(m_owner->m_mutex);
            if (m_owner->m_connection != m_link)
            {
                // The sent callback is then never called.
                return; // the link ended with simhw
            }
            // Example: the first transmit gets 1; its callback waits in m_sent[handle][1] until
            // simhw reports IrdaSent with count 1.
            transmit.count = m_owner->m_nextSeq++;
            m_owner->m_sent[m_handle][transmit.count] = std::move(sent);
        }
        transmit.data = std::move(bytes);
        m_link->Post(transmit);
    }

private:
    std::shared_ptr<RemoteIrda> m_owner;
    std::shared_ptr<SimHwConnection> m_link;
    std::uint32_t m_handle;
};

std::shared_ptr<SimHwConnection> RemoteIrda::Link()
{
    std::lock_guard lock(m_mutex);
    return m_connection;
}

void RemoteIrda::Attach(std::shared_ptr<SimHwConnection> connection)
{
    std::lock_guard lock(m_mutex);
    m_connection = std::move(connection);
    m_events.clear();
    m_sent.clear();
}

std::vector<win::IrdaDeviceEntry> RemoteIrda::Discover()
{
    Message request;
    request.type = MsgType::IrdaDiscover;
    std::vector<win::IrdaDeviceEntry> entries;
    std::shared_ptr<SimHwConnection> link = Link();
    // Empty result while simhw is away, when no reply comes, or when the reply's data does not
    // decode.
    std::optional<Message> reply = link ? link->Call(request) : std::nullopt;
    if (!reply)
    {
        return entries;
    }
    if (auto devices = DecodeIrdaDevices(reply->data))
    {
        for (const WireIrdaDevice& device : *devices)
        {
            entries.push_back({device.id, device.name, device.hints1, device.hints2, device.charSet});
        }
    }
    return entries;
}

int RemoteIrda::QueryIas(win::DWORD deviceId, const std::string& className, const std::string& attribute,
                         win::IasAttribute& answer)
{
    Message request;
    request.type = MsgType::IrdaQuery;
    request.code = deviceId;
    // Both names are cut to MAX_TEXT characters before sending.
    request.text = className.substr(0, MAX_TEXT);
    request.text2 = attribute.substr(0, MAX_TEXT);
    std::shared_ptr<SimHwConnection> link = Link();
    std::optional<Message> reply = link ? link->Call(request) : std::nullopt;
    if (!reply)
    {
        return win::WSAENETDOWN;
    }
    std::optional<WireIasAttribute> wire = DecodeIasAttribute(reply->data);
    if (!wire)
    {
        return win::WSAENETDOWN;
    }
    answer.type = wire->type;
    answer.integer = wire->integer;
    answer.octets = wire->octets;
    answer.userString = wire->userString;
    answer.charSet = wire->charSet;
    // The answer is filled even when simhw's status is an error, as long as the data decoded.
    return static_cast<int>(reply->status);
}

int RemoteIrda::Connect(win::DWORD deviceId, const std::string& service, bool nineWire,
                        win::IrdaEvents events, std::shared_ptr<win::IrdaConnection>& connection)
{
    Message request;
    request.type = MsgType::IrdaConnect;
    request.code = deviceId;
    // The nine-wire choice travels in the device field, as 1 or 0.
    request.device = nineWire ? 1 : 0;
    request.text = service.substr(0, MAX_TEXT);
    // simhw answers before it passes on anything the device sent on connecting, and the
    // reader thread hands the reply over before it reads on, so no byte beats the handle.
    std::shared_ptr<SimHwConnection> link = Link();
    std::optional<Message> reply = link ? link->Call(request) : std::nullopt;
    if (!reply)
    {
        return win::WSAENETDOWN;
    }
    if (reply->status != 0)
    {
        return static_cast<int>(reply->status);
    }
    {
        std::lock_guard lock(m_mutex);
        // A link replaced during the call would leave stale events in the new link's map, so they
        // are not stored.
        if (m_connection == link)
        {
            m_events[reply->handle] = std::move(events);
        }
    }
    connection = std::make_shared<Connection>(shared_from_this(), link, reply->handle);
    return 0;
}

bool RemoteIrda::OnNotice(const Message& notice)
{
    if (notice.type != MsgType::IrdaReceived && notice.type != MsgType::IrdaEnded &&
        notice.type != MsgType::IrdaSent)
    {
        return false;
    }
    std::function<void()> sent;
    win::IrdaEvents events;
    {
        std::lock_guard lock(m_mutex);
        // IrdaSent is matched by handle and sequence; the callback is taken out so it runs once at
        // most.
        if (notice.type == MsgType::IrdaSent)
        {
            auto port = m_sent.find(notice.handle);
            if (port != m_sent.end())
            {
                auto it = port->second.find(notice.count);
                if (it != port->second.end())
                {
                    sent = std::move(it->second);
                    port->second.erase(it);
                }
            }
        }
        else if (auto it = m_events.find(notice.handle); it != m_events.end())
        {
            events = it->second;
        }
    }
    // Callbacks run after the lock is released, so they may call back into this object.
    if (sent)
    {
        sent();
    }
    if (notice.type == MsgType::IrdaReceived && events.data)
    {
        events.data(notice.data);
    }
    if (notice.type == MsgType::IrdaEnded && events.ended)
    {
        // A nonzero device field is passed on as true.
        events.ended(notice.device != 0);
    }
    return true;
}

void RemoteIrda::Detach()
{
    std::map<std::uint32_t, win::IrdaEvents> events;
    {
        std::lock_guard lock(m_mutex);
        m_connection = nullptr;
        events.swap(m_events);
        m_sent.clear();
    }
    for (auto& [handle, entry] : events)
    {
        if (entry.ended)
        {
            // Each connection is ended with true, outside the lock.
            entry.ended(true);
        }
    }
}

} // namespace sim::simhw
