#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "platform/testing/ChildProcess.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/DesktopProtocol.h"
#include "platform/ui/DesktopService.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Message.h"
#include "platform/ui/Window.h"

using namespace win;

namespace
{

constexpr const char* ONDINE_PREFIX = "Tern Ondine Remote Control";
constexpr const char* PANEL_TITLE = "Ostrand 1394 Driver Control Panel";
constexpr UINT ID_TRAY_QUIT = 32772;
// Every wait on a child is bounded: a fault shows as a failed expectation, not a hung suite.
constexpr int LINE_TIMEOUT_MS = 2000;

// A desktop_test_peer process with its standard output on a pipe.
class Peer
{
public:
    Peer(const std::string& runtimeDir, std::vector<std::string> args)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
        {
            return;
        }
        std::vector<std::string> argv{DESKTOP_TEST_PEER};
        argv.insert(argv.end(), args.begin(), args.end());
        const win::testing::ChildCommand command(
            std::move(argv), {{"PLATFORM_RUNTIME_DIR", runtimeDir}, {"PLATFORM_DESKTOP", "shared"}, {"PLATFORM_DISPLAY", "offscreen"}});
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::dup2(out[1], STDOUT_FILENO);
            ::execve(command.Program(), command.Argv(), command.Envp());
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }

