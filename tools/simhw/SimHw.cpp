// simhw: the simulated machine shared by several programs. It hosts one world (the default one
// or a world file) and serves its FireWire driver, MIDI ports, infrared device and mixer
// devices to every process of this user that runs with PLATFORM_WORLD=simhw.
//
//   simhw start [--foreground] [WORLD-FILE]   serve (in the background unless --foreground)
//   simhw status                              clients, open handles, ports in use
//   simhw log                                 what the simulators heard, with their timestamps
//   simhw stop

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "platform/base/Paths.h"
#include "sim/simhw/SimHwConnection.h"
#include "sim/simhw/SimHwServer.h"
#include "sim/simhw/SimHwSocket.h"
#include "sim/world/DefaultWorld.h"
#include "sim/world/WorldFile.h"

namespace
{

using namespace sim::simhw;

SimHwServer* g_server = nullptr;

void OnSignal(int)
{
    if (g_server != nullptr)
    {
        g_server->RequestStop();
    }
}

// The background server's log file. It serves for as long as the user lets it, so the file is
// kept below LOG_FILE_LIMIT: once a line would pass it, the file becomes simhw.log.1 (replacing
// an older one) and a new file is begun. Standard output and error follow the current file, so
// nothing the server prints is lost to a closed descriptor.
constexpr off_t LOG_FILE_LIMIT = 256 * 1024;

class LogFile
{
public:
    explicit LogFile(std::string path) : m_path(std::move(path))
    {
        int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0)
        {
            ::dup2(null, 0);
            ::close(null);
        }
        Open();
    }
    ~LogFile()
    {
        if (m_fd >= 0)
        {
            ::close(m_fd);
        }
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void Write(const std::string& line)
    {
        const std::string text = line + "\n";
        struct stat st{};
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && st.st_size > 0 &&
            st.st_size + static_cast<off_t>(text.size()) > LOG_FILE_LIMIT)
        {
            ::rename(m_path.c_str(), (m_path + ".1").c_str());
            ::close(m_fd);
            Open();
        }
        if (m_fd >= 0)
        {
            [[maybe_unused]] ssize_t n = ::write(m_fd, text.data(), text.size());
        }
    }

private:
    void Open()
    {
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (m_fd >= 0)
        {
            ::dup2(m_fd, 1);
            ::dup2(m_fd, 2);
        }
    }

    std::string m_path;
    int m_fd = -1;
};

int Usage()
{
    std::cerr << "usage: simhw start [--foreground] [WORLD-FILE]\n"
                 "       simhw status | log | stop\n";
    return 2;
}

// Builds the world and listens; reports "ready" or the error through report. With a log path the
// server's lines go to that file from then on.
int ServeWorld(const std::string& worldFile, const std::string& logPath,
               const std::function<void(bool, const std::string&)>& report)
{
    std::string error;
    std::unique_ptr<sim::World> world =
        worldFile.empty() ? sim::MakeDefaultWorld(&error) : sim::LoadWorldFile(worldFile, error);
    if (!world)
    {
        report(false, "simhw: " + error);
        return 1;
    }
    // Made before the server, whose lines it takes, and so left after it.
    std::optional<LogFile> log;
    SimHwServer server(*world);
    const std::string path = SocketPath();
    if (!server.Listen(path, error))
    {
        report(false, "simhw: " + error);
        return 1;
    }
    // The signal handlers reach the server only while it lives, however Run ends.
    struct Serving
    {
        explicit Serving(SimHwServer& s) { g_server = &s; }
        ~Serving() { g_server = nullptr; }
        Serving(const Serving&) = delete;
        Serving& operator=(const Serving&) = delete;
    } serving(server);
    // A logout's SIGTERM, Ctrl+C, and the hang-up of the terminal a foreground simhw runs in.
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGHUP, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    report(true, "simhw: serving " + (worldFile.empty() ? std::string("the default world") : worldFile) +
                     " on " + path + " (pid " + std::to_string(::getpid()) + ")");
    if (!logPath.empty())
    {
        log.emplace(logPath);
        server.SetLineSink([&log](const std::string& line) { log->Write(line); });
    }
    server.Run();
    return 0;
}

