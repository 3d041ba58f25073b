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
    File(std::shared_ptr<RemoteDevices> owner, std::uint32_t handle)
        : m_owner(std::move(owner)), m_handle(handle)
    {
    }
    ~File() override { Close(); }

    win::DWORD IoControl(win::DWORD code, const win::BYTE* in, win::DWORD inSize, win::BYTE* out,
                         win::DWORD outSize, win::DWORD& bytes,
                         const std::shared_ptr<win::IoCompletion>& completion) override
    {
        SimHwConnection& link = *m_owner->m_connection;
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
        Message request;
        request.type = MsgType::DeviceIoControl;
        request.id = link.NextId();
        request.handle = m_handle;
        request.code = code;
        request.size = outSize;
        if (in != nullptr && inSize != 0)
        {
            request.data.assign(in, in + inSize);
        }
        {
            std::lock_guard lock(m_owner->m_mutex);
            m_owner->m_pending[request.id] = {m_handle, completion};
        }
        std::optional<Message> reply = link.Call(request);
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
        if (reply->status == win::ERROR_IO_PENDING)
        {
            return win::ERROR_IO_PENDING;
        }
        bytes = reply->count;
        if (reply->status == 0)
        {
            const std::size_t copied = std::min<std::size_t>(reply->data.size(), outSize);
            if (copied != 0)
            {
                std::memcpy(out, reply->data.data(), copied);
            }
            bytes = static_cast<win::DWORD>(std::min<std::size_t>(bytes, outSize));
            if (registering)
            {
                m_eventValue = eventValue;
            }
            else if (code == IOCTL_KIV_UNREGISTER_NOTIFICATION_EVENT)
            {
                m_eventValue = 0;
            }
        }
        return reply->status;
    }

    void Close() override
    {
        if (m_closed.exchange(true))
        {
            return;
        }
        Message close;
        close.type = MsgType::DeviceClose;
        close.handle = m_handle;
        m_owner->m_connection->Post(close);
        std::lock_guard lock(m_owner->m_mutex);
        m_owner->m_files.erase(m_handle);
        for (auto it = m_owner->m_pending.begin(); it != m_owner->m_pending.end();)
        {
            it = it->second.first == m_handle ? m_owner->m_pending.erase(it) : std::next(it);
        }
    }

    void Signal()
    {
        if (win::DWORD value = m_eventValue.load())
        {
            // A client that closed its event meanwhile simply misses the signal.
            win::SetEvent(win::HandleFromValue(value));
        }
    }

private:
    std::shared_ptr<RemoteDevices> m_owner;
    std::uint32_t m_handle;
    std::atomic<win::DWORD> m_eventValue{0};
    std::atomic<bool> m_closed{false};
};

class RemoteDevices::Driver final : public win::DeviceDriver
{
public:
    Driver(std::shared_ptr<RemoteDevices> owner, std::string name)
        : m_owner(std::move(owner)), m_name(std::move(name))
    {
    }

    std::shared_ptr<win::DeviceFile> Open(win::DWORD& error) override
    {
        Message request;
        request.type = MsgType::DeviceOpen;
        request.text = m_name;
        std::optional<Message> reply = m_owner->m_connection->Call(request);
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
        auto file = std::make_shared<File>(m_owner, reply->handle);
        std::lock_guard lock(m_owner->m_mutex);
        m_owner->m_files[reply->handle] = file;
        return file;
    }

private:
    std::shared_ptr<RemoteDevices> m_owner;
    std::string m_name;
};

RemoteDevices::RemoteDevices(std::shared_ptr<SimHwConnection> connection)
    : m_connection(std::move(connection))
{
}

RemoteDevices::~RemoteDevices()
{
    // Uninstall ran already: the stand-ins hold this object, so it goes only after them.
}

void RemoteDevices::Install(const WorldInfo& info)
{
    win::DeviceNamespace& space = win::DeviceNamespace::Instance();
    for (const std::string& name : info.controlDevices)
    {
        space.RegisterControlDevice(name, std::make_shared<Driver>(shared_from_this(), "\\\\.\\" + name));
        m_controlDevices.push_back(name);
    }
    for (const WireInterface& entry : info.interfaces)
    {
        std::string path = space.AddInterface(entry.interfaceClass, InstanceIdOf(entry.path),
                                              std::make_shared<Driver>(shared_from_this(), entry.path));
        std::lock_guard lock(m_mutex);
        m_interfaces.push_back(path);
    }
    m_changeThread = std::thread([this] { ApplyChanges(); });
}

void RemoteDevices::Uninstall()
{
    {
        std::lock_guard lock(m_changeMutex);
        m_stopping = true;
    }
    m_changeReady.notify_all();
    if (m_changeThread.joinable())
    {
        m_changeThread.join();
    }
    win::DeviceNamespace& space = win::DeviceNamespace::Instance();
    for (const std::string& name : m_controlDevices)
    {
        space.UnregisterControlDevice(name);
    }
    m_controlDevices.clear();
    std::vector<std::string> interfaces;
    {
        std::lock_guard lock(m_mutex);
        interfaces.swap(m_interfaces);
    }
    for (const std::string& path : interfaces)
    {
        space.RemoveInterface(path);
    }
    OnDisconnected();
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
            auto it = m_pending.find(notice.id);
            if (it == m_pending.end())
            {
                return true;
            }
            completion = it->second.second;
            m_pending.erase(it);
        }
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
    case MsgType::InterfaceRemoved:
    {
        std::lock_guard lock(m_changeMutex);
        m_changes.push_back(notice);
        m_changeReady.notify_all();
        return true;
    }
    default:
        return false;
    }
}

void RemoteDevices::OnDisconnected()
{
    std::map<std::uint32_t, std::pair<std::uint32_t, std::shared_ptr<win::IoCompletion>>> pending;
    {
        std::lock_guard lock(m_mutex);
        pending.swap(m_pending);
    }
    for (auto& [id, entry] : pending)
    {
        entry.second->Complete(win::ERROR_DEVICE_NOT_CONNECTED, nullptr, 0);
    }
}

void RemoteDevices::ApplyChanges()
{
    win::DeviceNamespace& space = win::DeviceNamespace::Instance();
    for (;;)
    {
        Message change;
        {
            std::unique_lock lock(m_changeMutex);
            m_changeReady.wait(lock, [&] { return m_stopping || !m_changes.empty(); });
            if (m_stopping)
            {
                return;
            }
            change = std::move(m_changes.front());
            m_changes.pop_front();
        }
        if (change.type == MsgType::InterfaceArrived)
        {
            win::GUID interfaceClass{};
            if (change.data.size() != sizeof interfaceClass)
            {
                continue;
            }
            std::memcpy(&interfaceClass, change.data.data(), sizeof interfaceClass);
            std::string path = space.AddInterface(interfaceClass, InstanceIdOf(change.text),
                                                  std::make_shared<Driver>(shared_from_this(), change.text));
            std::lock_guard lock(m_mutex);
            m_interfaces.push_back(path);
        }
        else
        {
            space.RemoveInterface(change.text);
            std::lock_guard lock(m_mutex);
            m_interfaces.erase(std::remove(m_interfaces.begin(), m_interfaces.end(), change.text),
                               m_interfaces.end());
        }
    }
}

} // namespace sim::simhw
