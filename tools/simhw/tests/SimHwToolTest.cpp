// The simhw program as a user runs it, and the deliverables of this tree run against one simhw.
// Every step waits for the program it started to answer or end.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base/Paths.h"
#include "sim/simhw/tests/ChildProcess.h"

namespace
{

using sim::simhw::testing::ChildProcess;

// The exit status and both outputs of one program that has already ended; status keeps -1 only if
// Wait is never reached.
struct ProgramRun
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs argv with env handed to ChildProcess, closes the child's input and waits for it to end
// before collecting what it wrote, so each ProgramRun describes a finished process and no test
// races a running one.
ProgramRun Start(std::vector<std::string> argv, std::map<std::string, std::string> env = {})
{
    ChildProcess child(argv, env);
    child.CloseInput();
    ProgramRun run;
    run.status = child.Wait();
    run.out = child.Output();
    run.err = child.Errors();
    return run;
}

// Puts the built program's path in front, so Simhw({"status"}) runs SIMHW_PROGRAM with the single
// argument status.
ProgramRun Simhw(std::vector<std::string> args)
{
    args.insert(args.begin(), SIMHW_PROGRAM);
    return Start(args);
}

// simhw serving the default world for the test's runtime folder, stopped at the end.
class SimhwRunning : public ::testing::Test
{
protected:
    // A plain start returns only after the background server has reported through its pipe that it
    // listens, so every test body finds it serving.
    void SetUp() override
    {
        ProgramRun started = Simhw({"start"});
        ASSERT_EQ(started.status, 0) << started.err;
        ASSERT_NE(started.out.find("serving the default world"), std::string::npos) << started.out;
    }
    // The status after stop must fail with "simhw is not running", so the next test begins with no
    // server and no socket left over.
    void TearDown() override
    {
        ProgramRun stopped = Simhw({"stop"});
        EXPECT_EQ(stopped.status, 0) << stopped.err;
        ProgramRun after = Simhw({"status"});
        EXPECT_EQ(after.status, 1);
        EXPECT_NE(after.err.find("simhw is not running"), std::string::npos) << after.err;
    }
};

TEST(SimhwToolTest, AWorldThatCannotBeServedIsRefusedWithAMessage)
{
    const std::string broken = win::RuntimeDir() + "/broken-world.txt";
    std::ofstream(broken) << "# a converter\nconverter name=A model=16\nmidi-port in=\"X\" converter=B\n";
    const std::string escape = win::RuntimeDir() + "/escape-world.txt";
    std::ofstream(escape) << "converter name=\"A\x1B]0;owned\x07\"\n";
    // Each case pairs a file with the exact error line expected. The broken world fails on its
    // third line because only converter A is declared. The escape world's error must show its
    // control characters written as \x escapes, not as raw bytes.
    const struct
    {
        std::string file;
        std::string error;
    } cases[] = {
        {broken, "simhw: " + broken + ":3: no converter \"B\""},
        {escape, "simhw: " + escape + ":1: name=\"A\\x1B]0;owned\\x07\" holds a control character"},
        {win::RuntimeDir(), "simhw: " + win::RuntimeDir() + " is a folder"},
        {"/dev/zero", "simhw: /dev/zero: the world file is larger than 16 MiB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // In the foreground the refusal goes to standard error with std::endl, hence the trailing
        // newline in the expected text.
        ProgramRun run = Simhw({"start", "--foreground", c.file});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.error + "\n");
    }
    EXPECT_EQ(Simhw({"status"}).status, 1) << "nothing serves after a refused world";
}

TEST(SimhwToolTest, ARuntimeFolderOthersCanEnterIsRefusedNamingIt)
{
    const std::string folder = win::RuntimeDir() + "/open-to-others";
    ASSERT_TRUE(win::MakeDirs(folder, 0700));
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    // PLATFORM_RUNTIME_DIR points simhw at a folder whose mode was widened to 0755 after it was
    // made with 0700.
    ProgramRun run = Start({SIMHW_PROGRAM, "start", "--foreground"}, {{"PLATFORM_RUNTIME_DIR", folder}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("simhw: " + folder + " is open to other users (mode 0755); it must be of mode 0700"),
              std::string::npos)
        << run.err;
    struct stat st{};
    EXPECT_NE(::stat((folder + "/simhw.sock").c_str(), &st), 0) << "no socket was made there";
}

// Stopped by a logout's SIGTERM, by Ctrl+C or by its terminal hanging up, a foreground simhw
// ends as `simhw stop` ends it: it says so and takes its socket along.
TEST(SimhwToolTest, AForegroundSimhwEndsCleanlyOnEachSignalThatStopsIt)
{
    // Reading the serving line first matters: simhw prints it only after installing its handlers,
    // so the signal never meets the default action.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(signal);
        ChildProcess server({SIMHW_PROGRAM, "start", "--foreground"}, {});
        ASSERT_NE(server.ReadLine().find("serving the default world"), std::string::npos);
        ASSERT_EQ(::kill(server.Pid(), signal), 0);
        EXPECT_EQ(server.Wait(), 0) << server.Errors();
        EXPECT_NE(server.Errors().find("simhw: stopped"), std::string::npos) << server.Errors();
        EXPECT_FALSE(std::filesystem::exists(win::RuntimeDir() + "/simhw.sock"));
    }
}

// The second start fails because the first server already holds the runtime folder's socket.
TEST_F(SimhwRunning, StatusShowsClientsAndASecondStartIsRefused)
{
    ProgramRun second = Simhw({"start"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    ProgramRun status = Simhw({"status"});
    EXPECT_EQ(status.status, 0);
    EXPECT_NE(status.out.find("0 client(s)"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("ports in use: none"), std::string::npos) << status.out;
}

// A client that sends a broken frame and waits until simhw has dropped it; false if it could not
// connect or simhw kept it longer than the bound.
bool SendBrokenFrame(const std::string& socketPath)
{
    // The message fills all 32 bytes of junk: 27 characters of text, then zero bytes. Whatever
    // simhw sends back is read and thrown away; only an orderly close or a receive error counts as
    // a drop, and 2000 ms without any data ends the wait with false.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most sizeof sun_path - 1 bytes keeps the final zero that address{} left there.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    bool dropped = false;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    {
        const char junk[32] = "not a frame of the protocol";
        // MSG_NOSIGNAL keeps a server that has already closed from raising SIGPIPE in the test
        // process.
        if (::send(fd, junk, sizeof junk, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof junk))
        {
            char buffer[4096];
            for (;;)
            {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 2000) <= 0)
                {
                    break;
                }
                ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                {
                    dropped = true;
                    break;
                }
            }
        }
    }
    if (fd >= 0)
    {
        ::close(fd);
    }
    return dropped;
}

// Returns -1 for a missing file, so the positive-size checks below also fail when a file was never
// made.
off_t FileSize(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(SimhwRunning, TheBackgroundLogFileStaysBoundedHoweverManyClientsComeAndGo)
{
    // Each dropped client writes two lines; these are several times what one file keeps.
    const std::string log = win::RuntimeDir() + "/simhw.log";
    // At two lines per client, 3000 clients write several times what one file may hold, so the log
    // rotates more than once.
    for (int i = 0; i < 3000; ++i)
    {
        ASSERT_TRUE(SendBrokenFrame(win::RuntimeDir() + "/simhw.sock")) << "client " << i;
    }
    // Mirrors LOG_FILE_LIMIT in SimHw.cpp; the rotated file is more than half full because
    // rotation happens only when the next line would pass the limit.
    constexpr off_t LIMIT = 256 * 1024;
    EXPECT_GT(FileSize(log), 0);
    EXPECT_LE(FileSize(log), LIMIT);
    EXPECT_GT(FileSize(log + ".1"), LIMIT / 2) << "the older lines are kept in one earlier file";
    EXPECT_LE(FileSize(log + ".1"), LIMIT);
    // The newest lines are in the current file.
    std::ifstream in(log);
    std::string line;
    std::string last;
    while (std::getline(in, line))
    {
        last = line;
    }
    // The last line of the current file must come from the last dropped client, showing that new
    // lines follow the rotation.
    EXPECT_NE(last.find("sent a malformed frame"), std::string::npos) << last;
}

#ifdef ASIO_HOST_PROGRAM
// PLATFORM_WORLD=simhw makes the host use the running server, which is why simhw log can
// afterwards show the host's calls and its release on disconnect.
TEST_F(SimhwRunning, AsioHostLoadsTheExtensionOnTheSharedDriver)
{
    const std::string script = win::RuntimeDir() + "/host-script.txt";
    std::ofstream(script) << "version\ninit\nexit\n";
    ProgramRun host = Start({ASIO_HOST_PROGRAM, "--as", "Cubase", VXFW_RAVADAR_LIBRARY, script},
                            {{"PLATFORM_WORLD", "simhw"}});
    EXPECT_EQ(host.status, 0) << host.err;
    EXPECT_NE(host.out.find("AE_Init = 0"), std::string::npos) << host.out;
    // The extension opened the card through simhw's driver and named its device "Ondine".
    ProgramRun log = Simhw({"log"});
    EXPECT_NE(log.out.find("asio_host"), std::string::npos) << log.out;
    EXPECT_NE(log.out.find("SetDeviceProperties"), std::string::npos) << log.out;
    EXPECT_NE(log.out.find("disconnected; released"), std::string::npos) << log.out;
}
#endif

#if defined(CONTROL_PANEL_HOST_PROGRAM) && defined(CPL_APPLET_LIBRARY)
// Checks only that the host ends with status 0 and prints something while using the shared world.
TEST_F(SimhwRunning, ControlPanelHostListsTheAppletOnTheSharedWorld)
{
    ProgramRun host = Start({CONTROL_PANEL_HOST_PROGRAM, CPL_APPLET_LIBRARY}, {{"PLATFORM_WORLD", "simhw"}});
    EXPECT_EQ(host.status, 0) << host.err;
    EXPECT_FALSE(host.out.empty());
}
#endif

} // namespace