    ~Peer()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGKILL);
            Reap();
        }
        if (m_out >= 0)
        {
            ::close(m_out);
        }
    }

    pid_t Pid() const { return m_pid; }

    // The next line the peer reports; empty when none comes in time or the peer ended.
    std::string NextLine()
    {
        for (;;)
        {
            auto newline = m_buffer.find('\n');
            if (newline != std::string::npos)
            {
                std::string line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                return line;
            }
            pollfd fd{m_out, POLLIN, 0};
            if (::poll(&fd, 1, LINE_TIMEOUT_MS) <= 0)
            {
                return "";
            }
            char chunk[256];
            ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
            {
                return "";
            }
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void Kill()
    {
        ::kill(m_pid, SIGKILL);
        Reap();
    }

    // The exit status once the peer has ended by itself (bounded).
    int WaitExit()
    {
        for (int i = 0; i < 200; ++i)
        {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -2;
    }

private:
    void Reap()
    {
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

// One request on a peer's socket, written by hand: the answer's bytes, empty when the peer
// closed without answering.
sockaddr_un AddressOf(const std::string& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Sends bytes to the peer at address and hands what comes back to sink, a chunk at a time;
// the number of bytes that came. Allocates nothing itself, so a forked child may call it.
template <class Sink> std::size_t Exchange(const sockaddr_un& address, const char* bytes, std::size_t count, Sink sink)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::size_t received = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    {
        ::send(fd, bytes, count, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char chunk[4096];
        ssize_t n;
        while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0)
        {
            sink(chunk, static_cast<std::size_t>(n));
            received += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return received;
}

std::string RawExchange(const std::string& socketPath, const std::string& bytes)
{
    std::string reply;
    Exchange(AddressOf(socketPath), bytes.data(), bytes.size(),
             [&](const char* chunk, std::size_t n) { reply.append(chunk, n); });
    return reply;
}

class SharedDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/desktop-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        auto desktop = CreateSharedDesktop(m_dir);
        ASSERT_NE(desktop, nullptr);
        SelectDesktop(std::move(desktop));
    }

    void TearDown() override
    {
        for (HWND hwnd : m_local)
        {
            DestroyWindow(hwnd);
        }
        SelectDesktop(CreateProcessDesktop());
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::unique_ptr<Peer> Start(std::vector<std::string> args)
    {
        auto peer = std::make_unique<Peer>(m_dir, std::move(args));
        EXPECT_EQ(peer->NextLine(), "ready");
        return peer;
    }

    HWND MakeLocalWindow(const char* title)
    {
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "DesktopTestLocal";
        RegisterClass(&wc);
        HWND hwnd = CreateWindowEx(0, "DesktopTestLocal", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr);
        m_local.push_back(hwnd);
        return hwnd;
    }

    std::string SocketOf(pid_t pid) const
    {
        return DesktopFolder(m_dir) + "/" + std::to_string(pid) + ".sock";
    }

    std::vector<HWND> PrefixScan(const std::string& prefix)
    {
        std::vector<HWND> found;
        HWND after = nullptr;
        while ((after = FindTopLevelWindowByTitlePrefix(prefix, after)) != nullptr && found.size() < 16)
        {
            found.push_back(after);
        }
        return found;
    }

    std::string m_dir;
    std::vector<HWND> m_local;
};

std::string TitleOf(HWND hwnd)
{
    char buffer[256];
    int n = GetWindowText(hwnd, buffer, sizeof buffer);
    return std::string(buffer, static_cast<std::size_t>(n));
}

TEST_F(SharedDesktopTest, ProcessesFindEachOtherByTitleAndPrefixInOneZOrder)
{
    auto a = Start({"Tern Ondine Remote Control A"});
    auto b = Start({"Tern Ondine Remote Control B"});
    auto panel = Start({PANEL_TITLE});

    HWND found = FindWindow(nullptr, PANEL_TITLE);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(TitleOf(found), PANEL_TITLE);
    EXPECT_EQ(GetWindowTextLength(found), static_cast<int>(std::strlen(PANEL_TITLE)));
    EXPECT_TRUE(IsWindow(found));
    DWORD pid = 0;
    EXPECT_NE(GetWindowThreadProcessId(found, &pid), 0u);
    EXPECT_EQ(pid, static_cast<DWORD>(panel->Pid()));
    EXPECT_EQ(FindWindow("desktoptestpeer", PANEL_TITLE), found) << "class compared without case";
    EXPECT_EQ(FindWindow(nullptr, "Ostrand 1394 Driver Control"), nullptr) << "the title compares exactly";
    EXPECT_EQ(FindWindow(nullptr, PANEL_TITLE), found) << "a remote window keeps its name";

    // Newest on top; the scan goes on after the window just found.
    std::vector<HWND> order = PrefixScan(ONDINE_PREFIX);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(TitleOf(order[0]), "Tern Ondine Remote Control B");
    EXPECT_EQ(TitleOf(order[1]), "Tern Ondine Remote Control A");

    // Raising a window of another process, then making another the foreground, reorders them.
    HWND windowA = order[1];
    HWND windowB = order[0];
    EXPECT_TRUE(SetWindowPos(windowA, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(PrefixScan(ONDINE_PREFIX), (std::vector<HWND>{windowA, windowB}));
    EXPECT_TRUE(SetForegroundWindow(windowB));
    EXPECT_EQ(PrefixScan(ONDINE_PREFIX), (std::vector<HWND>{windowB, windowA}));

    // This process's own window takes part in the same order.
    HWND local = MakeLocalWindow("Tern Ondine Remote Control Local");
    EXPECT_EQ(PrefixScan(ONDINE_PREFIX), (std::vector<HWND>{local, windowB, windowA}));

    // Moving another process's window anywhere but to the top is not for this process.
    SetLastError(0);
    EXPECT_FALSE(SetWindowPos(windowA, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(SharedDesktopTest, SynchronousCloseReturnsAfterTheOtherProcessHandledIt)
{
    auto ondine = Start({"Tern Ondine Remote Control"});
    auto other = Start({"Tern Ondine Remote Control 2"});

    // The extension's loop: close every match, going on in Z order after the window just closed.
    std::vector<std::string> closed;
    HWND after = nullptr;
    while ((after = FindTopLevelWindowByTitlePrefix(ONDINE_PREFIX, after)) != nullptr && closed.size() < 4)
    {
        closed.push_back(TitleOf(after));
        SendMessage(after, WM_CLOSE, 0, 0);
        // Handled before SendMessage returned: the window is gone already.
        EXPECT_FALSE(IsWindow(after));
    }
    EXPECT_EQ(closed,
              (std::vector<std::string>{"Tern Ondine Remote Control 2", "Tern Ondine Remote Control"}));
    EXPECT_EQ(FindTopLevelWindowByTitlePrefix(ONDINE_PREFIX, nullptr), nullptr);
    for (Peer* peer : {ondine.get(), other.get()})
    {
        EXPECT_EQ(peer->NextLine(), "close");
        EXPECT_EQ(peer->NextLine(), "exit");
        EXPECT_EQ(peer->WaitExit(), 0);
    }
}

TEST_F(SharedDesktopTest, PostedCommandsCrossOverAndForeignMessagesAreRefused)
{
    auto panel = Start({PANEL_TITLE});
    HWND hwnd = FindWindow(nullptr, PANEL_TITLE);
    ASSERT_NE(hwnd, nullptr);

    // Refused before anything is sent: pointers, handles and other messages mean nothing there.
    struct Refused
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    for (const Refused& refused :
         {Refused{WM_APP + 2, 0, 0}, Refused{WM_SETTEXT, 0, 0x1234}, Refused{WM_COMMAND, MAKEWPARAM(7, 1), 0},
          Refused{WM_COMMAND, 7, 0x5678}, Refused{WM_USER, 0, 0}, Refused{WM_APP + 1, 5, 0}})
    {
        SCOPED_TRACE(refused.message);
        SetLastError(0);
        EXPECT_FALSE(PostMessage(hwnd, refused.message, refused.wParam, refused.lParam));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(SendMessage(hwnd, refused.message, refused.wParam, refused.lParam), 0);
    }
    SetLastError(0);
    EXPECT_EQ(SendMessage(hwnd, WM_APP + 1, 0, 0), 0) << "the page request is only posted";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // What the panel's second start and its "-exit" post arrives, in order, and nothing else did.
    ASSERT_TRUE(PostMessage(hwnd, WM_APP + 1, 0, 0));
    ASSERT_TRUE(PostMessage(hwnd, WM_COMMAND, ID_TRAY_QUIT, 0));
    EXPECT_EQ(panel->NextLine(), "app1");
    EXPECT_EQ(panel->NextLine(), "command 32772");
}

TEST_F(SharedDesktopTest, APeerRefusesForeignAndMalformedRequestsAndKeepsWorking)
{
    auto panel = Start({PANEL_TITLE});
    std::string socket = SocketOf(panel->Pid());

    // Its own list names the window in its own numbering.
    std::string listing = RawExchange(socket, desktop::EncodeFrame(desktop::Op::List, ""));
    auto frame = desktop::DecodeFrame(listing);
    ASSERT_TRUE(frame);
    auto windows = desktop::DecodeList(frame->payload);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 1u);
    EXPECT_EQ((*windows)[0].title, PANEL_TITLE);

    desktop::CallRequest request;
    request.window = (*windows)[0].value;
    request.op = RemoteOp::Send;
    request.message = WM_SETTEXT;
    request.lParam = 0x1000;
    auto reply = desktop::DecodeFrame(
        RawExchange(socket, desktop::EncodeFrame(desktop::Op::Call, desktop::EncodeCall(request))));
    ASSERT_TRUE(reply);
    auto answer = desktop::DecodeCallReply(reply->payload);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->error, ERROR_ACCESS_DENIED);

    // A window that is not there.
    request.window = 0x7FFFFFF0;
    request.message = WM_CLOSE;
    request.lParam = 0;
    answer = desktop::DecodeCallReply(
        desktop::DecodeFrame(
            RawExchange(socket, desktop::EncodeFrame(desktop::Op::Call, desktop::EncodeCall(request))))
            ->payload);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->error, ERROR_INVALID_WINDOW_HANDLE);

    // Garbage, a lying length, a truncated call: closed without an answer.
    std::string lying = desktop::EncodeFrame(desktop::Op::Call, std::string(10, 'x'));
    std::string huge = desktop::EncodeFrame(desktop::Op::List, "");
    huge[8] = '\xFF';
    huge[9] = '\xFF';
    huge[10] = '\xFF';
    for (const std::string& bad : {std::string("GET / HTTP/1.0\r\n\r\n"), lying, huge, lying.substr(0, 14)})
    {
        EXPECT_EQ(RawExchange(socket, bad), "");
    }
    // And the peer goes on answering.
    HWND hwnd = FindWindow(nullptr, PANEL_TITLE);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(PostMessage(hwnd, WM_COMMAND, ID_TRAY_QUIT, 0));
    EXPECT_EQ(panel->NextLine(), "command 32772");
}

TEST_F(SharedDesktopTest, SecondInstanceHandOverRestoresAndFindsTheLastActivePopup)
{
    auto iconic = Start({PANEL_TITLE, "iconic"});
    HWND main = FindWindow(nullptr, PANEL_TITLE);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsIconic(main));
    EXPECT_EQ(GetLastActivePopup(main), main);
    ShowWindow(main, SW_RESTORE);
    EXPECT_FALSE(IsIconic(main));
    EXPECT_FALSE(ShowWindow(main, SW_HIDE)) << "hiding another process's window is refused";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    iconic.reset();

    auto withPopup = Start({"Tern Ondine Remote Control", "popup"});
    main = FindWindow(nullptr, "Tern Ondine Remote Control");
    ASSERT_NE(main, nullptr);
    HWND popup = GetLastActivePopup(main);
    ASSERT_NE(popup, main);
    EXPECT_EQ(TitleOf(popup), "Tern Ondine Remote Control popup");
    EXPECT_TRUE(ShowWindow(popup, SW_SHOW)) << "it was visible already";
    EXPECT_TRUE(SetForegroundWindow(popup));
}

TEST_F(SharedDesktopTest, ADeadPeerAnswersNothingAndNeverHangsTheCaller)
{
    auto dead = Start({"Tern Ondine Remote Control dead"});
    auto dying = Start({"Tern Ondine Remote Control dying", "die-on-close"});
    HWND deadWindow = FindWindow(nullptr, "Tern Ondine Remote Control dead");
    HWND dyingWindow = FindWindow(nullptr, "Tern Ondine Remote Control dying");
    ASSERT_NE(deadWindow, nullptr);
    ASSERT_NE(dyingWindow, nullptr);

    // Gone before the request.
    pid_t deadPid = dead->Pid();
    dead->Kill();
    SetLastError(0);
    EXPECT_EQ(SendMessage(deadWindow, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessage(deadWindow, WM_COMMAND, ID_TRAY_QUIT, 0));
    EXPECT_FALSE(IsWindow(deadWindow));
    EXPECT_EQ(FindWindow(nullptr, "Tern Ondine Remote Control dead"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(SocketOf(deadPid)));

    // Gone while handling it.
    SetLastError(0);
    EXPECT_EQ(SendMessage(dyingWindow, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(dying->NextLine(), "close");
    EXPECT_EQ(dying->WaitExit(), 3);
    EXPECT_EQ(FindTopLevelWindowByTitlePrefix(ONDINE_PREFIX, nullptr), nullptr);
}

TEST_F(SharedDesktopTest, AProgramThatEndsTakesItsSocketAlong)
{
    // Closed, it returns from main; no other process looks at the desktop after the close, so
    // nobody but the program itself can have removed its socket. The post that ends it is
    // reported as done, although the program may be gone before its service says another word.
    auto peer = Start({"Tern Ondine Remote Control ending"});
    const std::string socket = SocketOf(peer->Pid());
    EXPECT_TRUE(std::filesystem::exists(socket));
    HWND hwnd = FindWindow(nullptr, "Tern Ondine Remote Control ending");
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0)) << "error " << GetLastError();
    EXPECT_EQ(peer->NextLine(), "close");
    EXPECT_EQ(peer->NextLine(), "exit");
    EXPECT_EQ(peer->WaitExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(SharedDesktopTest, AnotherUserCannotReachTheDesktop)
{
    auto panel = Start({PANEL_TITLE});
    std::string socket = SocketOf(panel->Pid());

    // A runtime folder that others may enter is not used at all.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0711), 0);
    EXPECT_EQ(CreateSharedDesktop(m_dir), nullptr);

    if (::geteuid() != 0)
    {
        ::chmod(m_dir.c_str(), 0700);
        GTEST_SKIP() << "a process of another user needs root to make";
    }
    // Open the folders and the socket to everyone, so only the peer-credential check stands
    // between the other user and the peer.
    ASSERT_EQ(::chmod(DesktopFolder(m_dir).c_str(), 0711), 0);
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
    // Made before the fork: the child only makes system calls (see ChildProcess.h).
    const sockaddr_un address = AddressOf(socket);
    const std::string request = desktop::EncodeFrame(desktop::Op::List, "");
    pid_t child = ::fork();
    if (child == 0)
    {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        {
            ::_exit(10);
        }
        const std::size_t received = Exchange(address, request.data(), request.size(), [](const char*, std::size_t) {});
        ::_exit(received == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's request was answered";
    ::chmod(m_dir.c_str(), 0700);
    ::chmod(DesktopFolder(m_dir).c_str(), 0700);

    // The same user still gets its answer.
    EXPECT_NE(FindWindow(nullptr, PANEL_TITLE), nullptr);
}

TEST(DesktopProtocolTest, OnlyTheMessagesTheProgramsExchangeAreAccepted)
{
    struct Case
    {
        RemoteOp op;
        UINT message;
        std::uint64_t wParam;
        std::int64_t lParam;
        bool accepted;
    };
    const Case cases[] = {
        {RemoteOp::Send, WM_CLOSE, 0, 0, true},
        {RemoteOp::Post, WM_CLOSE, 0, 0, true},
        {RemoteOp::Send, WM_CLOSE, 1, 0, false},
        {RemoteOp::Post, WM_COMMAND, ID_TRAY_QUIT, 0, true},
        {RemoteOp::Post, WM_COMMAND, ID_TRAY_QUIT, 0x100, false},
        {RemoteOp::Post, WM_COMMAND, 0x10000 | ID_TRAY_QUIT, 0, false},
        {RemoteOp::Post, WM_APP + 1, 0, 0, true},
        {RemoteOp::Send, WM_APP + 1, 0, 0, false},
        {RemoteOp::Post, WM_APP + 3, 0, 0, false},
        {RemoteOp::Send, WM_GETTEXT, 256, 0x1000, false},
        {RemoteOp::Show, 0, SW_RESTORE, 0, true},
        {RemoteOp::Show, 0, SW_SHOW, 0, true},
        {RemoteOp::Show, 0, SW_HIDE, 0, false},
        {RemoteOp::Show, 0, SW_MINIMIZE, 0, false},
        {RemoteOp::Raise, 0, 0, 0, true},
        {RemoteOp::Foreground, 0, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.op) << " 0x" << std::hex << c.message);
        desktop::CallRequest request;
        request.op = c.op;
        request.message = c.message;
        request.wParam = c.wParam;
        request.lParam = c.lParam;
        EXPECT_EQ(desktop::IsAcceptedFromOtherProcess(request), c.accepted);
    }
}

TEST(DesktopProtocolTest, FramesAndListsDecodeOnlyWhenWellFormed)
{
    desktop::WireWindow window;
    window.value = 0x108;
    window.threadId = 7;
    window.lastActivePopup = 0x10C;
    window.iconic = true;
    window.raisedAt = 123;
    window.title = PANEL_TITLE;
    window.className = "Afx";
    std::string bytes = desktop::EncodeFrame(desktop::Op::ListReply, desktop::EncodeList({window}));
    auto frame = desktop::DecodeFrame(bytes);
    ASSERT_TRUE(frame);
    auto windows = desktop::DecodeList(frame->payload);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 1u);
    EXPECT_EQ((*windows)[0].title, PANEL_TITLE);
    EXPECT_TRUE((*windows)[0].iconic);
    EXPECT_FALSE((*windows)[0].visible);
    EXPECT_EQ((*windows)[0].lastActivePopup, 0x10Cu);

    // Every truncation of the payload, and trailing bytes, are refused.
    for (std::size_t n = 0; n < frame->payload.size(); ++n)
    {
        EXPECT_FALSE(desktop::DecodeList(frame->payload.substr(0, n))) << n;
    }
    EXPECT_FALSE(desktop::DecodeList(frame->payload + "x"));
    // A header cut short waits for more; a wrong one is refused at once.
    EXPECT_EQ(desktop::FrameSize(bytes.substr(0, 5)), std::optional<std::size_t>(0));
    EXPECT_EQ(desktop::FrameSize("XY"), std::nullopt);
    EXPECT_FALSE(desktop::DecodeFrame(bytes.substr(0, bytes.size() - 1)));
}

} // namespace