// What the world's checks did not foresee ends simhw with a message, not an abort: a user who
// sees "terminate called" and a core file learns nothing about the world file.
int Serve(const std::string& worldFile, const std::string& logPath,
          const std::function<void(bool, const std::string&)>& report)
{
    bool reported = false;
    auto tell = [&](bool ok, const std::string& text)
    {
        reported = true;
        report(ok, text);
    };
    std::string why;
    try
    {
        return ServeWorld(worldFile, logPath, tell);
    }
    catch (const std::bad_alloc&)
    {
        why = "simhw: out of memory";
    }
    catch (const std::exception& e)
    {
        why = std::string("simhw: ") + e.what();
    }
    if (reported)
    {
        std::cerr << why << std::endl;
    }
    else
    {
        report(false, why);
    }
    return 1;
}

int Start(bool foreground, const std::string& worldFile)
{
    if (foreground)
    {
        return Serve(worldFile, std::string(), [](bool ok, const std::string& text)
                     { (ok ? std::cout : std::cerr) << text << std::endl; });
    }
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
    {
        std::cerr << "simhw: pipe: " << std::strerror(errno) << "\n";
        return 1;
    }
    const pid_t child = ::fork();
    if (child < 0)
    {
        std::cerr << "simhw: fork: " << std::strerror(errno) << "\n";
        return 1;
    }
    if (child == 0)
    {
        ::close(ready[0]);
        ::setsid();
        // From the answer on, the server's lines go to its log file.
        int status = Serve(worldFile, win::RuntimeDir() + "/simhw.log",
                           [&](bool ok, const std::string& text)
                           {
                               const std::string line = (ok ? "+" : "-") + text + "\n";
                               [[maybe_unused]] ssize_t n = ::write(ready[1], line.data(), line.size());
                               ::close(ready[1]);
                           });
        ::_exit(status);
    }
    ::close(ready[1]);
    // The parent answers only once the server listens or has failed, so a command that follows
    // finds it serving.
    std::string answer;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(ready[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    {
        if (n > 0)
        {
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(ready[0]);
    if (answer.size() < 2 || answer[0] != '+')
    {
        std::cerr << (answer.size() > 1 ? answer.substr(1)
                                        : std::string("simhw: the server ended at start\n"));
        return 1;
    }
    std::cout << answer.substr(1);
    return 0;
}

int Ask(MsgType type)
{
    std::string error;
    std::shared_ptr<SimHwConnection> connection = SimHwConnection::Connect(SocketPath(), error);
    if (!connection)
    {
        std::cerr << error << "\n";
        return 1;
    }
    Message request;
    request.type = type;
    std::string why;
    std::optional<Message> reply = connection->Call(request, &why);
    if (!reply)
    {
        std::cerr << "simhw: " << why << "\n";
        return 1;
    }
    if (type == MsgType::Stop)
    {
        // Stopped once it has let go of every client and its socket.
        if (!connection->WaitDisconnected(std::chrono::seconds(10)))
        {
            std::cerr << "simhw: asked to stop, but it still serves\n";
            return 1;
        }
        std::cout << "simhw: stopped\n";
        return 0;
    }
    std::cout << std::string(reply->data.begin(), reply->data.end());
    // The log comes in pieces of one frame each, read from one copy simhw took for this command.
    for (std::size_t offset = reply->data.size(); type == MsgType::Log && offset < reply->count;)
    {
        request.count = static_cast<std::uint32_t>(offset);
        reply = connection->Call(request, &why);
        if (!reply)
        {
            std::cerr << "simhw: " << why << "\n";
            return 1;
        }
        if (reply->data.empty())
        {
            break;
        }
        std::cout << std::string(reply->data.begin(), reply->data.end());
        offset += reply->data.size();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        return Usage();
    }
    const std::string command = argv[1];
    if (command == "start")
    {
        bool foreground = false;
        std::string worldFile;
        for (int i = 2; i < argc; ++i)
        {
            const std::string arg = argv[i];
            if (arg == "--foreground" || arg == "-f")
            {
                foreground = true;
            }
            else if (arg == "--daemon" || arg == "-d")
            {
                foreground = false;
            }
            else if (worldFile.empty() && !arg.empty() && arg[0] != '-')
            {
                worldFile = arg;
            }
            else
            {
                return Usage();
            }
        }
        return Start(foreground, worldFile);
    }
    if (argc != 2)
    {
        return Usage();
    }
    if (command == "status")
    {
        return Ask(MsgType::Status);
    }
    if (command == "log")
    {
        return Ask(MsgType::Log);
    }
    if (command == "stop")
    {
        return Ask(MsgType::Stop);
    }
    if (command == "--help" || command == "help")
    {
        Usage();
        return 0;
    }
    return Usage();
}
