/*
 * Puts simhw's control devices and device interfaces into this process's device namespace as
 * drivers that forward every open, request and close over the link. Driver::Open asks simhw for a
 * handle and wraps it in a File, which sends each IoControl as a DeviceIoControl message and keeps
 * asynchronous ones in m_pending until an IoCompleted notice or FailPending ends them.
 * RemoteDevices shares m_connection, m_files, m_pending and m_interfaces under m_mutex with every
 * File and Driver, and a File that sees the connection changed leaves those maps alone. Interface
 * changes go through a queue drained by ApplyChanges on its own thread, except during Install and
 * Uninstall, which apply them directly.
 */
#include "sim/simhw/RemoteDevices.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "driver_client/KivDriverDefs.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceNamespace.h"
#include "platform/sync/Event.h"

namespace sim::simhw
{

namespace
{

// The instance id an interface path was made from: the path is the id with '\' turned into
// '#', then '#' and the class, all in lower case; ids are written in upper case.
std::string InstanceIdOf(const std::string& path)
{
    std::string id = path;
    if (id.rfind("\\\\?\\", 0) == 0)
    {
        id.erase(0, 4);
    }
    // rfind, so only the last "#{" counts as the start of the class, even if one appears earlier
    // in the id.
    const std::size_t classMark = id.rfind("#{");
    if (classMark != std::string::npos)
    {
        id.erase(classMark);
    }
    std::replace(id.begin(), id.end(), '#', '\\');
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return id;
}

} // namespace

class RemoteDevices::File final : public win::DeviceFile
{
public:
    File(std::shared_ptr<RemoteDevices> owner, std::shared_ptr<SimHwConnection> link, std::uint32_t handle,
         std::string name)
        : m_owner(std::move(owner)), m_name(std::move(name)), m_link(std::move(link)), m_handle(handle)
    {
    }
    ~File() override { Close(); }

    win::DWORD IoControl(win::DWORD code, const win::BYTE* in, win::DWORD inSize, win::BYTE* out,
                         win::DWORD outSize, win::DWORD& bytes,
                         const std::shared_ptr<win::IoCompletion>& completion) override
    {
        // Input shorter than a DWORD is forwarded unchecked and never changes the stored event
        // value.
        const bool registering =
            code == IOCTL_KIV_REGISTER_NOTIFICATION_EVENT && inSize >= sizeof(win::DWORD);
        win::DWORD eventValue = 0;
        if (registering)
        {
            std::memcpy(&eventValue, in, sizeof eventValue);
            // The driver checks the event it is given; this process's event is checked here,
            // since simhw only ever sees an event of its own.
            if (eventValue != 0 && !win::LookupHandle(win::HandleFromValue(eventValue)))
            {
                bytes = 0;
                return win::ERROR_INVALID_HANDLE;
            }
        }
        // Events owed after Reopen are answered here, without a round trip, before simhw's own
        // events.
        if (code == IOCTL_KIV_GET_NEXT_EVENT && TakeOwedEvent(out, outSize, bytes))
        {
            return 0;
        }
        // Link and handle are read together under m_mutex, so a concurrent Reopen can't pair a new
        // link with an old handle.
        auto [link, handle] = Binding();
        if (!link->IsConnected())
        {
            bytes = 0;
            return win::ERROR_DEVICE_NOT_CONNECTED;
        }
        Message request;
        request.type = MsgType::DeviceIoControl;
        request.id = link->NextId();
        request.handle = handle;
        request.code = code;
        // size carries the output capacity; only the input bytes travel in data.
        request.size = outSize;
        if (in != nullptr && inSize != 0)
        {
            request.data.assign(in, in + inSize);
        }
        {
            // The entry goes in before Call, so an IoCompleted notice that arrives while Call
            // waits can still find it.
            std::lock_guard lock(m_owner->m_mutex);
            m_owner->m_pending[request.id] = {handle, completion};
        }
        std::optional<Message> reply = link->Call(request);
        // Only a pending reply leaves the entry for OnNotice or FailPending; any finished or
        // failed call removes it here.
        if (!reply || reply->status != win::ERROR_IO_PENDING)
        {
            std::lock_guard lock(m_owner->m_mutex);
            m_owner->m_pending.erase(request.id);
        }
        if (!reply)
        {
            bytes = 0;
            return win::ERROR_DEVICE_NOT_CONNECTED;
        }
        // The completion object will be finished later by OnNotice; bytes is left as the caller
        // set it.
        if (reply->status == win::ERROR_IO_PENDING)
        {
            return win::ERROR_IO_PENDING;
        }
        // bytes carries simhw's count even on failure; it is clamped to the buffer only on
        // success.
        bytes = reply->count;
        if (reply->status == 0)
        {
            const std::size_t copied = std::min<std::size_t>(reply->data.size(), outSize);
            if (copied != 0)
            {
                std::memcpy(out, reply->data.data(), copied);
            }
            // Example: simhw reports 40 bytes for a 16-byte buffer; 16 bytes are copied and bytes
            // becomes 16.
            bytes = static_cast<win::DWORD>(std::min<std::size_t>(bytes, outSize));
            // The event value is remembered only once simhw accepted it, so Reopen registers again
            // only what was in force.
            if (registering)
            {
                m_eventValue = eventValue;
            }
            else if (code == IOCTL_KIV_UNREGISTER_NOTIFICATION_EVENT)
            {
                m_eventValue = 0;
                std::lock_guard lock(m_mutex);
                m_owedEvents.clear();
            }
        }
        return reply->status;
    }

