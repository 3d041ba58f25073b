/*
 * Lets the processes of one user share a desktop through Unix stream sockets named after their
 * process ids, kept in a private folder. Each process binds its own socket and runs a service
 * thread that answers peers' requests (a window list, or a call on one of its top-level windows)
 * and also collects the answers to this process's own requests. A calling thread connects to each
 * peer, writes its request, hands the socket to the service thread through m_newExchanges and
 * Wake(), then waits on flags guarded by SignalMutex while still running messages sent to it.
 * Windows of other processes appear here as proxy handle values, mapped both ways under m_mutex,
 * so later calls can name the owning process and its own handle value.
 */
#include "platform/ui/DesktopService.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/base/Paths.h"
#include "platform/sync/Thread.h"
#include "platform/time/Waiting.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/DesktopProtocol.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WindowObject.h"

namespace win
{

namespace
{

using SteadyClock = std::chrono::steady_clock;
using desktop::CallReply;
using desktop::CallRequest;
using desktop::Op;
using desktop::WireWindow;

// A listing is answered by the peer's service thread at once; a call waits for the window's
// thread, which may be busy for a while (closing a program). Beyond these a peer counts as hung:
// the caller gets its answer and the program goes on.
constexpr int LIST_TIMEOUT_MS = 1000;
constexpr int CALL_TIMEOUT_MS = 5000;
// A peer that connects must deliver its request within this time.
constexpr auto REQUEST_ARRIVAL_LIMIT = std::chrono::seconds(2);
// Caps connections whose request has not arrived yet; Accept closes any beyond this count at once.
constexpr std::size_t MAX_INCOMING = 64;
// Used as the send time-out in WriteAll, so a peer that stops reading holds a writer for about one
// second per blocked send, as timeval {1, 0}.
constexpr int SEND_TIMEOUT_MS = 1000;

void Log(const std::string& text)
{
    std::cerr << "desktop: " << text << '\n';
}

// The path and its terminating NUL must fit in sun_path, so a path of exactly sizeof sun_path
// characters is refused; the copy of size() + 1 bytes includes that NUL.
bool SetSocketAddress(const std::string& path, sockaddr_un* address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
    {
        return false;
    }
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Asks the kernel for the pid and uid of the process at the other end; the length check makes sure
// the whole ucred was filled before its fields are trusted.
bool PeerCredentials(int fd, ucred* credentials)
{
    socklen_t length = sizeof *credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, credentials, &length) == 0 &&
           length == sizeof *credentials;
}

// Writes a whole answer or request; the socket is blocking with a send time-out here.
bool WriteAll(int fd, const std::string& bytes)
{
    // The flags are saved so they can be restored on every exit. The sockets are non-blocking for
    // poll, so blocking is switched on here to make send wait up to the time-out instead of
    // failing at once with EAGAIN.
    int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    timeval timeout{SEND_TIMEOUT_MS / 1000, (SEND_TIMEOUT_MS % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::size_t done = 0;
    while (done < bytes.size())
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the process.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        // A zero count, or any error other than EINTR (including the send time-out), ends the
        // write as failed.
        if (n <= 0)
        {
            ::fcntl(fd, F_SETFL, flags);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    ::fcntl(fd, F_SETFL, flags);
    return true;
}

// One request and one answer per connection, so answering also closes the socket; a failed write
// is ignored because nobody else waits on this connection.
void Answer(int fd, Op op, const std::string& payload)
{
    WriteAll(fd, desktop::EncodeFrame(op, payload));
    ::close(fd);
}

void AnswerCall(int fd, bool ok, DWORD error, LRESULT result)
{
    CallReply reply;
    reply.ok = ok;
    reply.error = error;
    reply.result = static_cast<std::int64_t>(result);
    Answer(fd, Op::CallReply, desktop::EncodeCallReply(reply));
}

// Reads what has arrived into buffer. False on end of stream or a read error.
bool ReadAvailable(int fd, std::string* buffer)
{
    // Drains the socket until recv would block. True means the socket is empty for now but still
    // open; end of stream (n == 0) and other errors give false.
    char chunk[4096];
    for (;;)
    {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0)
        {
            buffer->append(chunk, static_cast<std::size_t>(n));
            // More than HEADER_SIZE + MAX_PAYLOAD bytes (12 + 65536) cannot be one frame, so the
            // read stops as failed rather than growing the buffer.
            if (buffer->size() > desktop::HEADER_SIZE + desktop::MAX_PAYLOAD)
            {
                return false;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// A request of this process to a peer, waiting for its answer. The flags are guarded by
// SignalMutex; the service thread fills reply before setting done.
struct Exchange
{
    // Owned by the service thread once handed over; closed by Finish or DropCancelled.
    int fd = -1;
    std::string reply;
    bool done = false;
    // Set with done when the peer closed or sent a malformed header, or the service stopped.
    bool failed = false;
    // Set by the asking thread on time-out; the service thread then closes the socket and drops
    // the exchange.
    bool cancelled = false;
};

// A peer's connection to this process, until its request has arrived.
struct Incoming
{
    int fd = -1;
    // The peer's pid from its credentials, used only in log lines.
    pid_t pid = 0;
    std::string request;
    // When the connection was accepted, checked against REQUEST_ARRIVAL_LIMIT.
    SteadyClock::time_point since;
};

// A window as its own process names it: that process's id and the handle value there.
struct RemoteName
{
    DWORD pid = 0;
    DWORD value = 0;
};

enum class ExchangeResult
{
    Answered,
    PeerGone,
    TimedOut,
};

// The desktop is left to the process's end (see Desktop()), so its destructor never removes the
// socket of a program that returns from main or calls exit: this does, for the process that
// bound it only (a forked child that exits is not the socket's owner).
struct SocketAtExit
{
    std::mutex mutex;
    std::string path;
    pid_t owner = 0;
};

SocketAtExit& ExitSocket()
{
    // Allocated once and never destroyed, so the atexit handler finds it whatever order static
    // objects are torn down in.
    static auto* socket = new SocketAtExit;
    return *socket;
}

void RemoveSocketAtExit()
{
    SocketAtExit& socket = ExitSocket();
    std::lock_guard lock(socket.mutex);
    // A forked child inherits the record but has another pid, so only the process that bound the
    // socket unlinks it.
    if (socket.owner == ::getpid())
    {
        ::unlink(socket.path.c_str());
    }
}

void RemoveAtExit(const std::string& path)
{
    static std::once_flag registered;
    // Registers the handler once however many desktops start; only the latest path and owner are
    // kept.
    std::call_once(registered, [] { std::atexit(RemoveSocketAtExit); });
    SocketAtExit& socket = ExitSocket();
    std::lock_guard lock(socket.mutex);
    socket.path = path;
    socket.owner = ::getpid();
}

// Called after the destructor has unlinked the socket itself, so the exit handler does not unlink
// that path again. The path comparison leaves a newer registration untouched.
void ForgetAtExit(const std::string& path)
{
    SocketAtExit& socket = ExitSocket();
    std::lock_guard lock(socket.mutex);
    if (socket.path == path)
    {
        socket.owner = 0;
    }
}

// Start must succeed before use; CreateSharedDesktop does both and hands out only a started
// desktop.
class SharedDesktop final : public DesktopBackend
{
public:
    explicit SharedDesktop(std::string folder) : m_folder(std::move(folder)) {}

    // The service thread polls the listen socket and the wake pipe, so it is stopped and joined
    // before either is closed.
    ~SharedDesktop() override
    {
        m_stop.store(true);
        Wake();
        if (m_thread.joinable())
        {
            m_thread.join();
        }
        if (m_listen >= 0)
        {
            ::close(m_listen);
            ::unlink(m_socketPath.c_str());
            ForgetAtExit(m_socketPath);
        }
        for (int fd : m_wake)
        {
            if (fd >= 0)
            {
                ::close(fd);
            }
        }
    }

    bool Start(std::string* why)
    {
        // The name carries this process's id, as folder/4321.sock; Peers() and Connect rely on
        // exactly this form.
        m_socketPath = m_folder + "/" + std::to_string(::getpid()) + ".sock";
        sockaddr_un address;
        if (!SetSocketAddress(m_socketPath, &address))
        {
            *why = m_socketPath + ": path too long for a socket";
            return false;
        }
        // Non-blocking so Wake() never blocks on a full pipe and Serve can drain it until empty.
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        {
            *why = std::string("pipe: ") + std::strerror(errno);
            return false;
        }
        // Non-blocking so Accept can take connections in a loop until none is left.
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_listen < 0)
        {
            *why = std::string("socket: ") + std::strerror(errno);
            return false;
        }
        // A socket left by an earlier process with this process id.
        ::unlink(m_socketPath.c_str());
        // A mask of 0177 makes the socket file mode 0600, owner only; the previous mask is
        // restored right after bind.
        mode_t oldMask = ::umask(0177);
        int bound = ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::umask(oldMask);
        if (bound != 0 || ::listen(m_listen, 16) != 0)
        {
            *why = m_socketPath + ": " + std::strerror(errno);
            ::close(m_listen);
            m_listen = -1;
            return false;
        }
        RemoveAtExit(m_socketPath);
        // Counted as a thread that can post, so a virtual-clock wait never calls a desktop that
        // may still receive a request deadlocked.
        RegisterParticipant();
        m_thread = std::thread(
            [this]
            {
                Serve();
                UnregisterParticipant();
            });
        return true;
    }

    // Every peer is asked at once with an empty List frame. The local list comes first; a peer
    // that is gone, times out or sends a malformed list is left out, so the result is the part of
    // the desktop that answered.
    std::vector<DesktopWindowInfo> TopLevelWindows() override
    {
        std::vector<DWORD> peers = Peers();
        std::vector<std::string> requests(peers.size(), desktop::EncodeFrame(Op::List, ""));
        std::vector<std::string> replies;
        std::vector<ExchangeResult> results = Ask(peers, requests, LIST_TIMEOUT_MS, &replies);

        std::vector<std::vector<DesktopWindowInfo>> lists;
        lists.push_back(LocalDesktopWindows());
        for (std::size_t i = 0; i < peers.size(); ++i)
        {
            if (results[i] != ExchangeResult::Answered)
            {
                continue;
            }
            auto windows = DecodeListReply(peers[i], replies[i]);
            if (windows)
            {
                lists.push_back(std::move(*windows));
            }
        }
        return Merge(std::move(lists));
    }

    // A handle is remote exactly when ProxyFor handed it out.
    bool IsRemote(HWND hwnd) override
    {
        std::lock_guard lock(m_mutex);
        return m_remoteOf.count(WindowValue(hwnd)) != 0;
    }

    // There is no per-window query: the owning process's whole list is fetched and the entry with
    // this proxy handle is picked. This works because ProxyFor gives the same pair the same handle
    // each time; a window the peer no longer lists gives nullopt.
    std::optional<DesktopWindowInfo> Describe(HWND remote) override
    {
        auto name = RemoteOf(remote);
        if (!name)
        {
            return std::nullopt;
        }
        std::vector<std::string> replies;
        auto results = Ask({name->pid}, {desktop::EncodeFrame(Op::List, "")}, LIST_TIMEOUT_MS, &replies);
        if (results[0] != ExchangeResult::Answered)
        {
            return std::nullopt;
        }
        auto windows = DecodeListReply(name->pid, replies[0]);
        if (!windows)
        {
            return std::nullopt;
        }
        for (auto& window : *windows)
        {
            if (window.handle == remote)
            {
                return window;
            }
        }
        return std::nullopt;
    }

    bool Call(HWND remote, RemoteOp op, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Zeroed first, so the result is defined on every failure path below.
        if (result)
        {
            *result = 0;
        }
        auto name = RemoteOf(remote);
        if (!name)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        CallRequest request;
        request.window = name->value;
        request.op = op;
        request.message = message;
        request.wParam = static_cast<std::uint64_t>(wParam);
        request.lParam = static_cast<std::int64_t>(lParam);
        // Refused here already, so a program learns at once what the peer would refuse anyway.
        if (!desktop::IsAcceptedFromOtherProcess(request))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        std::vector<std::string> replies;
        auto results = Ask({name->pid}, {desktop::EncodeFrame(Op::Call, desktop::EncodeCall(request))},
                           CALL_TIMEOUT_MS, &replies);
        if (results[0] != ExchangeResult::Answered)
        {
            // A peer that did not answer in time gives ERROR_TIMEOUT; one that could not be
            // reached or closed without answering counts as an invalid window.
            SetLastError(results[0] == ExchangeResult::TimedOut ? ERROR_TIMEOUT
                                                                : ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        auto frame = desktop::DecodeFrame(replies[0]);
        std::optional<CallReply> reply;
        if (frame && frame->op == Op::CallReply)
        {
            reply = desktop::DecodeCallReply(frame->payload);
        }
        if (!reply)
        {
            Log("malformed answer from process " + std::to_string(name->pid));
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if (!reply->ok)
        {
            // The peer's own error is passed on; a refusal that carries 0 still gives a nonzero
            // last error.
            SetLastError(reply->error != 0 ? reply->error : ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if (result)
        {
            *result = static_cast<LRESULT>(reply->result);
        }
        return true;
    }

private:
    // ---- this process asking others ----

    std::vector<DWORD> Peers()
    {
        std::vector<DWORD> peers;
        DIR* dir = ::opendir(m_folder.c_str());
        if (dir == nullptr)
        {
            return peers;
        }
        DWORD self = static_cast<DWORD>(::getpid());
        while (dirent* entry = ::readdir(dir))
        {
            std::string name = entry->d_name;
            constexpr const char* suffix = ".sock";
            // Only names of 6 to 15 characters ending in ".sock" pass, so at most ten digits:
            // "4321.sock" yields 4321, while ".sock" or "sock" are skipped.
            if (name.size() <= 5 || name.size() > 15 || name.compare(name.size() - 5, 5, suffix) != 0)
            {
                continue;
            }
            std::string digits = name.substr(0, name.size() - 5);
            if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            {
                continue;
            }
            unsigned long pid = std::stoul(digits);
            // Zero, this process and values above 0x7FFFFFFF (not a valid pid) are skipped.
            if (pid != 0 && pid != self && pid <= 0x7FFFFFFF)
            {
                peers.push_back(static_cast<DWORD>(pid));
            }
        }
        ::closedir(dir);
        // Ascending pid order fixes the order of peer lists, and so which list wins a tie in
        // Merge.
        std::sort(peers.begin(), peers.end());
        return peers;
    }

    std::string SocketOf(DWORD pid) const { return m_folder + "/" + std::to_string(pid) + ".sock"; }

    // Connects to a peer and checks that it is the process of that id and of this user. -1 when
    // it is not there; the socket of a process that has ended is removed.
    int Connect(DWORD pid)
    {
        sockaddr_un address;
        std::string path = SocketOf(pid);
        if (!SetSocketAddress(path, &address))
        {
            return -1;
        }
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
        {
            return -1;
        }
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        {
            int error = errno;
            ::close(fd);
            // The stale file is removed only when nothing listens and kill(pid, 0) reports no such
            // process; a live process of that id, even another user's (EPERM), keeps its file.
            if ((error == ECONNREFUSED || error == ENOENT) && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
                errno == ESRCH)
            {
                ::unlink(path.c_str());
            }
            return -1;
        }
        ucred credentials{};
        // A file named for pid 4321 is used only if the process at the other end really is 4321
        // and runs with this effective uid.
        if (!PeerCredentials(fd, &credentials) || credentials.uid != ::geteuid() ||
            static_cast<DWORD>(credentials.pid) != pid)
        {
            Log("the socket of process " + std::to_string(pid) +
                " belongs to another process or user; ignored");
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Sends each request to its peer and waits for every answer up to the time-out. Messages
    // that other threads (and, through this process's service, other processes) send to the
    // calling thread are handled meanwhile, so two programs asking each other cannot deadlock.
    std::vector<ExchangeResult> Ask(const std::vector<DWORD>& peers, const std::vector<std::string>& requests,
                                    int timeoutMs, std::vector<std::string>* replies)
    {
        // Defaults to PeerGone, so a peer that cannot be connected or written to keeps that
        // result.
        std::vector<ExchangeResult> results(peers.size(), ExchangeResult::PeerGone);
        replies->assign(peers.size(), std::string());
        std::vector<std::shared_ptr<Exchange>> exchanges(peers.size());
        for (std::size_t i = 0; i < peers.size(); ++i)
        {
            int fd = Connect(peers[i]);
            if (fd < 0)
            {
                continue;
            }
            if (!WriteAll(fd, requests[i]))
            {
                ::close(fd);
                continue;
            }
            // Shared with the service thread, which picks it up from m_newExchanges on its next
            // round.
            auto exchange = std::make_shared<Exchange>();
            exchange->fd = fd;
            exchanges[i] = exchange;
            std::lock_guard lock(m_mutex);
            m_newExchanges.push_back(exchange);
        }
        // The service thread may sleep in poll with no time-out; this makes it adopt the new
        // exchanges.
        Wake();

        // Entries left empty (peers never reached) count as done.
        auto allDone = [&] {
            return std::all_of(exchanges.begin(), exchanges.end(),
                               [](const auto& e) { return !e || e->done; });
        };
        DWORD self = GetCurrentThreadId();
        Micros deadline = GetClock().Now() + MillisToMicros(static_cast<DWORD>(timeoutMs));
        for (;;)
        {
            // Wakes when every exchange is over or another thread has sent this thread a message.
            WaitOutcome outcome =
                WaitUntil([&] { return allDone() || !QueueOfThreadLocked(self).sent.empty(); }, deadline,
                          ClockPolicy::Blocks);
            bool finished;
            {
                std::lock_guard lock(SignalMutex());
                finished = allDone();
                // Cancelling under SignalMutex, the lock Finish sets done under, means each
                // exchange ends either finished or cancelled as seen here; a cancelled one counts
                // as timed out even if the service thread finishes it afterwards.
                if (!finished && outcome == WaitOutcome::TimedOut)
                {
                    for (auto& exchange : exchanges)
                    {
                        if (exchange && !exchange->done)
                        {
                            exchange->cancelled = true;
                        }
                    }
                }
            }
            if (finished || outcome == WaitOutcome::TimedOut)
            {
                break;
            }
            // Handles messages sent to this thread, such as a peer's Raise of a window this thread
            // owns, then waits again.
            RunSentMessages(self);
        }
        // Lets the service thread drop cancelled exchanges and close their sockets now rather than
        // on its next 200 ms round.
        Wake();

        std::lock_guard lock(SignalMutex());
        for (std::size_t i = 0; i < peers.size(); ++i)
        {
            const auto& exchange = exchanges[i];
            if (!exchange)
            {
                continue;
            }
            if (exchange->cancelled)
            {
                results[i] = ExchangeResult::TimedOut;
                Log("process " + std::to_string(peers[i]) + " did not answer in time");
            }
            else if (!exchange->failed)
            {
                // A reply is handed out only for an exchange finished without failure and not
                // cancelled.
                results[i] = ExchangeResult::Answered;
                (*replies)[i] = std::move(exchange->reply);
            }
        }
        return results;
    }

    // The frame must be a ListReply; each handle value of the peer becomes a local proxy, and the
    // process id comes from the peer that was asked, not from the payload.
    std::optional<std::vector<DesktopWindowInfo>> DecodeListReply(DWORD pid, const std::string& bytes)
    {
        auto frame = desktop::DecodeFrame(bytes);
        std::optional<std::vector<WireWindow>> wire;
        if (frame && frame->op == Op::ListReply)
        {
            wire = desktop::DecodeList(frame->payload);
        }
        if (!wire)
        {
            Log("malformed window list from process " + std::to_string(pid));
            return std::nullopt;
        }
        std::vector<DesktopWindowInfo> windows;
        for (const WireWindow& w : *wire)
        {
            DesktopWindowInfo info;
            info.handle = ProxyFor(pid, w.value);
            info.processId = pid;
            info.threadId = w.threadId;
            info.title = w.title;
            info.className = w.className;
            info.topmost = w.topmost;
            info.visible = w.visible;
            info.iconic = w.iconic;
            info.raisedAt = w.raisedAt;
            // A last active popup of 0 stands for the window itself.
            info.lastActivePopup = w.lastActivePopup != 0 ? ProxyFor(pid, w.lastActivePopup) : info.handle;
            windows.push_back(std::move(info));
        }
        return windows;
    }

    // Interleaves the Z orders of the processes: each process's own order is kept, and of the
    // windows next in line the one raised last goes first (topmost windows above the rest).
    static std::vector<DesktopWindowInfo> Merge(std::vector<std::vector<DesktopWindowInfo>> lists)
    {
        std::vector<DesktopWindowInfo> merged;
        std::vector<std::size_t> next(lists.size(), 0);
        for (;;)
        {
            // lists.size() means no list has a window left.
            std::size_t best = lists.size();
            for (std::size_t i = 0; i < lists.size(); ++i)
            {
                if (next[i] >= lists[i].size())
                {
                    continue;
                }
                const DesktopWindowInfo& candidate = lists[i][next[i]];
                if (best == lists.size())
                {
                    best = i;
                    continue;
                }
                const DesktopWindowInfo& current = lists[best][next[best]];
                if (candidate.topmost != current.topmost ? candidate.topmost
                                                         : candidate.raisedAt > current.raisedAt)
                {
                    best = i;
                }
            }
            if (best == lists.size())
            {
                return merged;
            }
            merged.push_back(std::move(lists[best][next[best]++]));
        }
    }

    // try_emplace inserts a placeholder only for a new pair, which then gets a fresh handle value
    // and the reverse entry; a known pair returns its earlier handle. Nothing here removes
    // entries.
    HWND ProxyFor(DWORD pid, DWORD value)
    {
        std::lock_guard lock(m_mutex);
        auto [it, added] = m_proxyOf.try_emplace({pid, value}, 0);
        if (added)
        {
            it->second = AllocateHandleValue();
            m_remoteOf[it->second] = RemoteName{pid, value};
        }
        return WindowFromValue(it->second);
    }

    std::optional<RemoteName> RemoteOf(HWND hwnd)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_remoteOf.find(WindowValue(hwnd));
        if (it == m_remoteOf.end())
        {
            return std::nullopt;
        }
        return it->second;
    }

    // ---- the service thread: peers asking this process, and the answers to its own requests ----

    void Wake()
    {
        // One byte is enough: if the pipe is full a wake-up is already pending, so a failed write
        // is ignored.
        char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &byte, 1);
    }

    // Each round adopts new exchanges, drops cancelled ones, then polls the wake pipe, the listen
    // socket, the incoming connections and the exchanges, in that order. The revents are read back
    // by position in this order, so incoming and exchanges must not change between building fds
    // and reading them.
    void Serve()
    {
        std::vector<Incoming> incoming;
        std::vector<std::shared_ptr<Exchange>> exchanges;
        std::vector<pollfd> fds;
        while (!m_stop.load())
        {
            {
                std::lock_guard lock(m_mutex);
                for (auto& exchange : m_newExchanges)
                {
                    exchanges.push_back(std::move(exchange));
                }
                m_newExchanges.clear();
            }
            DropCancelled(&exchanges);

            fds.clear();
            fds.push_back({m_wake[0], POLLIN, 0});
            fds.push_back({m_listen, POLLIN, 0});
            for (const Incoming& in : incoming)
            {
                fds.push_back({in.fd, POLLIN, 0});
            }
            for (const auto& exchange : exchanges)
            {
                fds.push_back({exchange->fd, POLLIN, 0});
            }
            // The bound lets stalled connections expire. With none open, only Wake() can bring
            // work (a new exchange, a cancel, the stop), so an idle program sleeps until then.
            const int bound = incoming.empty() && exchanges.empty() ? -1 : 200;
            int ready = ::poll(fds.data(), fds.size(), bound);
            if (ready < 0 && errno != EINTR)
            {
                Log(std::string("poll: ") + std::strerror(errno));
                return;
            }
            // Emptied so the next poll does not return at once for the same wake-up.
            if (fds[0].revents & POLLIN)
            {
                char drain[64];
                while (::read(m_wake[0], drain, sizeof drain) > 0)
                {
                }
            }
            std::size_t base = 2;
            std::vector<Incoming> stillIncoming;
            auto now = SteadyClock::now();
            for (std::size_t i = 0; i < incoming.size(); ++i)
            {
                Incoming& in = incoming[i];
                // False from Receive means the connection is finished: closed, or handed to
                // Handle.
                if (fds[base + i].revents != 0 && !Receive(in))
                {
                    continue;
                }
                // A connection older than two seconds without a whole request is closed, checked
                // once per round with that round's time.
                if (in.fd >= 0 && now - in.since > REQUEST_ARRIVAL_LIMIT)
                {
                    Log("process " + std::to_string(in.pid) + " sent no whole request in time; dropped");
                    ::close(in.fd);
                    continue;
                }
                if (in.fd >= 0)
                {
                    stillIncoming.push_back(std::move(in));
                }
            }
            base += incoming.size();
            std::vector<std::shared_ptr<Exchange>> stillWaiting;
            for (std::size_t i = 0; i < exchanges.size(); ++i)
            {
                // Exchanges with no event, or not yet finished, are kept for the next round.
                if (fds[base + i].revents == 0 || !ReceiveReply(*exchanges[i]))
                {
                    stillWaiting.push_back(std::move(exchanges[i]));
                }
            }
            exchanges = std::move(stillWaiting);
            incoming = std::move(stillIncoming);
            if (fds[1].revents & POLLIN)
            {
                // Runs after incoming was replaced, so new connections are polled from the next
                // round.
                Accept(&incoming);
            }
        }
        // On stop, pending requests are closed unanswered and outstanding exchanges finish as
        // failed, so waiting askers wake.
        for (Incoming& in : incoming)
        {
            ::close(in.fd);
        }
        for (auto& exchange : exchanges)
        {
            Finish(*exchange, true);
        }
    }

    // Under SignalMutex, so a cancel set by Ask is seen together with done; the peer just sees its
    // connection closed.
    void DropCancelled(std::vector<std::shared_ptr<Exchange>>* exchanges)
    {
        std::lock_guard lock(SignalMutex());
        exchanges->erase(std::remove_if(exchanges->begin(), exchanges->end(),
                                        [](const auto& e)
                                        {
                                            if (e->cancelled)
                                            {
                                                ::close(e->fd);
                                                e->done = true;
                                            }
                                            return e->cancelled;
                                        }),
                         exchanges->end());
    }

    // The socket is closed before the flags are set; NotifySignal then wakes threads waiting in
    // WaitUntil.
    void Finish(Exchange& exchange, bool failed)
    {
        ::close(exchange.fd);
        {
            std::lock_guard lock(SignalMutex());
            exchange.failed = failed;
            exchange.done = true;
        }
        NotifySignal();
    }

    // Reads a peer's answer; true when the exchange is over (answered, or the peer went).
    bool ReceiveReply(Exchange& exchange)
    {
        // FrameSize gives 0 until the header is in. Once it names a size and that many bytes have
        // arrived, bytes beyond it are cut off and the answer is complete; a closed stream or a
        // malformed header ends the exchange as failed.
        bool open = ReadAvailable(exchange.fd, &exchange.reply);
        auto size = desktop::FrameSize(exchange.reply);
        if (size && *size != 0 && exchange.reply.size() >= *size)
        {
            exchange.reply.resize(*size);
            Finish(exchange, false);
            return true;
        }
        if (!open || !size)
        {
            Finish(exchange, true);
            return true;
        }
        return false;
    }

    // Takes every pending connection until accept4 fails, which ends the loop when none is left.
    void Accept(std::vector<Incoming>* incoming)
    {
        for (;;)
        {
            int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0)
            {
                return;
            }
            ucred credentials{};
            if (!PeerCredentials(fd, &credentials))
            {
                Log("a connection without peer credentials; refused");
                ::close(fd);
                continue;
            }
            // Only processes of this effective uid may ask anything of this one.
            if (credentials.uid != ::geteuid())
            {
                Log("refused process " + std::to_string(credentials.pid) + " of user " +
                    std::to_string(credentials.uid));
                ::close(fd);
                continue;
            }
            if (incoming->size() >= MAX_INCOMING)
            {
                Log("too many connections at once; refused process " + std::to_string(credentials.pid));
                ::close(fd);
                continue;
            }
            incoming->push_back(Incoming{fd, credentials.pid, {}, SteadyClock::now()});
        }
    }

    // Reads a peer's request and handles it once whole. False when the connection is finished.
    bool Receive(Incoming& in)
    {
        // More bytes than the frame's size means more than one request on a connection, refused
        // like a bad header. Exactly a whole frame hands the socket to Handle; an ended stream
        // with a partial frame is closed.
        bool open = ReadAvailable(in.fd, &in.request);
        auto size = desktop::FrameSize(in.request);
        if (!size || (*size != 0 && in.request.size() > *size))
        {
            Log("malformed request from process " + std::to_string(in.pid) + "; refused");
            ::close(in.fd);
            in.fd = -1;
            return false;
        }
        if (*size != 0 && in.request.size() == *size)
        {
            Handle(in.fd, in.pid, *desktop::DecodeFrame(in.request));
            in.fd = -1;
            return false;
        }
        if (!open)
        {
            ::close(in.fd);
            in.fd = -1;
            return false;
        }
        return true;
    }

    // Answers one request; takes the connection over.
    void Handle(int fd, pid_t pid, const desktop::Frame& frame)
    {
        // A List must carry no payload; the reply holds this process's own handle values, which
        // the asker turns into its proxies.
        if (frame.op == Op::List && frame.payload.empty())
        {
            std::vector<WireWindow> wire;
            for (const DesktopWindowInfo& info : LocalDesktopWindows())
            {
                WireWindow w;
                w.value = WindowValue(info.handle);
                w.threadId = info.threadId;
                w.lastActivePopup = WindowValue(info.lastActivePopup);
                w.topmost = info.topmost;
                w.visible = info.visible;
                w.iconic = info.iconic;
                w.raisedAt = info.raisedAt;
                w.title = info.title;
                w.className = info.className;
                wire.push_back(std::move(w));
            }
            Answer(fd, Op::ListReply, desktop::EncodeList(wire));
            return;
        }
        std::optional<CallRequest> request;
        if (frame.op == Op::Call)
        {
            request = desktop::DecodeCall(frame.payload);
        }
        if (!request)
        {
            Log("malformed request from process " + std::to_string(pid) + "; refused");
            ::close(fd);
            return;
        }
        // The value is this process's own. Unknown, child, message-only or dying windows are
        // refused.
        HWND hwnd = WindowFromValue(request->window);
        if (!IsLocalTopLevel(hwnd))
        {
            AnswerCall(fd, false, ERROR_INVALID_WINDOW_HANDLE, 0);
            return;
        }
        // Checked again here, since the request comes from another process and its own check
        // cannot be relied on.
        if (!desktop::IsAcceptedFromOtherProcess(*request))
        {
            char text[128];
            std::snprintf(text, sizeof text, "refused message 0x%04X (request %u) from process %d",
                          request->message, static_cast<unsigned>(request->op), static_cast<int>(pid));
            Log(text);
            AnswerCall(fd, false, ERROR_ACCESS_DENIED, 0);
            return;
        }
        if (request->op == RemoteOp::Post)
        {
            // Answered before the message is queued: a posted WM_CLOSE can end this process
            // before this thread writes another byte, and the poster would hear of a failure.
            // A window destroyed in between loses the message, as one destroyed before taking it.
            AnswerCall(fd, true, 0, 0);
            PostMessage(hwnd, request->message, static_cast<WPARAM>(request->wParam),
                        static_cast<LPARAM>(request->lParam));
            return;
        }

        // Everything else runs on the window's thread, inside its message retrieval; the answer
        // goes back from there.
        auto sent = std::make_shared<SentMessage>();
        sent->msg.hwnd = hwnd;
        sent->msg.message = request->message;
        sent->msg.wParam = static_cast<WPARAM>(request->wParam);
        sent->msg.lParam = static_cast<LPARAM>(request->lParam);
        sent->msg.time = GetTickCount();
        // For Show, wParam carries the show command.
        int command = static_cast<int>(request->wParam);
        switch (request->op)
        {
        case RemoteOp::Raise:
            sent->action = [hwnd] {
                return static_cast<LRESULT>(
                    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
            };
            break;
        case RemoteOp::Foreground:
            // Raised first: activating the window its process already has active moves nothing.
            sent->action = [hwnd]
            {
                SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                return static_cast<LRESULT>(SetForegroundWindow(hwnd));
            };
            break;
        case RemoteOp::Show:
            sent->action = [hwnd, command] { return static_cast<LRESULT>(ShowWindow(hwnd, command)); };
            break;
        // Send and Post leave action empty.
        case RemoteOp::Send:
        case RemoteOp::Post:
            break;
        }
        sent->onDone = [fd](LRESULT result) { AnswerCall(fd, true, 0, result); };
        if (!QueueSentMessage(sent))
        {
            // A message that cannot be queued is answered as an invalid window, so the peer is not
            // left waiting.
            AnswerCall(fd, false, ERROR_INVALID_WINDOW_HANDLE, 0);
        }
    }

    // The window's fields are read under WindowsMutex.
    static bool IsLocalTopLevel(HWND hwnd)
    {
        auto window = FindWindowObject(hwnd);
        if (!window)
        {
            return false;
        }
        std::lock_guard lock(WindowsMutex());
        return !(window->style & WS_CHILD) && window->parent != HWND_MESSAGE && !window->destroying;
    }

    std::string m_folder;
    std::string m_socketPath;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // Guards the new exchanges and the names of remote windows.
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Exchange>> m_newExchanges;
    // (peer pid, peer handle value) to the local proxy handle value.
    std::map<std::pair<DWORD, DWORD>, DWORD> m_proxyOf;
    // Local proxy handle value back to the peer's pid and handle value.
    std::unordered_map<DWORD, RemoteName> m_remoteOf;
};

} // namespace

std::string DesktopFolder(const std::string& runtimeDir)
{
    return runtimeDir + "/desktop";
}

std::unique_ptr<DesktopBackend> CreateSharedDesktop()
{
    return CreateSharedDesktop(RuntimeDir());
}

// Both folders are made private before the socket is bound; any failure is logged and gives
// nullptr, so callers must handle a missing shared desktop.
std::unique_ptr<DesktopBackend> CreateSharedDesktop(const std::string& runtimeDir)
{
    std::string folder = DesktopFolder(runtimeDir);
    std::string why;
    if (!MakePrivateFolder(runtimeDir, &why) || !MakePrivateFolder(folder, &why))
    {
        Log(why);
        return nullptr;
    }
    auto desktop = std::make_unique<SharedDesktop>(folder);
    if (!desktop->Start(&why))
    {
        Log(why);
        return nullptr;
    }
    return desktop;
}

} // namespace win
