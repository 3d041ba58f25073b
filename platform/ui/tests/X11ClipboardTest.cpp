// The clipboard on a private Xvfb server against xclip, a program of the desktop: text set here
// is what xclip pastes, in UTF-8 and Latin-1; text xclip copies is what GetClipboardData reads,
// in code page 1252, and its copy ends this program's ownership. Skipped without Xvfb or xclip.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Presenter.h"
#include "platform/testing/Xvfb.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Display.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{
namespace
{

using testing::XvfbServer;

constexpr auto LIMIT = std::chrono::seconds(10);

bool HaveXclip()
{
    return std::system("command -v xclip >/dev/null 2>&1") == 0;
}

// A program of the desktop, run while this thread keeps serving its display (xclip asks this
// program for the clipboard and waits for the answer). It is started by posix_spawnp, so nothing
// but the exec runs in the child of this threaded process: a child forked from threads may make
// only async-signal-safe calls before its exec, and setenv or a vector's allocation is none.
class DesktopProgram
{
public:
    DesktopProgram(const std::string& display, std::vector<std::string> argv, const std::string& input)
    {
        std::vector<char*> args;
        for (std::string& a : argv)
        {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        std::vector<std::string> environment{"DISPLAY=" + display};
        for (char** e = environ; *e != nullptr; ++e)
        {
            if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            {
                environment.emplace_back(*e);
            }
        }
        std::vector<char*> envp;
        for (std::string& e : environment)
        {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);

        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0)
        {
            m_error = errno;
            return;
        }
        if (pipe2(out, O_CLOEXEC) != 0)
        {
            m_error = errno;
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        m_error = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        if (m_error != 0)
        {
            m_pid = -1;
        }
        else if (!input.empty())
        {
            (void)!write(in[1], input.data(), input.size());
        }
        close(in[1]);
        m_out = out[0];
        fcntl(m_out, F_SETFL, O_NONBLOCK);
    }
    ~DesktopProgram()
    {
        if (m_pid > 0 && !m_status)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
        {
            close(m_out);
        }
    }

    // True once the program has ended or could not be started.
    bool Ended()
    {
        if (m_pid <= 0)
        {
            return true;
        }
        int status = 0;
        if (!m_status && waitpid(m_pid, &status, WNOHANG) == m_pid)
        {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return m_status.has_value();
    }

    // What became of the program, for a failure's message.
    std::string State()
    {
        if (m_pid <= 0)
        {
            return std::string("not started: ") + std::strerror(m_error);
        }
        return Ended() ? "ended with status " + std::to_string(*m_status) : "still running";
    }

    // Serves the display until the program ends; its exit status, or nullopt after the limit.
    std::optional<int> Finish()
    {
        const auto deadline = std::chrono::steady_clock::now() + LIMIT;
        while (!Ended() && std::chrono::steady_clock::now() < deadline)
        {
            PumpDisplayEvents();
            Drain();
            pollfd fds[2] = {{m_xfd, POLLIN, 0}, {m_out, POLLIN, 0}};
            poll(fds, 2, 20);
        }
        Drain();
        return m_status;
    }

    void SetDisplayFd(int fd) { m_xfd = fd; }
    const std::string& Output() const { return m_output; }

private:
    void Drain()
    {
        char buffer[4096];
        ssize_t n;
        while ((n = read(m_out, buffer, sizeof buffer)) > 0)
        {
            m_output.append(buffer, static_cast<std::size_t>(n));
        }
    }

    pid_t m_pid = -1;
    int m_error = 0;
    int m_out = -1;
    int m_xfd = -1;
    std::optional<int> m_status;
    std::string m_output;
};

struct X11ClipboardTest : ::testing::Test
{
    void SetUp() override
    {
        testing::ResetClipboard();
        if (server.Name().empty() || !HaveXclip())
        {
            GTEST_SKIP() << "no Xvfb or no xclip";
        }
        auto presenter = display::CreateX11Presenter(server.Name().c_str());
        ASSERT_NE(presenter, nullptr);
        displayFd = presenter->EventFd();
        SetPresenter(std::move(presenter));
        observer = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(observer, nullptr);
        frame = std::make_unique<TestWindow>(WS_OVERLAPPEDWINDOW, 0, nullptr, 0, 0, 200, 100);
    }
    void TearDown() override
    {
        frame.reset();
        testing::ResetClipboard();
        SetPresenter(nullptr);
        if (observer != nullptr)
        {
            XCloseDisplay(observer);
        }
    }

    std::optional<int> Run(const std::vector<std::string>& argv, std::string* output, const std::string& input = "")
    {
        DesktopProgram program(server.Name(), argv, input);
        program.SetDisplayFd(displayFd);
        std::optional<int> status = program.Finish();
        if (output != nullptr)
        {
            *output = program.Output();
        }
        return status;
    }

    bool PutText(const std::string& text)
    {
        if (!OpenClipboard(frame->hwnd))
        {
            return false;
        }
        EmptyClipboard();
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        const bool set = SetClipboardData(CF_TEXT, memory) != nullptr;
        CloseClipboard();
        return set;
    }

    // The clipboard's text as the programs read it; nullopt when it has none.
    std::optional<std::string> GetText()
    {
        if (!OpenClipboard(frame->hwnd))
        {
            return std::nullopt;
        }
        std::optional<std::string> text;
        if (HANDLE memory = GetClipboardData(CF_TEXT))
        {
            text = static_cast<const char*>(GlobalLock(memory));
            GlobalUnlock(memory);
        }
        CloseClipboard();
        return text;
    }

    ::Window ClipboardOwner() { return XGetSelectionOwner(observer, XInternAtom(observer, "CLIPBOARD", False)); }

    // What the observer, asking for target, is given: the answer's type name and its bytes;
    // nullopt when refused or unanswered.
    std::optional<std::pair<std::string, std::string>> Convert(const char* target)
    {
        const ::Window requestor = XCreateSimpleWindow(observer, DefaultRootWindow(observer), 0, 0, 1, 1, 0, 0, 0);
        const Atom property = XInternAtom(observer, "TEST_PASTE", False);
        XConvertSelection(observer, XInternAtom(observer, "CLIPBOARD", False), XInternAtom(observer, target, False),
                          property, requestor, CurrentTime);
        XFlush(observer);
        std::optional<std::pair<std::string, std::string>> answer;
        const auto deadline = std::chrono::steady_clock::now() + LIMIT;
        XEvent event{};
        bool answered = false;
        while (!answered && std::chrono::steady_clock::now() < deadline)
        {
            PumpDisplayEvents();
            while (!answered && XPending(observer) > 0)
            {
                XNextEvent(observer, &event);
                answered = event.type == SelectionNotify;
            }
            poll(nullptr, 0, 5);
        }
        if (answered && event.xselection.property != None)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(observer, requestor, property, 0, 1 << 16, True, AnyPropertyType, &type, &format,
                                   &count, &after, &data) == Success)
            {
                char* name = XGetAtomName(observer, type);
                answer.emplace(name != nullptr ? name : "", std::string(reinterpret_cast<const char*>(data), count));
                XFree(name);
                XFree(data);
            }
        }
        XDestroyWindow(observer, requestor);
        return answer;
    }