    // Runs from the destructor too; m_closed makes the second call return at once, so simhw gets
    // one DeviceClose.
    void Close() override
    {
        std::shared_ptr<SimHwConnection> link;
        std::uint32_t handle = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
            {
                return;
            }
            m_closed = true;
            link = m_link;
            handle = m_handle;
        }
        PostClose(*link, handle);
        std::lock_guard lock(m_owner->m_mutex);
        // After Attach, handles are numbered by the new link, so an old link's handle must not
        // erase a new entry.
        if (m_owner->m_connection == link)
        {
            m_owner->m_files.erase(handle);
        }
        // Entries for this handle are dropped without being completed.
        for (auto it = m_owner->m_pending.begin(); it != m_owner->m_pending.end();)
        {
            it = it->second.first == handle ? m_owner->m_pending.erase(it) : std::next(it);
        }
    }

    void Signal()
    {
        // Read atomically, as IoControl on another thread may set or clear it.
        if (win::DWORD value = m_eventValue.load())
        {
            // A client that closed its event meanwhile simply misses the signal.
            win::SetEvent(win::HandleFromValue(value));
        }
    }

    // Opens the device anew on simhw's new link, with the event registered again; false (the
    // file stays disconnected) when that link has no such device.
    bool Reopen(const std::shared_ptr<SimHwConnection>& link)
    {
        Message open;
        open.type = MsgType::DeviceOpen;
        open.text = m_name;
        // Both calls go to the new link without m_mutex held, so Close can run meanwhile; that
        // case is handled below.
        std::optional<Message> opened = link->Call(open);
        if (!opened || opened->status != 0)
        {
            return false;
        }
        bool registered = false;
        if (const win::DWORD value = m_eventValue.load())
        {
            Message request;
            request.type = MsgType::DeviceIoControl;
            request.handle = opened->handle;
            request.code = IOCTL_KIV_REGISTER_NOTIFICATION_EVENT;
            const auto* bytes = reinterpret_cast<const win::BYTE*>(&value);
            request.data.assign(bytes, bytes + sizeof value);
            std::optional<Message> reply = link->Call(request);
            registered = reply && reply->status == 0;
        }
        // If Close ran during the calls, the new handle is closed again in simhw and the file
        // stays closed.
        bool kept = false;
        {
            std::lock_guard lock(m_mutex);
            if (!m_closed)
            {
                kept = true;
                m_link = link;
                m_handle = opened->handle;
                if (registered)
                {
                    // The driver that is back may hold other devices and settings than the one
                    // that went: a registered handle hears what the driver tells it when its
                    // devices arrive, a bus reset and a change of the domain's configuration.
                    m_owedEvents = {EvtType_BusReset, EvtType_DomainConfigurationChanged};
                }
            }
        }
        if (!kept)
        {
            PostClose(*link, opened->handle);
            return false;
        }
        if (registered)
        {
            // Wakes the client so its next IOCTL_KIV_GET_NEXT_EVENT is answered from m_owedEvents.
            Signal();
        }
        return true;
    }

