#pragma once

// The simulated FireWire audio driver. Its control device (named by the text of KIV_DRIVER_GUID)
// answers every request of the driver's control interface with the sizes, records and result
// codes a real driver gives; each FireWire device shows a device interface of the class
// KIV_DRIVER_GUID that answers the version and interface-flags requests, always pending.
//
// Every open of the control device is its own handle with its own event queue: a handle that
// registered an event gets the events queued from then on, and the driver signals the event
// with each one. Changes a real driver announces queue events too:
//   - a domain synch mode, sample-rate mode or device synch mode that changed:
//     EvtType_DomainConfigurationChanged;
//   - a sample rate, stream or WDM buffer depth that changed: EvtType_StreamingRestarted;
//   - an ASIO buffer depth that changed: EvtType_AsioBufferSizeChanged;
//   - a device that arrives or leaves: EvtType_BusReset, then EvtType_DomainConfigurationChanged.
// Inside a configuration bracket (BeginConfigChange ... EndConfigChange) the events wait, merged
// by type, until the outermost EndConfigChange.
//
// Tests see what the driver received in its request log (virtual timestamps) and inject the
// faults the system must survive.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/DeviceDriver.h"
#include "platform/time/Scheduler.h"
#include "sim/firewire/FireWireConfig.h"
#include "sim/log/LogRing.h"

namespace sim
{

struct FireWireRequest
{
    win::Micros time = 0;
    // The open the request came through: control-device handles count from 1; requests on a
    // device interface carry that device's id in `deviceId` (0 for the control device).
    win::DWORD handleId = 0;
    win::DWORD deviceId = 0;
    win::DWORD code = 0;
    std::vector<win::BYTE> input;
    win::DWORD result = 0;
};

class FireWireDriver : public std::enable_shared_from_this<FireWireDriver>
{
public:
    static std::shared_ptr<FireWireDriver> Create(FireWireConfig config = DefaultFireWireConfig());
    ~FireWireDriver();
    FireWireDriver(const FireWireDriver&) = delete;
    FireWireDriver& operator=(const FireWireDriver&) = delete;

    // Registers the control device and the device interfaces with the process's device
    // namespace; Uninstall removes them (open handles then fail as disconnected).
    void Install();
    void Uninstall();

    // A new open of the control device, as CreateFile makes one (for tests that drive the driver
    // without the namespace). Null with error set while opens are refused.
    std::shared_ptr<win::DeviceFile> OpenControl(win::DWORD& error);
    std::shared_ptr<win::DeviceFile> OpenDeviceInterface(win::DWORD deviceId, win::DWORD& error);

    // --- state, as the driver holds it
    FireWireConfig Config() const;
    void SetInterfaceVersion(win::BYTE major, win::BYTE minor);
    // The version one device's own interface reports (default: the driver's).
    void SetDeviceInterfaceVersion(win::DWORD deviceId, win::BYTE major, win::BYTE minor);
    void SetActiveDeviceCounts(win::DWORD first, win::DWORD second);
    void SetDropOutCount(win::DWORD count);
    void SetPlug(win::DWORD deviceId, win::DWORD plug, const FireWirePlug& status);
    void SetDeviceName(win::DWORD deviceId, const std::string& name);
    // Adds a device (its interface arrives when installed); removes one (its interface leaves).
    void AddDevice(const FireWireDevice& device);
    void RemoveDevice(win::DWORD deviceId);
    // Only the device interface leaves or comes back; the driver keeps the device.
    void RemoveDeviceInterface(win::DWORD deviceId);
    void AddDeviceInterface(win::DWORD deviceId);
    std::vector<std::string> InterfacePaths() const;

    // --- events
    // Queues an event for every handle that registered one and signals each handle's event.
    void QueueEvent(win::DWORD type);
    std::size_t RegisteredHandleCount() const;
    std::size_t PendingEventCount(win::DWORD handleId) const;
    std::size_t OpenHandleCount() const;

    // --- the request log
    // The kept requests, oldest first, and how many older ones the log no longer holds.
    std::vector<FireWireRequest> Requests() const;
    std::size_t RequestsDropped() const;
    // Requests with this code, in order.
    std::vector<FireWireRequest> Requests(win::DWORD code) const;
    std::size_t RequestCount(win::DWORD code) const;
    void ClearRequests();

