#pragma once

// simhw's server: serves the installed world to the processes of this user over the socket.
// One thread runs everything: it accepts clients, reads their requests, runs the simulators'
// scheduled actions on the process clock and sends what they produce (replies, completions of
// pending device requests, signalled driver events, arrivals and removals of device interfaces,
// received MIDI and infrared bytes). The world's simulators therefore never see two threads.
//
// Each client's device files, MIDI and infrared connections and mixer opens are its own; a
// client that goes away (closed, killed, or refused for a broken frame) releases all of them.
//
// A client may offer shared rings (SharedRings.h) after its hello; its frames then travel
// through them and its socket only wakes a side that sleeps and tells when the client is gone.

#include <poll.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/log/LogRing.h"
#include "sim/simhw/SimHwProtocol.h"
#include "sim/simhw/SimHwSocket.h"
#include "sim/world/World.h"

namespace sim::simhw
{

class SimHwServer
{
public:
    // Serves the world; it must outlive the server.
    explicit SimHwServer(sim::World& world);
    ~SimHwServer();
    SimHwServer(const SimHwServer&) = delete;
    SimHwServer& operator=(const SimHwServer&) = delete;

    // Starts listening; false with error when the socket cannot be had (another simhw runs).
    bool Listen(const std::string& socketPath, std::string& error);
    // Runs the loop on the calling thread until a Stop request or RequestStop, or until nobody
    // can reach the server any more (its socket gone and its last client left).
    void Run();
    // Runs the loop on a thread of its own (tests), and ends it.
    void Start();
    void RequestStop();
    void Join();

    // Runs an action on the loop's thread (a test changing the world while clients watch).
    void Post(std::function<void()> action);

    // The server's own lines (clients coming and going, refused requests) with real time, the
    // last ones the log keeps.
    std::vector<std::string> ServerLog() const;
    // Where each of those lines is written as it is noted (standard error unless set); set
    // before Run.
    void SetLineSink(std::function<void(const std::string&)> sink);

private:
    struct Client;
    struct OpenFile;
    struct PendingIo;

    void Loop();
    // Whether the socket file at m_socketPath is still the one this server listens on; a
    // removed runtime folder or another simhw started in its place says no.
    bool SocketIsOurs() const;
    // Ends the loop once nobody can reach the server any more: its socket is gone and the last
    // client has left.
    void StopWhenUnreachable();
    // Waits for the sockets (fds, the clients' from index 2 on, in order) and the rings; false
    // when the sockets were not asked this turn (a ring had work and they were asked lately).
    bool Wait(std::vector<pollfd>& fds, win::Micros sleep, int& ready);
    bool RingsHaveWork();
    void Accept();
    void ReadFrom(Client& client);
    void ReadRing(Client& client);
    // Handles the whole frames in client.in.
    void HandleFrames(Client& client);
    void HandleOfferRings(Client& client, const Message& request);
    void Handle(Client& client, const Message& request);
    void HandleDeviceOpen(Client& client, const Message& request);
    void HandleIoControl(Client& client, const Message& request);
    void HandleMidiOpen(Client& client, const Message& request, bool input);
    void HandleIrda(Client& client, const Message& request);
    void HandleMixer(Client& client, const Message& request);
    void Refuse(Client& client, std::uint32_t id, const std::string& why);
    // Sends what the simulators produced before this answer first, unless the answer must lead.
    void Reply(Client& client, std::uint32_t id, Message reply, bool deliverQueuedFirst = true);
    void Send(Client& client, const Message& message);
    void Queue(std::uint32_t clientId, Message message);
    // What a port runs once it sent a client's bytes: the client is told, by handle and sequence.
    std::function<void()> SentNotice(std::uint32_t clientId, MsgType type, std::uint32_t handle, std::uint32_t seq);
    void Flush(Client& client);
    void Drop(Client& client, const std::string& why);
    void ReleaseAll(Client& client);
    void CloseFile(Client& client, std::uint32_t handle);

    void CheckPendingIo();
    void CheckEvents();
    void CheckInterfaces();
    void DeliverQueued();

    std::string StatusText() const;
    std::string LogText() const;
    void Note(const std::string& line);

    std::vector<WireInterface> PresentInterfaces() const;
    WorldInfo DescribeWorld() const;

    sim::World& m_world;
    int m_listen = -1;
    std::string m_socketPath;
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    std::chrono::steady_clock::time_point m_lastSocketCheck;
    // Set while accepting fails for want of descriptors: until when the listening socket is
    // left alone, and whether that was already noted.
    std::chrono::steady_clock::time_point m_acceptPausedUntil;
    bool m_acceptFailing = false;
    int m_wake = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;

    // Requests that come back to back are a burst (see BurstWait): the time of the last answer
    // and whether this turn of the loop took a request.
    BurstWait m_burst;
    std::chrono::steady_clock::time_point m_lastAnswered;
    bool m_tookRequest = false;
    std::chrono::steady_clock::time_point m_lastPolled;

    std::map<std::uint32_t, std::unique_ptr<Client>> m_clients;
    std::uint32_t m_nextClientId = 1;
    std::vector<std::unique_ptr<PendingIo>> m_pending;
    std::vector<WireInterface> m_interfaces;
    std::uint64_t m_interfaceChanges = 0;

    // Filled by simulator callbacks and Post; emptied by the loop.
    mutable std::mutex m_queueMutex;
    std::deque<std::pair<std::uint32_t, Message>> m_queued;
    std::vector<std::function<void()>> m_posted;

    mutable std::mutex m_logMutex;
    LogRing<std::string> m_log;
    std::function<void(const std::string&)> m_lineSink;
};

} // namespace sim::simhw