    std::uint32_t Handle()
    {
        std::lock_guard lock(m_mutex);
        return m_handle;
    }

private:
    static void PostClose(SimHwConnection& link, std::uint32_t handle)
    {
        Message close;
        close.type = MsgType::DeviceClose;
        close.handle = handle;
        link.Post(close);
    }

    std::pair<std::shared_ptr<SimHwConnection>, std::uint32_t> Binding()
    {
        std::lock_guard lock(m_mutex);
        return {m_link, m_handle};
    }

    bool TakeOwedEvent(win::BYTE* out, win::DWORD outSize, win::DWORD& bytes)
    {
        std::lock_guard lock(m_mutex);
        // With a buffer too small for one event the request goes on to simhw and the owed event
        // stays queued.
        if (m_owedEvents.empty() || out == nullptr || outSize < sizeof(_KIV_DRIVER_EVENT))
        {
            return false;
        }
        // Only EventType is filled; the rest of the event is zero.
        _KIV_DRIVER_EVENT event{};
        event.EventType = m_owedEvents.front();
        m_owedEvents.pop_front();
        std::memcpy(out, &event, sizeof event);
        bytes = sizeof event;
        return true;
    }

    std::shared_ptr<RemoteDevices> m_owner;
    const std::string m_name;
    // Atomic rather than under m_mutex, since IoControl writes it and Signal reads it from the
    // notice thread.
    std::atomic<win::DWORD> m_eventValue{0};

    std::mutex m_mutex;
    // The link and simhw's handle this open is on now.
    std::shared_ptr<SimHwConnection> m_link;
    // Changed only by Reopen, under m_mutex.
    std::uint32_t m_handle;
    bool m_closed = false;
    // Events this stand-in tells before any of simhw's.
    std::deque<win::DWORD> m_owedEvents;
};

class RemoteDevices::Driver final : public win::DeviceDriver
{
public:
    Driver(std::shared_ptr<RemoteDevices> owner, std::string name, bool controlDevice)
        : m_owner(std::move(owner)), m_name(std::move(name)), m_controlDevice(controlDevice)
    {
    }

    // Fails with ERROR_DEVICE_NOT_CONNECTED while simhw is away, and with simhw's own status when
    // it refuses the open.
    std::shared_ptr<win::DeviceFile> Open(win::DWORD& error) override
    {
        std::shared_ptr<SimHwConnection> link = m_owner->Link();
        if (!link)
        {
            error = win::ERROR_DEVICE_NOT_CONNECTED;
            return nullptr;
        }
        Message request;
        request.type = MsgType::DeviceOpen;
        request.text = m_name;
        std::optional<Message> reply = link->Call(request);
        if (!reply)
        {
            error = win::ERROR_DEVICE_NOT_CONNECTED;
            return nullptr;
        }
        if (reply->status != 0)
        {
            error = reply->status;
            return nullptr;
        }
        auto file = std::make_shared<File>(m_owner, link, reply->handle, m_name);
        std::lock_guard lock(m_owner->m_mutex);
        // A link replaced during the call means the handle belongs to an old link, so it is not
        // listed for notices.
        if (m_owner->m_connection == link)
        {
            m_owner->m_files[reply->handle] = file;
        }
        // Only files on control devices are kept for Attach to reopen; expired entries are pruned
        // here on each open.
        if (m_controlDevice)
        {
            auto& files = m_owner->m_controlFiles;
            files.erase(std::remove_if(files.begin(), files.end(), [](const auto& f) { return f.expired(); }),
                        files.end());
            files.push_back(file);
        }
        return file;
    }

private:
    std::shared_ptr<RemoteDevices> m_owner;
    std::string m_name;
    bool m_controlDevice;
};

// Defined here, where File and Driver are complete types.
RemoteDevices::RemoteDevices() = default;