    // --- faults
    // The next `times` requests with this code (every one when times < 0) fail with error and
    // report `bytes` as their count.
    void FailRequest(win::DWORD code, win::DWORD error, int times = -1, win::DWORD bytes = 0);
    // Replies to this code carry only the first `bytes` bytes (a short reply).
    void ShortenReply(win::DWORD code, win::DWORD bytes);
    // Overwrites bytes of every reply to this code at an offset (counts above capacity, text
    // fields without a terminator, values the driver would never send).
    void PatchReply(win::DWORD code, win::DWORD offset, const std::vector<win::BYTE>& bytes);
    void PatchReplyDword(win::DWORD code, win::DWORD offset, win::DWORD value);
    // Opens of the control device fail with this error (0: accept again).
    void RefuseOpens(win::DWORD error);
    // Per-device interface requests complete after this many ms, or never.
    void SetInterfaceCompletionDelay(win::DWORD ms);
    void SetInterfaceNeverCompletes(bool never);
    // Completes the interface requests held back by SetInterfaceNeverCompletes.
    void CompleteHeldInterfaceRequests();
    void ClearFaults();

private:
    class ControlFile;
    class InterfaceFile;
    class ControlDevice;
    class InterfaceDevice;
    struct Handle;
    struct Fault;

    explicit FireWireDriver(FireWireConfig config);

    win::DWORD HandleControl(Handle& handle, win::DWORD code, const win::BYTE* in, win::DWORD inSize, win::BYTE* out,
                             win::DWORD outSize, win::DWORD& bytes);
    win::DWORD Dispatch(Handle& handle, win::DWORD code, const win::BYTE* in, std::vector<win::BYTE>& reply);
    win::DWORD HandleInterface(win::DWORD deviceId, win::DWORD code, win::DWORD inSize, win::DWORD outSize,
                               win::DWORD& bytes, const std::shared_ptr<win::IoCompletion>& completion);
    void CloseHandleLocked(win::DWORD handleId);
    void Log(win::DWORD handleId, win::DWORD deviceId, win::DWORD code, const win::BYTE* in, win::DWORD inSize,
             win::DWORD result);
    bool TakeFault(win::DWORD code, win::DWORD& error, win::DWORD& bytes);
    void ShapeReply(win::DWORD code, std::vector<win::BYTE>& reply);

    // Announces a change; held back while a configuration bracket is open.
    void AnnounceLocked(win::DWORD type);
    void QueueEventLocked(win::DWORD type, std::vector<win::HANDLE>& toSignal);
    // Queues what a bracket held back, once the last bracket has closed.
    void ReleaseHeldEventsLocked();
    void SignalAll(const std::vector<win::HANDLE>& events);

    FireWireDevice* FindDeviceLocked(win::DWORD deviceId);
    FireWireChannel* FindChannelLocked(win::DWORD channelId, win::DWORD* deviceId);
    std::vector<const FireWireDevice*> RankedDevicesLocked() const;
    win::DWORD SamplesLocked(win::DWORD depthUs) const;
    void AddInterfaceLocked(FireWireDevice& device, std::vector<std::pair<std::string, bool>>& changes);

    mutable std::recursive_mutex m_mutex;
    FireWireConfig m_config;
    std::map<win::DWORD, std::pair<win::BYTE, win::BYTE>> m_deviceVersions;
    std::map<win::DWORD, std::string> m_interfacePaths;
    std::map<win::DWORD, std::shared_ptr<Handle>> m_handles;
    win::DWORD m_nextHandleId = 1;
    int m_configChangeDepth = 0;
    std::vector<win::DWORD> m_heldEvents;
    // Events queued under the lock, signalled once it is released.
    std::vector<win::HANDLE> m_toSignal;
    bool m_installed = false;
    // Set by Uninstall: handles opened while installed then fail as disconnected. A driver that
    // was never installed (tests that open it directly) still answers.
    bool m_removed = false;

    LogRing<FireWireRequest> m_log;
    std::vector<std::shared_ptr<Fault>> m_faults;
    std::map<win::DWORD, win::DWORD> m_shortReplies;
    std::multimap<win::DWORD, std::pair<win::DWORD, std::vector<win::BYTE>>> m_patches;
    win::DWORD m_openError = 0;
    bool m_interfaceNeverCompletes = false;
    std::vector<std::pair<std::shared_ptr<win::IoCompletion>, std::vector<win::BYTE>>> m_heldCompletions;

    std::shared_ptr<win::DeviceDriver> m_controlDevice;
};

} // namespace sim
