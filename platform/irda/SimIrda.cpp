/*
 * Simulates the infrared stack the socket layer drives: a registry of devices in range, and one
 * link per connection carrying bytes both ways on the shared clock. Connect finds a device, builds
 * a SimIrdaLink and offers it to the device; once accepted, the host gets a SimIrdaConnection
 * around it and the device keeps the link to reply. Each direction has its own tail time, so bytes
 * queue behind earlier ones and arrive one byte time apiece later. Deliveries are clock events
 * holding only a weak pointer and an epoch, so a destroyed or broken link silently drops them.
 */
#include "platform/irda/SimIrda.h"

#include <algorithm>

#include "platform/irda/IrdaTypes.h"
#include "platform/time/Clock.h"

namespace win
{

// One connected stream between a host socket and a device, timed at the device's byte time
// in each direction.
class SimIrdaLink final : public IrdaLink, public std::enable_shared_from_this<SimIrdaLink>
{
public:
    // The byte time is read once here, so an existing link keeps the value the device gave when it
    // was created.
    SimIrdaLink(std::shared_ptr<IrdaDevice> device, IrdaEvents events)
        : m_device(device), m_byteTime(device->ByteTime()), m_events(std::move(events))
    {
    }

    std::shared_ptr<IrdaDevice> Device() const { return m_device.lock(); }

    // The device refused the connection: the host hears nothing from this link.
    void Detach()
    {
        std::lock_guard lock(m_mutex);
        m_events = IrdaEvents{};
        m_open = false;
    }

    // Device-to-host send. It returns the arrival of the last byte even on a closed link or for
    // zero bytes, and the tail advances either way. The bytes are copied because the caller's
    // buffer need not outlive the scheduled delivery.
    Micros Send(const BYTE* data, std::size_t size) override
    {
        std::lock_guard lock(m_mutex);
        Micros arrival = NextArrivalLocked(m_tailToHost, size);
        if (!m_open || size == 0)
        {
            return arrival;
        }
        std::vector<BYTE> bytes(data, data + size);
        // The weak pointer keeps a pending delivery from holding the link alive; the captured
        // epoch lets Break cancel it.
        std::weak_ptr<SimIrdaLink> weak = weak_from_this();
        unsigned epoch = m_epoch;
        GetClock().ScheduleAt(arrival,
                              [weak, epoch, bytes = std::move(bytes)]() mutable
                              {
                                  if (auto link = weak.lock())
                                  {
                                      link->DeliverToHost(epoch, std::move(bytes));
                                  }
                              });
        return arrival;
    }

    // A graceful end from the device: ended(false) is due no earlier than the last byte already
    // queued towards the host.
    void Close() override
    {
        std::lock_guard lock(m_mutex);
        if (!m_open)
        {
            return;
        }
        m_open = false;
        ScheduleEndLocked(std::max(GetClock().Now(), m_tailToHost), false);
    }

    // An abrupt loss: ended(true) is due now, and the new epoch makes scheduled deliveries in both
    // directions return without effect.
    void Break() override
    {
        std::lock_guard lock(m_mutex);
        if (!m_open)
        {
            return;
        }
        m_open = false;
        ++m_epoch; // what is under way towards the host is lost
        ScheduleEndLocked(GetClock().Now(), true);
    }

    bool IsOpen() const override
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }

    // Host-to-device send. On a closed link the bytes are dropped and sent never runs. Otherwise
    // the device's OnReceive gets the bytes stamped with their arrival time, then sent runs; both
    // are skipped if the link was broken meanwhile.
    void Transmit(std::vector<BYTE> bytes, std::function<void()> sent)
    {
        std::lock_guard lock(m_mutex);
        if (!m_open)
        {
            return;
        }
        Micros arrival = NextArrivalLocked(m_tailToDevice, bytes.size());
        std::weak_ptr<SimIrdaLink> weak = weak_from_this();
        unsigned epoch = m_epoch;
        GetClock().ScheduleAt(arrival,
                              [weak, epoch, arrival, bytes = std::move(bytes), sent = std::move(sent)]
                              {
                                  auto link = weak.lock();
                                  if (!link || !link->IsCurrent(epoch))
                                  {
                                      return;
                                  }
                                  if (auto device = link->Device())
                                  {
                                      device->OnReceive(bytes.data(), bytes.size(), arrival);
                                  }
                                  if (sent)
                                  {
                                      sent();
                                  }
                              });
    }