RemoteDevices::~RemoteDevices()
{
    // Uninstall ran already: the stand-ins hold this object, so it goes only after them.
}

std::shared_ptr<SimHwConnection> RemoteDevices::Link()
{
    std::lock_guard lock(m_mutex);
    return m_connection;
}

void RemoteDevices::Install(std::shared_ptr<SimHwConnection> connection, const WorldInfo& info)
{
    {
        std::lock_guard lock(m_mutex);
        // Set before any Driver exists, so the first Open already finds a link.
        m_connection = std::move(connection);
    }
    RegisterControlDevices(info);
    for (const WireInterface& entry : info.interfaces)
    {
        // Applied on this thread rather than queued, so the interfaces are present when Install
        // returns.
        Apply({Change::Kind::Arrived, entry.interfaceClass, entry.path});
    }
    // Started last, after the direct applies, so no queued change can race them.
    m_changeThread = std::thread([this] { ApplyChanges(); });
}

// Each control device is opened by the name "\\.\" plus the listed name; the names are kept for
// unregistering.
void RemoteDevices::RegisterControlDevices(const WorldInfo& info)
{
    win::DeviceNamespace& space = win::DeviceNamespace::Instance();
    for (const std::string& name : info.controlDevices)
    {
        space.RegisterControlDevice(name, std::make_shared<Driver>(shared_from_this(), "\\\\.\\" + name, true));
        m_controlDevices.push_back(name);
    }
}

void RemoteDevices::Uninstall()
{
    {
        std::lock_guard lock(m_changeMutex);
        // Set under m_changeMutex so the waiting thread cannot miss it between its check and its
        // wait.
        m_stopping = true;
    }
    m_changeReady.notify_all();
    if (m_changeThread.joinable())
    {
        // Joined before the namespace is touched here, so Apply never runs on two threads at once;
        // changes still queued are dropped.
        m_changeThread.join();
    }
    win::DeviceNamespace& space = win::DeviceNamespace::Instance();
    for (const std::string& name : m_controlDevices)
    {
        space.UnregisterControlDevice(name);
    }
    m_controlDevices.clear();
    // Applied directly, since the thread has stopped.
    Apply({Change::Kind::AllRemoved, {}, {}});
    // Last, so requests still pending are finished with ERROR_DEVICE_NOT_CONNECTED, not left
    // waiting.
    FailPending();
}

void RemoteDevices::Detach()
{
    {
        std::lock_guard lock(m_mutex);
        // Cleared first: a new Open then fails at once, and Close skips m_files for the old link.
        m_connection = nullptr;
        m_files.clear();
    }
    FailPending();
    win::DeviceNamespace& space = win::DeviceNamespace::Instance();
    for (const std::string& name : m_controlDevices)
    {
        space.UnregisterControlDevice(name);
    }
    m_controlDevices.clear();
    // Queued, so the removal's WM_DEVICECHANGE traffic happens on the change thread and not on the
    // caller's.
    Queue({Change::Kind::AllRemoved, {}, {}});
}

void RemoteDevices::Attach(std::shared_ptr<SimHwConnection> connection, const WorldInfo& info)
{
    std::vector<std::shared_ptr<File>> files;
    {
        std::lock_guard lock(m_mutex);
        m_connection = connection;
        // Copied out as shared pointers under the lock; Reopen makes link calls, so it runs with
        // m_mutex released.
        for (const std::weak_ptr<File>& weak : m_controlFiles)
        {
            if (std::shared_ptr<File> file = weak.lock())
            {
                files.push_back(std::move(file));
            }
        }
    }
    RegisterControlDevices(info);
    for (const std::shared_ptr<File>& file : files)
    {
        if (file->Reopen(connection))
        {
            std::lock_guard lock(m_mutex);
            // Skipped if another Detach or Attach replaced the link while Reopen ran.
            if (m_connection == connection)
            {
                m_files[file->Handle()] = file;
            }
        }
    }
    for (const WireInterface& entry : info.interfaces)
    {
        // Queued rather than applied, as in Detach.
        Queue({Change::Kind::Arrived, entry.interfaceClass, entry.path});
    }
}

