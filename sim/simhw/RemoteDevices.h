#pragma once

// The device side of a client of simhw: the world's control devices and device interfaces put
// into this process's device namespace as stand-ins that forward every open, request and close
// to simhw. The platform's own device layer stays in front of them, so overlapped requests,
// GetOverlappedResult, CancelIo and the untouched-buffer rules behave as with a world in the
// process. A driver event registered on a handle is this process's event: simhw signals its
// own and the stand-in sets the client's when told.
//
// Interface arrivals and removals are applied on a thread of their own: the platform sends
// WM_DEVICECHANGE to registered windows and waits for them, which must never hold up the
// replies that the window's thread may be waiting for.
//
// simhw may go away and come back (Detach, then Attach with the new link). While it is away the
// control devices are gone (CreateFile fails as for a driver that is not loaded), every
// interface is reported removed, and open handles fail as disconnected. When it is back, the
// interfaces arrive again, and the handles opened on a control device work again, as a driver's
// do when it comes back: each is opened anew in simhw, its event registered again.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/DeviceDriver.h"
#include "sim/simhw/SimHwConnection.h"

namespace sim::simhw
{

class RemoteDevices : public std::enable_shared_from_this<RemoteDevices>
{
public:
    RemoteDevices();
    ~RemoteDevices();
    RemoteDevices(const RemoteDevices&) = delete;
    RemoteDevices& operator=(const RemoteDevices&) = delete;

    // Registers stand-ins for what simhw listed at hello; the interfaces are present on return.
    void Install(std::shared_ptr<SimHwConnection> connection, const WorldInfo& info);
    // Takes them out of the namespace again.
    void Uninstall();

    // simhw went away: pending requests fail as disconnected, the control devices leave and
    // the interfaces are reported removed.
    void Detach();
    // simhw is back on a new link: the devices it lists come back and the handles opened on
    // control devices are opened there anew.
    void Attach(std::shared_ptr<SimHwConnection> connection, const WorldInfo& info);

    // The notices that belong to devices; false for any other.
    bool OnNotice(const Message& notice);

    class File;
    class Driver;

private:
    struct Change
    {
        enum class Kind
        {
            Arrived,
            Removed,
            AllRemoved,
        } kind = Kind::Arrived;
        win::GUID interfaceClass{};
        std::string path;
    };
    std::shared_ptr<SimHwConnection> Link();
    void RegisterControlDevices(const WorldInfo& info);
    void FailPending();
    void Queue(Change change);
    void Apply(const Change& change);
    void ApplyChanges();

    std::vector<std::string> m_controlDevices;

    std::mutex m_mutex;
    // The link of the moment; null while simhw is away.
    std::shared_ptr<SimHwConnection> m_connection;
    // Every open stand-in of a control device, to open anew when simhw is back.
    std::vector<std::weak_ptr<File>> m_controlFiles;
    // Open stand-in files by simhw's handle, for signals and completions.
    std::map<std::uint32_t, std::weak_ptr<File>> m_files;
    // Requests simhw may still complete, by request id, with the handle they went to.
    std::map<std::uint32_t, std::pair<std::uint32_t, std::shared_ptr<win::IoCompletion>>> m_pending;
    std::vector<std::string> m_interfaces;

    std::mutex m_changeMutex;
    std::condition_variable m_changeReady;
    std::deque<Change> m_changes;
    bool m_stopping = false;
    std::thread m_changeThread;

    friend class File;
    friend class Driver;
};

} // namespace sim::simhw