    // The host's socket closed: the device hears of it once what the host sent has arrived.
    void HostClosed()
    {
        std::lock_guard lock(m_mutex);
        m_events = IrdaEvents{};
        bool wasOpen = m_open;
        m_open = false;
        if (!wasOpen)
        {
            return;
        }
        std::weak_ptr<SimIrdaLink> weak = weak_from_this();
        // The epoch is left unchanged, so host bytes still in flight reach the device;
        // OnHostClosed is due no earlier than the last of them.
        GetClock().ScheduleAt(std::max(GetClock().Now(), m_tailToDevice),
                              [weak]
                              {
                                  auto link = weak.lock();
                                  if (auto device = link ? link->Device() : nullptr)
                                  {
                                      device->OnHostClosed();
                                  }
                              });
    }

private:
    // Example with 87 us per byte: at now 1000 with an idle tail, 8 bytes end at 1696; 10 more
    // sent at 1100 start at 1696 and end at 2566.
    Micros NextArrivalLocked(Micros& tail, std::size_t size)
    {
        Micros start = std::max(GetClock().Now(), tail);
        tail = start + m_byteTime * size;
        return tail;
    }

    bool IsCurrent(unsigned epoch) const
    {
        std::lock_guard lock(m_mutex);
        return epoch == m_epoch;
    }

    // The callback is copied under the lock and called after it is released, so it may call back
    // into this link without deadlocking on the non-recursive mutex.
    void DeliverToHost(unsigned epoch, std::vector<BYTE> bytes)
    {
        std::function<void(std::vector<BYTE>)> data;
        {
            std::lock_guard lock(m_mutex);
            if (epoch != m_epoch)
            {
                return;
            }
            data = m_events.data;
        }
        if (data)
        {
            data(std::move(bytes));
        }
    }

    // The caller holds m_mutex. The event reads the ended callback only when it runs, so a host
    // that has closed by then hears nothing.
    void ScheduleEndLocked(Micros due, bool reset)
    {
        std::weak_ptr<SimIrdaLink> weak = weak_from_this();
        GetClock().ScheduleAt(due,
                              [weak, reset]
                              {
                                  auto link = weak.lock();
                                  if (!link)
                                  {
                                      return;
                                  }
                                  std::function<void(bool)> ended;
                                  {
                                      std::lock_guard lock(link->m_mutex);
                                      ended = link->m_events.ended;
                                  }
                                  if (ended)
                                  {
                                      ended(reset);
                                  }
                              });
    }

    // Weak: the device keeps its link, and the world keeps the device.
    std::weak_ptr<IrdaDevice> m_device;
    const Micros m_byteTime;
    mutable std::mutex m_mutex;
    IrdaEvents m_events;
    // Once false it never becomes true again, and only the first of Close and Break schedules an
    // end.
    bool m_open{true};
    // Raised only by Break; scheduled events compare their captured copy with it.
    unsigned m_epoch{0};
    Micros m_tailToDevice{0};
    Micros m_tailToHost{0};
};

namespace
{

class SimIrdaConnection final : public IrdaConnection
{
public:
    explicit SimIrdaConnection(std::shared_ptr<SimIrdaLink> link) : m_link(std::move(link)) {}
    // The host's close reaches the link only through this destructor, when the last owner lets go.
    ~SimIrdaConnection() override { m_link->HostClosed(); }
    void Transmit(std::vector<BYTE> bytes, std::function<void()> sent) override
    {
        m_link->Transmit(std::move(bytes), std::move(sent));
    }

private:
    std::shared_ptr<SimIrdaLink> m_link;
};

} // namespace

SimIrda& SimIrda::Instance()
{
    static auto* irda = new SimIrda; // outlives static destructors that close sockets
    return *irda;
}

