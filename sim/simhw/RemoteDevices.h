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
    explicit RemoteDevices(std::shared_ptr<SimHwConnection> connection);
    ~RemoteDevices();
    RemoteDevices(const RemoteDevices&) = delete;
    RemoteDevices& operator=(const RemoteDevices&) = delete;

    // Registers stand-ins for what simhw listed at hello.
    void Install(const WorldInfo& info);
    // Takes them out of the namespace again.
    void Uninstall();

    // The notices that belong to devices; false for any other.
    bool OnNotice(const Message& notice);
    // simhw went away: requests still pending fail as disconnected.
    void OnDisconnected();

    class File;
    class Driver;

private:
    void ApplyChanges();

    std::shared_ptr<SimHwConnection> m_connection;
    std::vector<std::string> m_controlDevices;

    std::mutex m_mutex;
    // Open stand-in files by simhw's handle, for signals and completions.
    std::map<std::uint32_t, std::weak_ptr<File>> m_files;
    // Requests simhw may still complete, by request id, with the handle they went to.
    std::map<std::uint32_t, std::pair<std::uint32_t, std::shared_ptr<win::IoCompletion>>> m_pending;
    std::vector<std::string> m_interfaces;

    std::mutex m_changeMutex;
    std::condition_variable m_changeReady;
    std::deque<Message> m_changes;
    bool m_stopping = false;
    std::thread m_changeThread;

    friend class File;
    friend class Driver;
};

} // namespace sim::simhw