bool RemoteDevices::OnNotice(const Message& notice)
{
    switch (notice.type)
    {
    case MsgType::IoCompleted:
    {
        std::shared_ptr<win::IoCompletion> completion;
        {
            std::lock_guard lock(m_mutex);
            // A missing id means the request already ended through FailPending or Close, so the
            // notice is dropped.
            auto it = m_pending.find(notice.id);
            if (it == m_pending.end())
            {
                return true;
            }
            completion = it->second.second;
            m_pending.erase(it);
        }
        // Called outside m_mutex, so the completion may call back into this object.
        completion->Complete(notice.status, notice.data.data(), notice.count);
        return true;
    }
    case MsgType::EventSignalled:
    {
        std::shared_ptr<File> file;
        {
            std::lock_guard lock(m_mutex);
            auto it = m_files.find(notice.handle);
            if (it != m_files.end())
            {
                // The file may already be gone; a dead weak pointer just drops the signal.
                file = it->second.lock();
            }
        }
        if (file)
        {
            file->Signal();
        }
        return true;
    }
    case MsgType::InterfaceArrived:
    {
        Change change{Change::Kind::Arrived, {}, notice.text};
        // An arrival whose data is not exactly one GUID is ignored.
        if (notice.data.size() == sizeof change.interfaceClass)
        {
            std::memcpy(&change.interfaceClass, notice.data.data(), sizeof change.interfaceClass);
            Queue(std::move(change));
        }
        return true;
    }
    case MsgType::InterfaceRemoved:
        Queue({Change::Kind::Removed, {}, notice.text});
        return true;
    default:
        return false;
    }
}

void RemoteDevices::FailPending()
{
    std::map<std::uint32_t, std::pair<std::uint32_t, std::shared_ptr<win::IoCompletion>>> pending;
    {
        std::lock_guard lock(m_mutex);
        // Swapped out under the lock and completed outside it, so completions run without m_mutex
        // held.
        pending.swap(m_pending);
    }
    for (auto& [id, entry] : pending)
    {
        entry.second->Complete(win::ERROR_DEVICE_NOT_CONNECTED, nullptr, 0);
    }
}

void RemoteDevices::Queue(Change change)
{
    std::lock_guard lock(m_changeMutex);
    m_changes.push_back(std::move(change));
    m_changeReady.notify_all();
}

void RemoteDevices::Apply(const Change& change)
{
    win::DeviceNamespace& space = win::DeviceNamespace::Instance();
    switch (change.kind)
    {
    case Change::Kind::Arrived:
    {
        // The namespace makes the interface path from the instance id; the driver keeps simhw's
        // path to open by.
        std::string path = space.AddInterface(change.interfaceClass, InstanceIdOf(change.path),
                                              std::make_shared<Driver>(shared_from_this(), change.path, false));
        std::lock_guard lock(m_mutex);
        m_interfaces.push_back(path);
        return;
    }
    case Change::Kind::Removed:
    {
        space.RemoveInterface(change.path);
        std::lock_guard lock(m_mutex);
        // Removal matches on the path given in the notice.
        m_interfaces.erase(std::remove(m_interfaces.begin(), m_interfaces.end(), change.path),
                           m_interfaces.end());
        return;
    }
    case Change::Kind::AllRemoved:
    {
        std::vector<std::string> interfaces;
        {
            std::lock_guard lock(m_mutex);
            interfaces.swap(m_interfaces);
        }
        for (const std::string& path : interfaces)
        {
            space.RemoveInterface(path);
        }
        return;
    }
    }
}

void RemoteDevices::ApplyChanges()
{
    for (;;)
    {
        Change change;
        {
            std::unique_lock lock(m_changeMutex);
            // Checks m_stopping before the queue, so a stop wins over pending changes.
            m_changeReady.wait(lock, [&] { return m_stopping || !m_changes.empty(); });
            if (m_stopping)
            {
                return;
            }
            change = std::move(m_changes.front());
            m_changes.pop_front();
        }
        // Applied outside m_changeMutex, so Queue is not blocked while the namespace notifies
        // windows.
        Apply(change);
    }
}

} // namespace sim::simhw
