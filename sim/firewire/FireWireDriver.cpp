/*
 * Simulates a FireWire audio driver in a process-wide device namespace: one control device, where
 * each open gets its own handle, and one interface per device that asks for one. Control requests
 * pass through HandleControl, which checks removal, injected faults and the request table's sizes,
 * then calls Dispatch, reshapes the reply and logs it. State changes call AnnounceLocked, which
 * holds events while any configuration bracket is open or queues them on every registered handle.
 * The event handles to signal are collected in m_toSignal under m_mutex and set only after the
 * lock is released. Interface requests answer pending and complete later, either from the clock or
 * on demand, and test hooks can inject faults, patched or shortened replies and refused opens.
 */
#include "sim/firewire/FireWireDriver.h"

#include <algorithm>
#include <cstring>

#include "driver_client/KivRecordReaders.h"
#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceNamespace.h"
#include "platform/sync/Event.h"
#include "platform/time/Clock.h"

namespace sim
{

namespace
{

// A real driver keeps a bounded queue per handle; a client that never drains loses the oldest.
constexpr std::size_t EVENT_QUEUE_CAPACITY = 64;

// Copies at most reply.size() bytes of the record. A reply shorter than the record gets a
// truncated record, and a longer one keeps its tail zero.
template <class Record> void Put(std::vector<win::BYTE>& reply, const Record& record)
{
    std::memcpy(reply.data(), &record, std::min(reply.size(), sizeof(Record)));
}

// Always reads sizeof(Record) bytes. Only the caller's check of inSize against the request table
// entry keeps this read inside the client's buffer.
template <class Record> Record Take(const win::BYTE* in)
{
    Record record{};
    std::memcpy(&record, in, sizeof(Record));
    return record;
}

// Writes the driver's text into a record field the way the driver keeps it: a text of the
// field's width or more fills it without a terminator.
template <std::size_t N> void WriteField(char (&field)[N], const std::string& text)
{
    // Zeroing first keeps padding and the terminator zero for short text. With N = 32, a
    // 5-character name leaves bytes 5 to 31 zero, while a 40-character name fills all 32 bytes and
    // has no terminator.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

// A name a client sends: read within the field and kept to what the field can carry with its
// terminator.
template <std::size_t N> std::string ReadName(const char (&field)[N])
{
    // Capping at N - 1 means a name stored here and later written back by WriteField always keeps
    // its terminator. A full 32-byte field yields 31 characters.
    std::string_view text = FieldText(field);
    return std::string(text.substr(0, N - 1));
}

// Returns 0 when the value is valid and an error code otherwise, so callers can test the result
// directly. A step of 0 turns off the multiple check and avoids a division by zero. The multiple
// is checked on the value itself, not on its distance from the minimum: with minimum 64, maximum
// 512 and step 32, 96 passes and 100 fails because 100 % 32 is 4.
win::DWORD DepthIsValid(const FireWireDepth& depth, win::DWORD value)
{
    if (value < depth.minimum || value > depth.maximum || (depth.step != 0 && value % depth.step != 0))
    {
        return win::ERROR_INVALID_PARAMETER;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Opens and devices as the namespace sees them

struct FireWireDriver::Handle
{
    // Key of this handle in m_handles and the id written to the request log.
    win::DWORD id = 0;
    // Raw event handle value the client registered, resolved by win::HandleFromValue when
    // signalling. 0 means nothing is registered, and QueueEventLocked skips the handle.
    win::DWORD eventValue = 0;
    // Pending event types, oldest first, capped at EVENT_QUEUE_CAPACITY by QueueEventLocked.
    std::deque<win::DWORD> events;
    // Configuration brackets this handle opened and has not closed yet.
    int openConfigChanges = 0;
};

// An injected failure for one request code, consumed by TakeFault.
struct FireWireDriver::Fault
{
    // Request code the fault matches.
    win::DWORD code = 0;
    // Error returned instead of handling the request.
    win::DWORD error = 0;
    // Matches left before the fault is removed. TakeFault only counts down positive values, so a
    // negative count keeps the fault until ClearFaults.
    int remaining = -1;
    // Byte count reported to the caller, clipped to its output size. The output buffer itself is
    // not written.
    win::DWORD bytes = 0;
};

// One per open of the control device. Its shared_ptr keeps the driver alive for as long as the
// file exists.
class FireWireDriver::ControlFile final : public win::DeviceFile
{
public:
    ControlFile(std::shared_ptr<FireWireDriver> driver, std::shared_ptr<Handle> handle)
        : m_driver(std::move(driver)), m_handle(std::move(handle))
    {
    }
    // Closing from the destructor releases the handle and any brackets it holds, even when a
    // client drops the file without closing it.
    ~ControlFile() override { Close(); }

    win::DWORD IoControl(win::DWORD code, const win::BYTE* in, win::DWORD inSize, win::BYTE* out, win::DWORD outSize,
                         win::DWORD& bytes, const std::shared_ptr<win::IoCompletion>&) override
    {
        // Every control request is answered synchronously. The completion argument is ignored.
        return m_driver->HandleControl(*m_handle, code, in, inSize, out, outSize, bytes);
    }

    void Close() override
    {
        // m_closed makes Close idempotent, so an explicit Close followed by the destructor
        // releases the handle only once.
        if (!m_closed)
        {
            m_closed = true;
            std::vector<win::HANDLE> toSignal;
            {
                std::lock_guard lock(m_driver->m_mutex);
                m_driver->CloseHandleLocked(m_handle->id);
                // Closing can end the last open bracket and release held events. Their handles are
                // collected under the lock and signalled after it is released.
                toSignal.swap(m_driver->m_toSignal);
            }
            m_driver->SignalAll(toSignal);
        }
    }

private:
    std::shared_ptr<FireWireDriver> m_driver;
    std::shared_ptr<Handle> m_handle;
    bool m_closed = false;
};

// One per open of a device interface. Input and output buffers are ignored, and any reply is
// delivered only through the completion.
class FireWireDriver::InterfaceFile final : public win::DeviceFile
{
public:
    InterfaceFile(std::shared_ptr<FireWireDriver> driver, win::DWORD deviceId)
        : m_driver(std::move(driver)), m_deviceId(deviceId)
    {
    }

    win::DWORD IoControl(win::DWORD code, const win::BYTE*, win::DWORD inSize, win::BYTE*, win::DWORD outSize,
                         win::DWORD& bytes, const std::shared_ptr<win::IoCompletion>& completion) override
    {
        return m_driver->HandleInterface(m_deviceId, code, inSize, outSize, bytes, completion);
    }

private:
    std::shared_ptr<FireWireDriver> m_driver;
    win::DWORD m_deviceId;
};

// Holds the driver weakly so that the namespace registration does not keep the driver alive. Once
// the driver is destroyed, opens fail with ERROR_FILE_NOT_FOUND.
class FireWireDriver::ControlDevice final : public win::DeviceDriver
{
public:
    explicit ControlDevice(std::weak_ptr<FireWireDriver> driver) : m_driver(std::move(driver)) {}
    std::shared_ptr<win::DeviceFile> Open(win::DWORD& error) override
    {
        auto driver = m_driver.lock();
        if (!driver)
        {
            error = win::ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        return driver->OpenControl(error);
    }

private:
    std::weak_ptr<FireWireDriver> m_driver;
};

// Same weak link as ControlDevice, bound to one device id. Opens fail once the driver is gone.
class FireWireDriver::InterfaceDevice final : public win::DeviceDriver
{
public:
    InterfaceDevice(std::weak_ptr<FireWireDriver> driver, win::DWORD deviceId)
        : m_driver(std::move(driver)), m_deviceId(deviceId)
    {
    }
    std::shared_ptr<win::DeviceFile> Open(win::DWORD& error) override
    {
        auto driver = m_driver.lock();
        if (!driver)
        {
            error = win::ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        return driver->OpenDeviceInterface(m_deviceId, error);
    }

private:
    std::weak_ptr<FireWireDriver> m_driver;
    win::DWORD m_deviceId;
};

// ---------------------------------------------------------------------------------------------
// Life and installation

std::shared_ptr<FireWireDriver> FireWireDriver::Create(FireWireConfig config)
{
    // Built as a shared_ptr first because ControlDevice needs a weak reference to it and
    // OpenControl later calls shared_from_this, which requires shared ownership.
    std::shared_ptr<FireWireDriver> driver(new FireWireDriver(std::move(config)));
    driver->m_controlDevice = std::make_shared<ControlDevice>(driver);
    return driver;
}

FireWireDriver::FireWireDriver(FireWireConfig config) : m_config(std::move(config)) {}

FireWireDriver::~FireWireDriver()
{
    // Takes the registration and every interface path out of the namespace, so no entry outlives
    // the driver.
    if (m_installed)
    {
        Uninstall();
    }
}

void FireWireDriver::Install()
{
    std::vector<std::pair<std::string, bool>> changes;
    {
        std::lock_guard lock(m_mutex);
        // m_installed is set under the lock before any namespace call, so a repeated Install
        // returns here and registers nothing twice.
        if (m_installed)
        {
            return;
        }
        m_installed = true;
        // Clearing m_removed lets control files opened before an Uninstall answer again after
        // reinstalling.
        m_removed = false;
    }
    win::DeviceNamespace::Instance().RegisterControlDevice(KIV_DRIVER_GUID_TEXT, m_controlDevice);
    // Ids are collected under the lock, then AddDeviceInterface runs unlocked because it takes
    // m_mutex itself and calls into the namespace.
    std::vector<win::DWORD> ids;
    {
        std::lock_guard lock(m_mutex);
        for (const FireWireDevice& device : m_config.devices)
        {
            if (device.hasInterface)
            {
                ids.push_back(device.id);
            }
        }
    }
    for (win::DWORD id : ids)
    {
        AddDeviceInterface(id);
    }
}

void FireWireDriver::Uninstall()
{
    std::map<win::DWORD, std::string> paths;
    {
        std::lock_guard lock(m_mutex);
        if (!m_installed)
        {
            return;
        }
        m_installed = false;
        // Handles stay open. m_removed makes each of them answer ERROR_DEVICE_NOT_CONNECTED until
        // the next Install.
        m_removed = true;
        // Swapping the paths out lets the namespace removals below run without holding m_mutex,
        // and leaves m_interfacePaths empty for a later Install.
        paths.swap(m_interfacePaths);
    }
    win::DeviceNamespace::Instance().UnregisterControlDevice(KIV_DRIVER_GUID_TEXT);
    for (const auto& [id, path] : paths)
    {
        win::DeviceNamespace::Instance().RemoveInterface(path);
    }
}

std::shared_ptr<win::DeviceFile> FireWireDriver::OpenControl(win::DWORD& error)
{
    std::lock_guard lock(m_mutex);
    // A nonzero error set by RefuseOpens fails every control open until ClearFaults or
    // RefuseOpens(0). Interface opens are not affected.
    if (m_openError != 0)
    {
        error = m_openError;
        return nullptr;
    }
    // The handle is shared between the returned file and m_handles, so event queueing and the
    // counters can reach it while the file owns its lifetime.
    auto handle = std::make_shared<Handle>();
    handle->id = m_nextHandleId++;
    m_handles[handle->id] = handle;
    return std::make_shared<ControlFile>(shared_from_this(), handle);
}

std::shared_ptr<win::DeviceFile> FireWireDriver::OpenDeviceInterface(win::DWORD deviceId, win::DWORD& error)
{
    std::lock_guard lock(m_mutex);
    // A device removed after its interface was listed can no longer be opened.
    if (FindDeviceLocked(deviceId) == nullptr)
    {
        error = win::ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    return std::make_shared<InterfaceFile>(shared_from_this(), deviceId);
}

// Caller must hold m_mutex and afterwards signal whatever this leaves in m_toSignal. An id already
// erased is ignored.
void FireWireDriver::CloseHandleLocked(win::DWORD handleId)
{
    auto it = m_handles.find(handleId);
    if (it == m_handles.end())
    {
        return;
    }
    // A bracket ends with the handle that opened it, as when its program ends between Begin and
    // End: otherwise the driver would hold back every client's events for good.
    const int open = std::min(it->second->openConfigChanges, m_configChangeDepth);
    // The registration ends with its handle.
    m_handles.erase(it);
    // The min covers END requests from other handles, which also lower the global depth. Example:
    // A begins twice (depth 2, A holds 2), B sends End (depth 1), then A closes: open = min(2, 1)
    // = 1, depth drops to 0 and the held events are released.
    if (open > 0)
    {
        m_configChangeDepth -= open;
        if (m_configChangeDepth == 0)
        {
            ReleaseHeldEventsLocked();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Requests on the control device

win::DWORD FireWireDriver::HandleControl(Handle& handle, win::DWORD code, const win::BYTE* in, win::DWORD inSize,
                                         win::BYTE* out, win::DWORD outSize, win::DWORD& bytes)
{
    // Collects the event handles queued during this request so they are set after m_mutex is
    // released.
    std::vector<win::HANDLE> toSignal;
    win::DWORD result = 0;
    {
        std::lock_guard lock(m_mutex);
        bytes = 0;
        win::DWORD faultBytes = 0;
        const KivRequestInfo* info = FindKivRequest(code);
        // The checks run in a fixed order. Removal overrides everything, and an injected fault
        // fires even for codes missing from the request table.
        if (m_removed)
        {
            // The driver was taken out of the system: what was opened before answers nothing.
            result = win::ERROR_DEVICE_NOT_CONNECTED;
        }
        else if (TakeFault(code, result, faultBytes))
        {
            bytes = std::min(faultBytes, outSize);
        }
        else if (info == nullptr)
        {
            result = win::ERROR_INVALID_FUNCTION;
        }
        else if (inSize < info->InSize || (info->InSize > 0 && in == nullptr))
        {
            result = win::ERROR_INVALID_PARAMETER;
        }
        else if (outSize < info->OutSize)
        {
            result = win::ERROR_INSUFFICIENT_BUFFER;
        }
        else
        {
            // The reply is sized by the request table, not by outSize. Dispatch works into this
            // zeroed buffer, and the client's buffer is written only on success.
            std::vector<win::BYTE> reply(info->OutSize, 0);
            result = Dispatch(handle, code, in, reply);
            if (result == 0)
            {
                // ShapeReply can only shorten the reply, so the copy below never exceeds outSize,
                // which was checked against the table size above.
                ShapeReply(code, reply);
                if (!reply.empty())
                {
                    std::memcpy(out, reply.data(), reply.size());
                }
                bytes = static_cast<win::DWORD>(reply.size());
            }
        }
        // Every control request is logged, failed or not, with the handle id and device id 0.
        Log(handle.id, 0, code, in, inSize, result);
        toSignal.swap(m_toSignal);
    }
    SignalAll(toSignal);
    return result;
}

win::DWORD FireWireDriver::Dispatch(Handle& handle, win::DWORD code, const win::BYTE* in,
                                    std::vector<win::BYTE>& reply)
{
    // Caller holds m_mutex and has already checked the input and output sizes for the code. A
    // nonzero return leaves the reply unused.
    switch (code)
    {
    case IOCTL_KIV_GET_DRIVER_VERSION:
    {
        _KIV_DRIVER_VERSION version{};
        version.Major = m_config.majorVersion;
        version.Minor = m_config.minorVersion;
        Put(reply, version);
        return 0;
    }
    case IOCTL_KIV_GET_ACTIVE_DEVICE_COUNTS:
    {
        // The counts come from SetActiveDeviceCounts and also gate IOCTL_KIV_SET_SAMPLE_RATE.
        _KIV_ACTIVE_DEVICE_COUNTS counts{{m_config.activeCounts[0], m_config.activeCounts[1]}};
        Put(reply, counts);
        return 0;
    }
    case IOCTL_KIV_GET_INCLUDE_DEVICE_NAME_FLAG:
        Put(reply, m_config.includeDeviceName);
        return 0;
    case IOCTL_KIV_SET_INCLUDE_DEVICE_NAME_FLAG:
    {
        auto flag = Take<win::DWORD>(in);
        // Only 0 and 1 are accepted.
        if (flag > 1)
        {
            return win::ERROR_INVALID_PARAMETER;
        }
        m_config.includeDeviceName = flag;
        return 0;
    }
    case IOCTL_KIV_REGISTER_NOTIFICATION_EVENT:
    {
        auto value = Take<win::DWORD>(in);
        // The value must resolve to a live handle in the handle table. Registering again replaces
        // the previous handle and drops the events queued for it.
        if (value == 0 || !win::LookupHandle(win::HandleFromValue(value)))
        {
            return win::ERROR_INVALID_HANDLE;
        }
        handle.eventValue = value;
        handle.events.clear();
        return 0;
    }
    case IOCTL_KIV_UNREGISTER_NOTIFICATION_EVENT:
        // The handle stays open, but QueueEventLocked skips it until it registers again.
        handle.eventValue = 0;
        handle.events.clear();
        return 0;
    case IOCTL_KIV_GET_NEXT_EVENT:
    {
        if (handle.events.empty())
        {
            // Clients drain by repeating this request until it fails with ERROR_NO_MORE_ITEMS.
            return win::ERROR_NO_MORE_ITEMS;
        }
        _KIV_DRIVER_EVENT event{};
        event.EventType = handle.events.front();
        handle.events.pop_front();
        Put(reply, event);
        return 0;
    }
    case IOCTL_KIV_GET_DEVICE_LIST:
    {
        _KIV_DEVICE_ID_LIST list{};
        // Stable ranking keeps the configuration order among equal ranks. Devices beyond
        // KIV_MAX_DEVICES are left out.
        for (const FireWireDevice* device : RankedDevicesLocked())
        {
            if (list.Count == KIV_MAX_DEVICES)
            {
                break;
            }
            list.DeviceIDs[list.Count++] = device->id;
        }
        Put(reply, list);
        return 0;
    }
    case IOCTL_KIV_GET_CHANNEL_LISTS:
    {
        // Channels in the order ASIO hosts see them: by device rank.
        _KIV_CHANNEL_ID_LISTS lists{};
        for (const FireWireDevice* device : RankedDevicesLocked())
        {
            for (const FireWireChannel& channel : device->inputs)
            {
                // Past KIV_MAX_CHANNELS, channels in that direction are dropped without error
                // while the other direction keeps filling.
                if (lists.InputCount < KIV_MAX_CHANNELS)
                {
                    lists.InputChannelIDs[lists.InputCount++] = channel.id;
                }
            }
            for (const FireWireChannel& channel : device->outputs)
            {
                if (lists.OutputCount < KIV_MAX_CHANNELS)
                {
                    lists.OutputChannelIDs[lists.OutputCount++] = channel.id;
                }
            }
        }
        Put(reply, lists);
        return 0;
    }
    case IOCTL_KIV_GET_DOMAIN_SYNCH_MODE:
    {
        _KIV_DOMAIN_SYNCH_MODE_INFO info{0, m_config.domainSynchMode, m_config.clockMasterDeviceId};
        Put(reply, info);
        return 0;
    }
    case IOCTL_KIV_SET_DOMAIN_SYNCH_MODE:
    {
        auto info = Take<_KIV_DOMAIN_SYNCH_MODE_INFO>(in);
        win::DWORD master = 0;
        // External needs an existing clock master. Internal always stores master 0, so a master id
        // sent with Internal is ignored.
        if (info.DomainSynchMode == DomainSynch_External)
        {
            if (FindDeviceLocked(info.ClockMasterDeviceID) == nullptr)
            {
                return win::ERROR_INVALID_PARAMETER;
            }
            master = info.ClockMasterDeviceID;
        }
        else if (info.DomainSynchMode != DomainSynch_Internal)
        {
            return win::ERROR_INVALID_PARAMETER;
        }
        // An event is announced only on an actual change. Repeating the current mode and master
        // succeeds silently.
        if (m_config.domainSynchMode != info.DomainSynchMode || m_config.clockMasterDeviceId != master)
        {
            m_config.domainSynchMode = info.DomainSynchMode;
            m_config.clockMasterDeviceId = master;
            AnnounceLocked(EvtType_DomainConfigurationChanged);
        }
        return 0;
    }
    case IOCTL_KIV_GET_SAMPLE_RATE_MODE:
    {
        _KIV_SAMPLE_RATE_MODE mode{0, m_config.sampleRateMode};
        Put(reply, mode);
        return 0;
    }
    case IOCTL_KIV_SET_SAMPLE_RATE_MODE:
    {
        auto mode = Take<_KIV_SAMPLE_RATE_MODE>(in);
        if (mode.SampleRateMode != SampleRateMode_Manual && mode.SampleRateMode != SampleRateMode_Automatic)
        {
            return win::ERROR_INVALID_PARAMETER;
        }
        if (m_config.sampleRateMode != mode.SampleRateMode)
        {
            m_config.sampleRateMode = mode.SampleRateMode;
            AnnounceLocked(EvtType_DomainConfigurationChanged);
        }
        return 0;
    }
    case IOCTL_KIV_GET_SAMPLE_RATE_INFO:
    {
        _KIV_SAMPLE_RATE_INFO info{};
        info.CurrentSampleRate = m_config.sampleRate;
        for (win::DWORD rate : m_config.sampleRates)
        {
            if (info.SampleRateCount == KIV_MAX_SAMPLE_RATES)
            {
                break;
            }
            info.SampleRates[info.SampleRateCount++] = rate;
        }
        Put(reply, info);
        return 0;
    }
    case IOCTL_KIV_SET_SAMPLE_RATE:
    {
        auto rate = Take<_KIV_SAMPLE_RATE>(in);
        // Refused while either active count is nonzero. This is checked before the rate itself, so
        // an unsupported rate sent while devices are active reports KIV_ERR_DEVICE_IN_USE.
        if (m_config.activeCounts[0] != 0 || m_config.activeCounts[1] != 0)
        {
            return KIV_ERR_DEVICE_IN_USE;
        }
        if (std::find(m_config.sampleRates.begin(), m_config.sampleRates.end(), rate.SampleRate) ==
            m_config.sampleRates.end())
        {
            return win::ERROR_INVALID_PARAMETER;
        }
        if (m_config.sampleRate != rate.SampleRate)
        {
            m_config.sampleRate = rate.SampleRate;
            AnnounceLocked(EvtType_StreamingRestarted);
        }
        return 0;
    }
    case IOCTL_KIV_GET_DEVICE_SYNCH_MODE_INFO:
    {
        // The first input DWORD is the device id.
        const FireWireDevice* device = FindDeviceLocked(Take<win::DWORD>(in));
        if (device == nullptr)
        {
            return win::ERROR_DEVICE_NOT_CONNECTED;
        }
        _KIV_DEVICE_SYNCH_MODE_INFO info{};
        info.DeviceID = device->id;
        auto fill = [](_KIV_SYNCH_MODE& mode, const FireWireSynchMode& from) {
            mode.Type = from.type;
            mode.ID = from.id;
            WriteField(mode.Name, from.name);
        };
        // An out-of-range current index leaves CurrentMode zeroed while the mode list is still
        // filled.
        if (device->currentSynchMode < device->synchModes.size())
        {
            fill(info.CurrentMode, device->synchModes[device->currentSynchMode]);
        }
        for (const FireWireSynchMode& mode : device->synchModes)
        {
            if (info.ModeCount == KIV_MAX_SYNCH_MODES)
            {
                break;
            }
            fill(info.Modes[info.ModeCount++], mode);
        }
        Put(reply, info);
        return 0;
    }
    case IOCTL_KIV_SET_DEVICE_SYNCH_MODE:
    {
        auto request = Take<_KIV_DEVICE_SYNCH_MODE>(in);
        FireWireDevice* device = FindDeviceLocked(request.DeviceID);
        if (device == nullptr)
        {
            return win::ERROR_DEVICE_NOT_CONNECTED;
        }
        // A mode is chosen by its type and id pair. The first match wins, and no match is
        // ERROR_INVALID_PARAMETER.
        for (std::size_t i = 0; i < device->synchModes.size(); ++i)
        {
            if (device->synchModes[i].type == request.Type && device->synchModes[i].id == request.ID)
            {
                if (device->currentSynchMode != i)
                {
                    device->currentSynchMode = i;
                    AnnounceLocked(EvtType_DomainConfigurationChanged);
                }
                return 0;
            }
        }
        return win::ERROR_INVALID_PARAMETER;
    }
    case IOCTL_KIV_GET_DEVICE_PROPERTIES:
    {
        const FireWireDevice* device = FindDeviceLocked(Take<win::DWORD>(in));
        if (device == nullptr)
        {
            return win::ERROR_DEVICE_NOT_CONNECTED;
        }
        _KIV_DEVICE_PROPERTIES properties{};
        properties.DeviceID = device->id;
        properties.Rank = device->rank;
        WriteField(properties.Name, device->name);
        WriteField(properties.SerialNumber, device->serialNumber);
        Put(reply, properties);
        return 0;
    }
    case IOCTL_KIV_SET_DEVICE_PROPERTIES:
    {
        auto properties = Take<_KIV_DEVICE_PROPERTIES>(in);
        FireWireDevice* device = FindDeviceLocked(properties.DeviceID);
        if (device == nullptr)
        {
            return win::ERROR_DEVICE_NOT_CONNECTED;
        }
        // The serial number is the device's own and cannot be written.
        device->rank = properties.Rank;
        device->name = ReadName(properties.Name);
        return 0;
    }
    case IOCTL_KIV_GET_STREAM_STATUS:
    {
        const FireWireDevice* device = FindDeviceLocked(Take<win::DWORD>(in));
        if (device == nullptr)
        {
            return win::ERROR_DEVICE_NOT_CONNECTED;
        }
        _KIV_STREAM_STATUS status{};
        // The Reserved word of the record carries the device id.
        status.Reserved = device->id;
        for (win::DWORD p = 0; p < KIV_PLUG_COUNT; ++p)
        {
            const FireWirePlug& plug = device->plugs[p];
            _KIV_PLUG_STATUS& out = status.Plugs[p];
            out.State = plug.state;
            out.ErrorCode = plug.errorCode;
            out.IsochronousStreamNumber = plug.isochronousStreamNumber;
            // Every plug reports the driver-wide rate. Only the list of supported rates is per
            // plug.
            out.CurrentSampleRate = m_config.sampleRate;
            for (win::DWORD rate : plug.sampleRates)
            {
                if (out.SampleRateCount == KIV_MAX_SAMPLE_RATES)
                {
                    break;
                }
                out.SampleRates[out.SampleRateCount++] = rate;
            }
        }
        Put(reply, status);
        return 0;
    }
    case IOCTL_KIV_GET_CHANNEL_PROPERTIES:
    {
        win::DWORD channelId = Take<win::DWORD>(in);
        win::DWORD deviceId = 0;
        const FireWireChannel* channel = FindChannelLocked(channelId, &deviceId);
        if (channel == nullptr)
        {
            return win::ERROR_DEVICE_NOT_CONNECTED;
        }
        // The first word carries the channel id back to the driver when the record is set.
        _KIV_CHANNEL_PROPERTIES properties{};
        properties.Reserved0 = channel->id;
        properties.DeviceID = deviceId;
        properties.Reserved8 = (channel->id & 0x80) ? 1 : 0;
        WriteField(properties.HardwareName, channel->hardwareName);
        WriteField(properties.Name, channel->name);
        Put(reply, properties);
        return 0;
    }
    case IOCTL_KIV_SET_CHANNEL_PROPERTIES:
    {
        auto properties = Take<_KIV_CHANNEL_PROPERTIES>(in);
        // The channel is found by the id returned in Reserved0 by
        // IOCTL_KIV_GET_CHANNEL_PROPERTIES. Only the name is applied.
        FireWireChannel* channel = FindChannelLocked(properties.Reserved0, nullptr);
        if (channel == nullptr)
        {
            return win::ERROR_DEVICE_NOT_CONNECTED;
        }
        channel->name = ReadName(properties.Name);
        return 0;
    }
    case IOCTL_KIV_BEGIN_CONFIG_CHANGE:
        // The count is kept both globally and per handle, so CloseHandleLocked can undo the
        // brackets of a handle that goes away.
        ++m_configChangeDepth;
        ++handle.openConfigChanges;
        return 0;
    case IOCTL_KIV_END_CONFIG_CHANGE:
        // An End from a handle with no open bracket still lowers the global depth, which never
        // goes below 0. The depth reaching 0 releases the held events.
        if (handle.openConfigChanges > 0)
        {
            --handle.openConfigChanges;
        }
        if (m_configChangeDepth > 0 && --m_configChangeDepth == 0)
        {
            ReleaseHeldEventsLocked();
        }
        return 0;
    case IOCTL_KIV_GET_STREAM_BUFFER_DEPTH:
    {
        const FireWireDepth& depth = m_config.streamDepth;
        _KIV_STREAM_BUFFER_DEPTH record{depth.minimum, depth.maximum, depth.step, depth.current};
        Put(reply, record);
        return 0;
    }
    case IOCTL_KIV_SET_STREAM_BUFFER_DEPTH:
    {
        auto record = Take<_KIV_STREAM_BUFFER_DEPTH>(in);
        if (win::DWORD error = DepthIsValid(m_config.streamDepth, record.CurrentDepth))
        {
            return error;
        }
        if (m_config.streamDepth.current != record.CurrentDepth)
        {
            m_config.streamDepth.current = record.CurrentDepth;
            AnnounceLocked(EvtType_StreamingRestarted);
        }
        return 0;
    }
    case IOCTL_KIV_GET_ASIO_BUFFER_DEPTH:
    case IOCTL_KIV_GET_WDM_BUFFER_DEPTH:
    {
        const FireWireDepth& depth =
            code == IOCTL_KIV_GET_ASIO_BUFFER_DEPTH ? m_config.asioDepth : m_config.wdmDepth;
        // SamplesLocked converts the current depth at the current sample rate, so the sample count
        // changes with the rate.
        _KIV_BUFFER_DEPTH record{depth.current, depth.minimum, depth.step, SamplesLocked(depth.current)};
        Put(reply, record);
        return 0;
    }
    case IOCTL_KIV_SET_ASIO_BUFFER_DEPTH:
    case IOCTL_KIV_SET_WDM_BUFFER_DEPTH:
    {
        const bool asio = code == IOCTL_KIV_SET_ASIO_BUFFER_DEPTH;
        FireWireDepth& depth = asio ? m_config.asioDepth : m_config.wdmDepth;
        // Samples is the driver's to compute; what a client sends there is ignored.
        auto record = Take<_KIV_BUFFER_DEPTH>(in);
        if (win::DWORD error = DepthIsValid(depth, record.CurrentDepth))
        {
            return error;
        }
        if (depth.current != record.CurrentDepth)
        {
            depth.current = record.CurrentDepth;
            // An ASIO depth change announces EvtType_AsioBufferSizeChanged, while a WDM depth
            // change announces EvtType_StreamingRestarted.
            AnnounceLocked(asio ? EvtType_AsioBufferSizeChanged : EvtType_StreamingRestarted);
        }
        return 0;
    }
    case IOCTL_KIV_GET_ASIO_STATISTICS:
    {
        _KIV_ASIO_STATISTICS statistics{};
        statistics.DropOutCount = m_config.dropOutCount;
        Put(reply, statistics);
        return 0;
    }
    default:
        return win::ERROR_INVALID_FUNCTION;
    }
}

// ---------------------------------------------------------------------------------------------
// Requests on a device's own interface: answered pending, completed from a scheduled action

win::DWORD FireWireDriver::HandleInterface(win::DWORD deviceId, win::DWORD code, win::DWORD inSize,
                                           win::DWORD outSize, win::DWORD& bytes,
                                           const std::shared_ptr<win::IoCompletion>& completion)
{
    // Errors return synchronously and never touch the completion. Only a successful request
    // returns ERROR_IO_PENDING.
    std::lock_guard lock(m_mutex);
    bytes = 0;
    win::DWORD result = 0;
    win::DWORD faultBytes = 0;
    std::vector<win::BYTE> reply;
    const FireWireDevice* device = FindDeviceLocked(deviceId);
    // An injected fault fires before the device lookup, so it applies even to devices that have
    // been removed.
    if (TakeFault(code, result, faultBytes))
    {
        bytes = std::min(faultBytes, outSize);
    }
    else if (device == nullptr)
    {
        result = win::ERROR_DEVICE_NOT_CONNECTED;
    }
    else if (code == IOCTL_KIV_GET_DRIVER_VERSION)
    {
        _KIV_DRIVER_VERSION version{};
        version.Major = m_config.majorVersion;
        version.Minor = m_config.minorVersion;
        // A version set by SetDeviceInterfaceVersion overrides the driver-wide version for this
        // device only.
        auto it = m_deviceVersions.find(deviceId);
        if (it != m_deviceVersions.end())
        {
            version.Major = it->second.first;
            version.Minor = it->second.second;
        }
        reply.resize(sizeof(version));
        Put(reply, version);
    }
    else if (code == IOCTL_KIV_GET_INTERFACE_FLAGS)
    {
        reply.resize(sizeof(win::DWORD));
        Put(reply, device->interfaceFlags);
    }
    else
    {
        result = win::ERROR_INVALID_FUNCTION;
    }
    // Unlike control requests, the reply size is known only after it is built, so the output size
    // is checked here.
    if (result == 0 && outSize < reply.size())
    {
        result = win::ERROR_INSUFFICIENT_BUFFER;
    }
    if (result != 0)
    {
        Log(0, deviceId, code, nullptr, inSize, result);
        return result;
    }
    ShapeReply(code, reply);
    // Logged as pending before completion, with no input bytes recorded.
    Log(0, deviceId, code, nullptr, inSize, win::ERROR_IO_PENDING);
    if (m_interfaceNeverCompletes)
    {
        // Held until CompleteHeldInterfaceRequests. The client's request stays pending until then.
        m_heldCompletions.emplace_back(completion, std::move(reply));
    }
    else
    {
        win::GetClock().Schedule(win::MillisToMicros(m_config.interfaceCompletionDelayMs),
                                 [completion, reply = std::move(reply)] {
                                     completion->Complete(0, reply.data(), static_cast<win::DWORD>(reply.size()));
                                 });
    }
    return win::ERROR_IO_PENDING;
}

// ---------------------------------------------------------------------------------------------
// Events

void FireWireDriver::AnnounceLocked(win::DWORD type)
{
    // While any bracket is open, each event type is kept once, in order of first occurrence. Three
    // rate changes inside a bracket release a single EvtType_StreamingRestarted.
    if (m_configChangeDepth > 0)
    {
        if (std::find(m_heldEvents.begin(), m_heldEvents.end(), type) == m_heldEvents.end())
        {
            m_heldEvents.push_back(type);
        }
        return;
    }
    QueueEventLocked(type, m_toSignal);
}

void FireWireDriver::ReleaseHeldEventsLocked()
{
    std::vector<win::DWORD> held;
    // Swapping empties m_heldEvents before queueing, so the held list starts clean for the next
    // bracket.
    held.swap(m_heldEvents);
    for (win::DWORD type : held)
    {
        QueueEventLocked(type, m_toSignal);
    }
}

void FireWireDriver::QueueEventLocked(win::DWORD type, std::vector<win::HANDLE>& toSignal)
{
    for (auto& [id, handle] : m_handles)
    {
        if (handle->eventValue == 0)
        {
            continue;
        }
        // A full queue drops its oldest event, so a client that never drains keeps only the latest
        // 64.
        if (handle->events.size() == EVENT_QUEUE_CAPACITY)
        {
            handle->events.pop_front();
        }
        handle->events.push_back(type);
        // A handle is added once per event, so the same event handle can appear several times and
        // is then set several times.
        toSignal.push_back(win::HandleFromValue(handle->eventValue));
    }
}

// Callers run this after releasing m_mutex.
void FireWireDriver::SignalAll(const std::vector<win::HANDLE>& events)
{
    for (win::HANDLE event : events)
    {
        // A client that closed its event meanwhile simply misses the signal.
        win::SetEvent(event);
    }
}

// Queues directly and bypasses AnnounceLocked, so the event goes out even while a configuration
// bracket is open.
void FireWireDriver::QueueEvent(win::DWORD type)
{
    std::vector<win::HANDLE> toSignal;
    {
        std::lock_guard lock(m_mutex);
        QueueEventLocked(type, toSignal);
    }
    SignalAll(toSignal);
}

std::size_t FireWireDriver::RegisteredHandleCount() const
{
    std::lock_guard lock(m_mutex);
    // Counts only handles with a registered event. OpenHandleCount counts every open handle.
    return static_cast<std::size_t>(std::count_if(m_handles.begin(), m_handles.end(),
                                                  [](const auto& entry) { return entry.second->eventValue != 0; }));
}

std::size_t FireWireDriver::PendingEventCount(win::DWORD handleId) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_handles.find(handleId);
    // An unknown or already closed handle reports 0.
    return it == m_handles.end() ? 0 : it->second->events.size();
}

std::size_t FireWireDriver::OpenHandleCount() const
{
    std::lock_guard lock(m_mutex);
    return m_handles.size();
}

// ---------------------------------------------------------------------------------------------
// State

FireWireConfig FireWireDriver::Config() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can read it without holding the lock.
    return m_config;
}

void FireWireDriver::SetInterfaceVersion(win::BYTE major, win::BYTE minor)
{
    std::lock_guard lock(m_mutex);
    // Applies to control version requests and to interfaces that have no per-device override.
    m_config.majorVersion = major;
    m_config.minorVersion = minor;
}

void FireWireDriver::SetDeviceInterfaceVersion(win::DWORD deviceId, win::BYTE major, win::BYTE minor)
{
    std::lock_guard lock(m_mutex);
    m_deviceVersions[deviceId] = {major, minor};
}

void FireWireDriver::SetActiveDeviceCounts(win::DWORD first, win::DWORD second)
{
    std::lock_guard lock(m_mutex);
    // Nonzero counts make IOCTL_KIV_SET_SAMPLE_RATE fail with KIV_ERR_DEVICE_IN_USE.
    m_config.activeCounts[0] = first;
    m_config.activeCounts[1] = second;
}

void FireWireDriver::SetDropOutCount(win::DWORD count)
{
    std::lock_guard lock(m_mutex);
    m_config.dropOutCount = count;
}

void FireWireDriver::SetPlug(win::DWORD deviceId, win::DWORD plug, const FireWirePlug& status)
{
    std::lock_guard lock(m_mutex);
    FireWireDevice* device = FindDeviceLocked(deviceId);
    // An unknown device or a plug index of KIV_PLUG_COUNT or more is ignored.
    if (device != nullptr && plug < KIV_PLUG_COUNT)
    {
        device->plugs[plug] = status;
    }
}

void FireWireDriver::SetDeviceName(win::DWORD deviceId, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (FireWireDevice* device = FindDeviceLocked(deviceId))
    {
        // No event is announced and the length is not limited here. WriteField truncates the name
        // when it is reported.
        device->name = name;
    }
}

void FireWireDriver::AddDevice(const FireWireDevice& device)
{
    bool addInterface = false;
    std::vector<win::HANDLE> toSignal;
    {
        std::lock_guard lock(m_mutex);
        // Ids are not checked for duplicates. FindDeviceLocked would return the first device with
        // a given id.
        m_config.devices.push_back(device);
        // An interface is added only while installed. Otherwise the next Install adds it.
        addInterface = m_installed && device.hasInterface;
        // Both events are held if a bracket is open. Otherwise they are queued now and signalled
        // below.
        AnnounceLocked(EvtType_BusReset);
        AnnounceLocked(EvtType_DomainConfigurationChanged);
        toSignal.swap(m_toSignal);
    }
    if (addInterface)
    {
        AddDeviceInterface(device.id);
    }
    SignalAll(toSignal);
}

void FireWireDriver::RemoveDevice(win::DWORD deviceId)
{
    // The interface goes first, outside the lock. It is removed even when the device is not in the
    // configuration.
    RemoveDeviceInterface(deviceId);
    std::vector<win::HANDLE> toSignal;
    {
        std::lock_guard lock(m_mutex);
        auto& devices = m_config.devices;
        auto it = std::find_if(devices.begin(), devices.end(),
                               [&](const FireWireDevice& device) { return device.id == deviceId; });
        if (it == devices.end())
        {
            return;
        }
        devices.erase(it);
        // A clock master that leaves hands the clock back to the PC driver.
        if (m_config.domainSynchMode == DomainSynch_External && m_config.clockMasterDeviceId == deviceId)
        {
            m_config.domainSynchMode = DomainSynch_Internal;
            m_config.clockMasterDeviceId = 0;
        }
        AnnounceLocked(EvtType_BusReset);
        AnnounceLocked(EvtType_DomainConfigurationChanged);
        toSignal.swap(m_toSignal);
    }
    SignalAll(toSignal);
}

void FireWireDriver::RemoveDeviceInterface(win::DWORD deviceId)
{
    std::string path;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_interfacePaths.find(deviceId);
        if (it == m_interfacePaths.end())
        {
            return;
        }
        path = it->second;
        m_interfacePaths.erase(it);
    }
    // The namespace is called without holding m_mutex, after the path has already left the map.
    win::DeviceNamespace::Instance().RemoveInterface(path);
}

void FireWireDriver::AddDeviceInterface(win::DWORD deviceId)
{
    std::string instanceId;
    {
        std::lock_guard lock(m_mutex);
        const FireWireDevice* device = FindDeviceLocked(deviceId);
        // Skips devices that are unknown, that already have an interface, or any device while the
        // driver is not installed.
        if (!m_installed || device == nullptr || m_interfacePaths.count(deviceId) != 0)
        {
            return;
        }
        // The instance id ends in the serial number, or in the decimal device id when the serial
        // is empty: device 7 ends in "\7".
        instanceId = "1394\\TERN&VX-FW\\" + (device->serialNumber.empty() ? std::to_string(deviceId) : device->serialNumber);
    }
    // The interface device holds the driver weakly, like the control device.
    auto interfaceDevice = std::make_shared<InterfaceDevice>(weak_from_this(), deviceId);
    std::string path = win::DeviceNamespace::Instance().AddInterface(KIV_DRIVER_GUID, instanceId, interfaceDevice);
    std::lock_guard lock(m_mutex);
    m_interfacePaths[deviceId] = path;
}

std::vector<std::string> FireWireDriver::InterfacePaths() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> paths;
    // Paths come out in configuration order, and devices without an interface are skipped.
    for (const FireWireDevice& device : m_config.devices)
    {
        auto it = m_interfacePaths.find(device.id);
        if (it != m_interfacePaths.end())
        {
            paths.push_back(it->second);
        }
    }
    return paths;
}

// Linear search that returns the first device with the id. The pointer is valid only while m_mutex
// is held and the device list is unchanged.
FireWireDevice* FireWireDriver::FindDeviceLocked(win::DWORD deviceId)
{
    for (FireWireDevice& device : m_config.devices)
    {
        if (device.id == deviceId)
        {
            return &device;
        }
    }
    return nullptr;
}

FireWireChannel* FireWireDriver::FindChannelLocked(win::DWORD channelId, win::DWORD* deviceId)
{
    for (FireWireDevice& device : m_config.devices)
    {
        // Inputs are searched before outputs, device by device. deviceId may be null when the
        // owner is not needed.
        for (auto* channels : {&device.inputs, &device.outputs})
        {
            for (FireWireChannel& channel : *channels)
            {
                if (channel.id == channelId)
                {
                    if (deviceId != nullptr)
                    {
                        *deviceId = device.id;
                    }
                    return &channel;
                }
            }
        }
    }
    return nullptr;
}

// The pointers point into m_config.devices and must be used before the lock is released or the
// device list changes.
std::vector<const FireWireDevice*> FireWireDriver::RankedDevicesLocked() const
{
    std::vector<const FireWireDevice*> ranked;
    for (const FireWireDevice& device : m_config.devices)
    {
        ranked.push_back(&device);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const FireWireDevice* a, const FireWireDevice* b) { return a->rank < b->rank; });
    return ranked;
}

win::DWORD FireWireDriver::SamplesLocked(win::DWORD depthUs) const
{
    // The 64-bit product prevents overflow. Example: 10000 µs at 48000 Hz gives 480000000 /
    // 1000000 = 480 samples.
    return static_cast<win::DWORD>(static_cast<std::uint64_t>(depthUs) * m_config.sampleRate / 1000000);
}

// ---------------------------------------------------------------------------------------------
// Log and faults

void FireWireDriver::Log(win::DWORD handleId, win::DWORD deviceId, win::DWORD code, const win::BYTE* in,
                         win::DWORD inSize, win::DWORD result)
{
    // Caller holds m_mutex. Input bytes are copied only when a buffer is given, and interface
    // requests record just the size.
    FireWireRequest entry;
    entry.time = win::GetClock().Now();
    entry.handleId = handleId;
    entry.deviceId = deviceId;
    entry.code = code;
    if (in != nullptr)
    {
        entry.input.assign(in, in + inSize);
    }
    entry.result = result;
    m_log.Add(std::move(entry));
}

std::vector<FireWireRequest> FireWireDriver::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_log.Entries();
}

std::size_t FireWireDriver::RequestsDropped() const
{
    std::lock_guard lock(m_mutex);
    return m_log.Dropped();
}

std::vector<FireWireRequest> FireWireDriver::Requests(win::DWORD code) const
{
    std::lock_guard lock(m_mutex);
    std::vector<FireWireRequest> matching;
    m_log.ForEach([&](const FireWireRequest& entry)
    {
        if (entry.code == code)
        {
            matching.push_back(entry);
        }
    });
    return matching;
}

// Builds the full filtered copy only to count it.
std::size_t FireWireDriver::RequestCount(win::DWORD code) const { return Requests(code).size(); }

void FireWireDriver::ClearRequests()
{
    std::lock_guard lock(m_mutex);
    m_log.Clear();
}

bool FireWireDriver::TakeFault(win::DWORD code, win::DWORD& error, win::DWORD& bytes)
{
    // Faults are matched in the order they were added, so the oldest fault for a code wins. The
    // iterator is erased only right before returning, so it is never used afterwards.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it)
    {
        Fault& fault = **it;
        if (fault.code != code)
        {
            continue;
        }
        error = fault.error;
        bytes = fault.bytes;
        if (fault.remaining > 0 && --fault.remaining == 0)
        {
            m_faults.erase(it);
        }
        return true;
    }
    return false;
}

void FireWireDriver::ShapeReply(win::DWORD code, std::vector<win::BYTE>& reply)
{
    // Patches for one code are applied in the order they were added, so a later patch overwrites
    // an earlier one where they overlap.
    auto range = m_patches.equal_range(code);
    for (auto it = range.first; it != range.second; ++it)
    {
        const auto& [offset, bytes] = it->second;
        // Bytes past the reply's end are dropped. A 4-byte patch at offset 6 of an 8-byte reply
        // writes only bytes 6 and 7.
        for (std::size_t i = 0; i < bytes.size() && offset + i < reply.size(); ++i)
        {
            reply[offset + i] = bytes[i];
        }
    }
    auto shortened = m_shortReplies.find(code);
    // Runs after the patches and only ever shortens. A limit at or above the reply size leaves it
    // unchanged.
    if (shortened != m_shortReplies.end() && shortened->second < reply.size())
    {
        reply.resize(shortened->second);
    }
}

void FireWireDriver::FailRequest(win::DWORD code, win::DWORD error, int times, win::DWORD bytes)
{
    std::lock_guard lock(m_mutex);
    // A count of 0 adds nothing. A negative count gives a fault that never runs out.
    if (times == 0)
    {
        return;
    }
    auto fault = std::make_shared<Fault>();
    fault->code = code;
    fault->error = error;
    fault->remaining = times;
    fault->bytes = bytes;
    m_faults.push_back(std::move(fault));
}

void FireWireDriver::ShortenReply(win::DWORD code, win::DWORD bytes)
{
    std::lock_guard lock(m_mutex);
    // A later call for the same code replaces the earlier limit.
    m_shortReplies[code] = bytes;
}

void FireWireDriver::PatchReply(win::DWORD code, win::DWORD offset, const std::vector<win::BYTE>& bytes)
{
    std::lock_guard lock(m_mutex);
    // Patches accumulate. Only ClearFaults removes them.
    m_patches.emplace(code, std::make_pair(offset, bytes));
}

void FireWireDriver::PatchReplyDword(win::DWORD code, win::DWORD offset, win::DWORD value)
{
    std::vector<win::BYTE> bytes(4);
    // The value is stored in the machine's native byte order.
    std::memcpy(bytes.data(), &value, 4);
    PatchReply(code, offset, bytes);
}

void FireWireDriver::RefuseOpens(win::DWORD error)
{
    std::lock_guard lock(m_mutex);
    m_openError = error;
}

void FireWireDriver::SetInterfaceCompletionDelay(win::DWORD ms)
{
    std::lock_guard lock(m_mutex);
    // Applies to requests issued after this call. Completions already scheduled keep their delay.
    m_config.interfaceCompletionDelayMs = ms;
}

void FireWireDriver::SetInterfaceNeverCompletes(bool never)
{
    std::lock_guard lock(m_mutex);
    m_interfaceNeverCompletes = never;
}

void FireWireDriver::CompleteHeldInterfaceRequests()
{
    decltype(m_heldCompletions) held;
    {
        std::lock_guard lock(m_mutex);
        // Completion runs after the lock is released, so a completion that issues another request
        // does not run under the driver's lock.
        held.swap(m_heldCompletions);
    }
    for (auto& [completion, reply] : held)
    {
        completion->Complete(0, reply.data(), static_cast<win::DWORD>(reply.size()));
    }
}

void FireWireDriver::ClearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_shortReplies.clear();
    m_patches.clear();
    m_openError = 0;
    // Held interface requests stay pending. The completion delay and the request log are not
    // reset.
    m_interfaceNeverCompletes = false;
}

} // namespace sim