    XvfbServer server;
    Display* observer = nullptr;
    int displayFd = -1;
    std::unique_ptr<TestWindow> frame;
};

TEST_F(X11ClipboardTest, TextSetHereIsPastedByOtherProgramsInUtf8AndLatin1)
{
    // 0xBA is the degree sign the About box writes; 0x80, the euro sign, is not in Latin-1.
    ASSERT_TRUE(PutText("Temperature: 41\xBA" "C\nPrice: 5 \x80"));
    EXPECT_NE(ClipboardOwner(), static_cast<::Window>(None));

    std::string pasted;
    EXPECT_EQ(Run({"xclip", "-selection", "clipboard", "-o"}, &pasted), 0);
    EXPECT_EQ(pasted, "Temperature: 41\xC2\xBA" "C\nPrice: 5 \xE2\x82\xAC");
    EXPECT_EQ(Run({"xclip", "-selection", "clipboard", "-o", "-t", "STRING"}, &pasted), 0);
    EXPECT_EQ(pasted, "Temperature: 41\xBA" "C\nPrice: 5 ?");
    EXPECT_EQ(Run({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"}, &pasted), 0);
    EXPECT_EQ(pasted, "TARGETS\nUTF8_STRING\nSTRING\nTEXT\n");
    // A target not offered is refused, and the program goes on serving.
    EXPECT_NE(Run({"xclip", "-selection", "clipboard", "-o", "-t", "image/png"}, &pasted), 0);
    EXPECT_EQ(GetText(), "Temperature: 41\xBA" "C\nPrice: 5 \x80");
}

// TEXT leaves the encoding to the owner: Latin-1 text goes as STRING, text with a character
// Latin-1 lacks as UTF-8, so nothing is lost.
TEST_F(X11ClipboardTest, TextTargetIsAnsweredInLatin1OrInUtf8WhereLatin1LacksACharacter)
{
    struct Case
    {
        const char* cp1252;
        const char* type;
        const char* bytes;
    };
    for (const Case c : {Case{"Gr\xFC\xDF" "e", "STRING", "Gr\xFC\xDF" "e"},
                         Case{"5 \x80 \x93 B\xFC", "UTF8_STRING", "5 \xE2\x82\xAC \xE2\x80\x9C B\xC3\xBC"}})
    {
        ASSERT_TRUE(PutText(c.cp1252));
        const auto answer = Convert("TEXT");
        ASSERT_TRUE(answer.has_value()) << c.cp1252;
        EXPECT_EQ(answer->first, c.type) << c.cp1252;
        EXPECT_EQ(answer->second, c.bytes) << c.cp1252;
    }
}

// A second copy in a row: emptying the clipboard gave it up for a moment, and the server's notice
// of that, read after the new text was offered, must not withdraw the new offer.
TEST_F(X11ClipboardTest, TextSetTwiceInARowIsTheSecondOnesForOtherPrograms)
{
    ASSERT_TRUE(PutText("first"));
    ASSERT_TRUE(PutText("second"));
    PumpDisplayEvents();

    std::string pasted;
    EXPECT_EQ(Run({"xclip", "-selection", "clipboard", "-o"}, &pasted), 0);
    EXPECT_EQ(pasted, "second");
    EXPECT_EQ(GetText(), "second");
}

TEST_F(X11ClipboardTest, TextAnotherProgramCopiedIsReadAndEndsThisProgramsOffer)
{
    ASSERT_TRUE(PutText("ours"));
    EXPECT_NE(GetClipboardOwner(), nullptr);
    const ::Window ours = ClipboardOwner();

    // xclip takes the clipboard, serves one request in the foreground and ends.
    DesktopProgram xclip(server.Name(), {"xclip", "-selection", "clipboard", "-i", "-quiet", "-loops", "1"},
                         "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC" "uro \xE2\x98\x83");
    xclip.SetDisplayFd(displayFd);
    const auto deadline = std::chrono::steady_clock::now() + LIMIT;
    while ((ClipboardOwner() == ours || ClipboardOwner() == None) && !xclip.Ended() &&
           std::chrono::steady_clock::now() < deadline)
    {
        PumpDisplayEvents();
        poll(nullptr, 0, 10);
    }
    ASSERT_NE(ClipboardOwner(), ours) << "xclip " << xclip.State();

    // Characters code page 1252 has are kept, the snowman it lacks becomes '?'.
    EXPECT_EQ(GetText(), "Gr\xFC\xDF" "e \x80uro ?");
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_EQ(xclip.Finish(), 0);

    // Nobody owns the clipboard once xclip has gone: there is no text.
    EXPECT_EQ(GetText(), std::nullopt);
    EXPECT_EQ(IsClipboardFormatAvailable(CF_TEXT), FALSE);
}

// Text larger than one request comes in pieces (xclip sends anything over a quarter of the
// server's largest request so): it is read whole, and text over the clipboard's limit is taken
// to its end and refused. Either way the owner is not left waiting for the next piece to go.
TEST_F(X11ClipboardTest, LargeTextAnotherProgramCopiedComesInPiecesAndNeverStopsTheOwner)
{
    struct Case
    {
        std::size_t bytes;
        bool read;
    };
    for (const Case c : {Case{5u << 20, true}, Case{17u << 20, false}})
    {
        std::string text(c.bytes, 'M');
        for (std::size_t i = 1000; i < text.size(); i += 1000)
        {
            text[i] = '\n';
        }
        DesktopProgram xclip(server.Name(), {"xclip", "-selection", "clipboard", "-i", "-quiet", "-loops", "1"}, text);
        xclip.SetDisplayFd(displayFd);
        const auto deadline = std::chrono::steady_clock::now() + LIMIT;
        while ((ClipboardOwner() == None || GetClipboardOwner() != nullptr) && !xclip.Ended() &&
               std::chrono::steady_clock::now() < deadline)
        {
            PumpDisplayEvents();
            poll(nullptr, 0, 10);
        }
        ASSERT_NE(ClipboardOwner(), static_cast<::Window>(None)) << c.bytes << ": xclip " << xclip.State();

        // Compared, not printed: megabytes of text would bury the message.
        const std::optional<std::string> read = GetText();
        EXPECT_EQ(read.has_value(), c.read) << c.bytes;
        EXPECT_TRUE(!read || *read == text) << c.bytes << ": " << read->size() << " bytes read, not the text copied";
        // It served its one request to the end, and ended.
        EXPECT_EQ(xclip.Finish(), 0) << c.bytes;
    }
}

} // namespace
} // namespace win