// Null is ignored; duplicate IDs are kept, but lookups find the earliest.
void SimIrda::AddDevice(std::shared_ptr<IrdaDevice> device)
{
    if (!device)
    {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_devices.push_back(std::move(device));
}

void SimIrda::RemoveDevice(const std::shared_ptr<IrdaDevice>& device)
{
    std::vector<std::shared_ptr<SimIrdaLink>> lost;
    {
        std::lock_guard lock(m_mutex);
        // Links are gathered under the registry lock but broken after it is released, since Break
        // takes each link's mutex and schedules events.
        std::erase(m_devices, device);
        for (auto& weak : m_links)
        {
            if (auto link = weak.lock(); link && link->Device() == device)
            {
                lost.push_back(link);
            }
        }
    }
    for (auto& link : lost)
    {
        link->Break();
    }
}

std::size_t SimIrda::OpenLinkCount() const
{
    std::lock_guard lock(m_mutex);
    // Expired entries linger until the next successful Connect prunes them; they are not counted.
    return static_cast<std::size_t>(std::count_if(m_links.begin(), m_links.end(),
                                                  [](const auto& weak)
                                                  {
                                                      auto link = weak.lock();
                                                      return link && link->IsOpen();
                                                  }));
}

void SimIrda::Clear()
{
    // Devices are swapped out so they are destroyed on return, after the lock is released. Links
    // are forgotten, not broken, so no end is scheduled.
    std::vector<std::shared_ptr<IrdaDevice>> devices;
    {
        std::lock_guard lock(m_mutex);
        devices.swap(m_devices);
        m_links.clear();
    }
}

// Caller holds m_mutex; returns the first device added with that ID.
std::shared_ptr<IrdaDevice> SimIrda::FindLocked(DWORD deviceId) const
{
    for (const auto& device : m_devices)
    {
        if (device->DeviceId() == deviceId)
        {
            return device;
        }
    }
    return nullptr;
}

std::vector<IrdaDeviceEntry> SimIrda::Discover()
{
    std::lock_guard lock(m_mutex);
    std::vector<IrdaDeviceEntry> entries;
    for (const auto& device : m_devices)
    {
        entries.push_back(IrdaDeviceEntry{device->DeviceId(), device->Name(), device->Hints1(),
                                          device->Hints2(), device->CharSet()});
    }
    return entries;
}

// An unknown device is treated as a query with no answer; the device's own query runs outside the
// registry lock.
int SimIrda::QueryIas(DWORD deviceId, const std::string& className, const std::string& attribute,
                      IasAttribute& answer)
{
    std::shared_ptr<IrdaDevice> device;
    {
        std::lock_guard lock(m_mutex);
        device = FindLocked(deviceId);
    }
    if (!device)
    {
        return WSAETIMEDOUT;
    }
    return device->QueryIas(className, attribute, answer);
}

int SimIrda::Connect(DWORD deviceId, const std::string& service, bool nineWire, IrdaEvents events,
                     std::shared_ptr<IrdaConnection>& connection)
{
    std::shared_ptr<IrdaDevice> device;
    {
        std::lock_guard lock(m_mutex);
        device = FindLocked(deviceId);
    }
    if (!device)
    {
        return WSAETIMEDOUT;
    }
    // After a nonzero connect time the same device object must still be registered, so one
    // removed, even if re-added, counts as out of range.
    if (DWORD ms = device->ConnectTimeMs())
    {
        Sleep(ms);
        std::lock_guard lock(m_mutex);
        if (FindLocked(deviceId) != device)
        {
            return WSAETIMEDOUT; // left range while connecting
        }
    }
    auto link = std::make_shared<SimIrdaLink>(device, std::move(events));
    // The device may have kept the link, so it is detached: anything the device later does on it
    // goes unheard by the host.
    if (!device->Accept(service, nineWire, link))
    {
        link->Detach();
        return WSAECONNREFUSED;
    }
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_links, [](const auto& weak) { return weak.expired(); });
        m_links.push_back(link);
    }
    connection = std::make_shared<SimIrdaConnection>(link);
    return 0;
}

} // namespace win
