// The programs at an X11 desktop: real processes on a private Xvfb server, with input through
// the X server (XTest) and the desktop's own programs beside them: trayer as the system tray,
// xclip reading the clipboard. Skipped when Xvfb, trayer or xclip is missing.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/base/Paths.h"
#include "platform/testing/XDesktop.h"
#include "platform/testing/Xvfb.h"
#include "platform/ui/gdi/Png.h"
#include "platform/ui/gdi/Surface.h"
#include "tools/e2e/RunningProgram.h"
#include "tools/e2e/SharedMachine.h"

namespace e2e
{
namespace
{

constexpr char ABOUT_TITLE[] = "About Ondine Remote Control";
constexpr char NO_TRAY[] = "no system tray on this display";

// The path of a program of the desktop, found as the shell finds it; empty when not installed.
std::string Which(const std::string& program)
{
    std::string path;
    if (FILE* found = ::popen(("command -v " + program + " 2>/dev/null").c_str(), "r"))
    {
        char line[512];
        if (std::fgets(line, sizeof line, found) != nullptr)
        {
            path = line;
        }
        ::pclose(found);
    }
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
    {
        path.pop_back();
    }
    return path;
}

class TrayAndClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (m_server.Name().empty())
        {
            GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
        }
        // Short: the desktop's sockets live in it.
        static const std::string processFolder = win::RuntimeDir();
        static int tests = 0;
        m_folder = processFolder + "/x11-" + std::to_string(++tests);
        ASSERT_TRUE(win::MakeDirs(m_folder + "/run", 0700));
        ASSERT_TRUE(win::MakeDirs(m_folder + "/state", 0700));
        m_desktop = std::make_unique<win::testing::XDesktop>(m_server.Name());
        ASSERT_TRUE(m_desktop->Open());
        m_display = m_desktop->Get();
    }

    void TearDown() override
    {
        m_programs.clear();
        m_desktop.reset();
    }

    // The programs run on the built-in world, shown on this server.
    std::map<std::string, std::string> Environment() const
    {
        return {{"DISPLAY", m_server.Name()},
                {"PLATFORM_DISPLAY", "x11"},
                {"PLATFORM_WORLD", ""},
                {"PLATFORM_DESKTOP", ""},
                {"PLATFORM_RUNTIME_DIR", m_folder + "/run"},
                {"PLATFORM_STATE_DIR", m_folder + "/state"},
                {"PLATFORM_SNAPSHOT", ""}};
    }

    RunningProgram& Start(const std::string& name, const std::vector<std::string>& argv)
    {
        m_programs.push_back(
            std::make_unique<RunningProgram>(m_folder, name + "-" + std::to_string(m_programs.size()), argv, Environment()));
        EXPECT_TRUE(m_programs.back()->Started()) << argv.front();
        return *m_programs.back();
    }

    // openbox, the tray, then KIV_CPL started hidden in it: the panel's icon, 0 when one of them
    // did not come (panel is set once the panel was started).
    ::Window StartHiddenPanelUnderAWindowManager(RunningProgram*& panel)
    {
        if (!m_server.StartWindowManager() || !m_desktop->WaitForWindowManager())
        {
            return 0;
        }
        StartTray();
        panel = &Start("KIV_CPL", {KIV_CPL_PROGRAM, "-hide"});
        return WaitForWindow(PANEL_TITLE, true);
    }

    RunningProgram& StartTray()
    {
        return Start("trayer", {Which("trayer"), "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                                "200", "--heighttype", "pixel", "--height", "24"});
    }

    bool TrayRunning()
    {
        return XGetSelectionOwner(m_display, XInternAtom(m_display, "_NET_SYSTEM_TRAY_S0", False)) != None;
    }

    // The first viewable window titled so, other than `except`, below the root (top-level) or
    // inside another (docked, or managed in a window manager's frame).
    ::Window FindWindow(const std::string& title, bool docked, ::Window except = 0)
    {
        XSync(m_display, False);
        return Search(DefaultRootWindow(m_display), title, docked, 0, except);
    }

    ::Window Search(::Window window, const std::string& title, bool docked, int depth, ::Window except)
    {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, window, &root, &parent, &children, &count) == 0)
        {
            return 0;
        }
        ::Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i)
        {
            char* name = nullptr;
            XWindowAttributes attributes;
            if ((depth == 0) != docked && children[i] != except && XFetchName(m_display, children[i], &name) != 0 &&
                name != nullptr)
            {
                if (title == name && XGetWindowAttributes(m_display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable)
                {
                    found = children[i];
                }
                XFree(name);
            }
            if (found == 0 && docked)
            {
                found = Search(children[i], title, docked, depth + 1, except);
            }
        }
        if (children != nullptr)
        {
            XFree(children);
        }
        return found;
    }

    // The viewable windows on the root, as the X server stacks them.
    std::vector<::Window> TopLevels()
    {
        std::vector<::Window> found;
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count) == 0)
        {
            return found;
        }
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            {
                found.push_back(children[i]);
            }
        }
        XFree(children);
        return found;
    }

    ::Window WaitForWindow(const std::string& title, bool docked)
    {
        ::Window found = 0;
        WaitUntil([&] { return (found = FindWindow(title, docked)) != 0; });
        return found;
    }

    // The centre of a window, in screen coordinates.
    std::pair<int, int> CentreOf(::Window window)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_display, window, &attributes);
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), attributes.width / 2,
                              attributes.height / 2, &x, &y, &child);
        return {x, y};
    }

    // The top left corner of a window, in screen coordinates.
    std::pair<int, int> PlaceOf(::Window window)
    {
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return {x, y};
    }

    void Click(::Window window, unsigned button)
    {
        const auto [x, y] = CentreOf(window);
        ClickAt(x, y, button);
    }

    void ClickAt(int x, int y, unsigned button) { m_desktop->Click(x, y, button); }

    void Key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, sym), down ? True : False, CurrentTime);
        XSync(m_display, False);
    }

    void Type(KeySym sym)
    {
        Key(sym, true);
        Key(sym, false);
    }

    // Whether the window shows more than one colour: something was drawn into it.
    bool Drawn(::Window window)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, window, &attributes) == 0)
        {
            return false;
        }
        XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr)
        {
            return false;
        }
        bool drawn = false;
        const unsigned long first = XGetPixel(image, 0, 0);
        for (int y = 0; y < attributes.height && !drawn; ++y)
        {
            for (int x = 0; x < attributes.width && !drawn; ++x)
            {
                drawn = XGetPixel(image, x, y) != first;
            }
        }
        XDestroyImage(image);
        return drawn;
    }

    // The icon's menu opened by a right click: the new window of a menu's height, once drawn;
    // 0 when none appeared.
    ::Window OpenIconMenu(::Window icon)
    {
        const std::vector<::Window> before = TopLevels();
        Click(icon, Button3);
        ::Window menu = 0;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                for (::Window window : TopLevels())
                {
                    XWindowAttributes attributes{};
                    if (std::find(before.begin(), before.end(), window) == before.end() &&
                        XGetWindowAttributes(m_display, window, &attributes) != 0 && attributes.height >= 30)
                    {
                        menu = window;
                    }
                }
                return menu != 0;
            }))
            << "no menu window appeared";
        EXPECT_TRUE(menu == 0 || WaitUntil([&] { return Drawn(menu); })) << "the menu's window stays blank";
        return menu;
    }

    // A picture of the screen's top right corner, where the tray and its menu are, kept with the
    // test's files for a person to look at.
    void SaveTrayPicture(const std::string& name)
    {
        const int width = 320;
        const int height = 120;
        const int left = DisplayWidth(m_display, DefaultScreen(m_display)) - width;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), left, 0, width, height, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        win::gdi::Surface picture(width, height);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                picture.At(x, y) = static_cast<win::gdi::Pixel>(XGetPixel(image, x, y) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        EXPECT_TRUE(win::gdi::WritePngFile(picture, m_folder + "/" + name));
    }

    // The size the platform's screen metrics give, so menus kept on the screen are on this one.
    win::testing::XvfbServer m_server{"1920x1080x24"};
    // The test's own view of the display; its error trap lets windows come and go while the
    // tree is read.
    std::unique_ptr<win::testing::XDesktop> m_desktop;
    Display* m_display = nullptr;
    std::string m_folder;
    std::vector<std::unique_ptr<RunningProgram>> m_programs;
};

TEST_F(TrayAndClipboardTest, KivCplsIconDocksIntoTheTrayShowsTheHiddenPanelAndQuitsFromItsMenu)
{
    if (Which("trayer").empty())
    {
        GTEST_SKIP() << "trayer is not installed";
    }
    // Started before any tray: it says so once and keeps running.
    RunningProgram& panel = Start("KIV_CPL", {KIV_CPL_PROGRAM, "-hide"});
    ASSERT_TRUE(WaitUntil([&] { return panel.Errors().find(NO_TRAY) != std::string::npos; })) << panel.Errors();

    // A tray that starts later takes the icon; one that replaces a tray that ended takes it again.
    RunningProgram& firstTray = StartTray();
    ASSERT_TRUE(WaitForWindow(PANEL_TITLE, true)) << panel.Errors();
    firstTray.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !TrayRunning(); }));
    StartTray();
    const ::Window icon = WaitForWindow(PANEL_TITLE, true);
    ASSERT_NE(icon, 0u) << panel.Errors();
    SaveTrayPicture("tray.png");
    EXPECT_EQ(1u, Count(panel.Errors(), NO_TRAY)) << panel.Errors();
    EXPECT_EQ(FindWindow(PANEL_TITLE, false), 0u) << "-hide shows no window";

    // A left click shows the panel.
    Click(icon, Button1);
    EXPECT_NE(WaitForWindow(PANEL_TITLE, false), 0u);

    // A right click opens the icon's menu at the pointer, in a window of its own: "&Open" above
    // "&Quit". A click on "&Quit" ends the program and takes the icon away.
    const ::Window menu = OpenIconMenu(icon);
    ASSERT_NE(menu, 0u);
    XWindowAttributes shown{};
    XGetWindowAttributes(m_display, menu, &shown);
    SaveTrayPicture("menu.png");
    const auto [menuX, menuY] = CentreOf(menu);
    ClickAt(menuX, menuY + shown.height / 4, Button1);
    EXPECT_EQ(std::optional<int>(0), panel.WaitExit()) << panel.Errors();
    EXPECT_EQ(FindWindow(PANEL_TITLE, true), 0u);
}

// Under a window manager, which gives the keyboard to no pop-up, the icon's menu of a program
// whose windows are all hidden still reads the keys: "&Quit"'s mnemonic ends the program.
TEST_F(TrayAndClipboardTest, UnderAWindowManagerTheIconsMenuOfAHiddenPanelTakesItsMnemonic)
{
    if (Which("trayer").empty())
    {
        GTEST_SKIP() << "trayer is not installed";
    }
    RunningProgram* panel = nullptr;
    const ::Window icon = StartHiddenPanelUnderAWindowManager(panel);
    ASSERT_NE(icon, 0u) << (panel != nullptr ? panel->Errors() : "openbox missing?");
    ASSERT_NE(OpenIconMenu(icon), 0u);
    Type(XK_q);
    EXPECT_EQ(std::optional<int>(0), panel->WaitExit()) << panel->Errors();
}

// Under a window manager, the panel hidden by its close box and shown again from its icon comes
// back where the user had moved it, not where the manager would place a new window.
TEST_F(TrayAndClipboardTest, UnderAWindowManagerTheHiddenPanelShowsAgainWhereItWas)
{
    if (Which("trayer").empty())
    {
        GTEST_SKIP() << "trayer is not installed";
    }
    RunningProgram* panel = nullptr;
    const ::Window icon = StartHiddenPanelUnderAWindowManager(panel);
    ASSERT_NE(icon, 0u) << (panel != nullptr ? panel->Errors() : "openbox missing?");
    Click(icon, Button1);
    // The panel's own window, inside the manager's frame: the one titled so that is not the icon.
    ::Window shown = 0;
    ASSERT_TRUE(WaitUntil([&] { return (shown = FindWindow(PANEL_TITLE, true, icon)) != 0; })) << panel->Errors();

    XMoveWindow(m_display, shown, 150, 250);
    XSync(m_display, False);
    ASSERT_TRUE(WaitUntil([&] { return PlaceOf(shown) == std::make_pair(150, 250); }));

    win::testing::SendCloseRequest(m_display, shown);
    ASSERT_TRUE(WaitUntil([&] { return FindWindow(PANEL_TITLE, true, icon) == 0; })) << "the close box hides the panel";

    Click(icon, Button1);
    ASSERT_TRUE(WaitUntil([&] { return (shown = FindWindow(PANEL_TITLE, true, icon)) != 0; })) << panel->Errors();
    EXPECT_EQ(PlaceOf(shown), std::make_pair(150, 250));
    EXPECT_TRUE(panel->Running());
}

TEST_F(TrayAndClipboardTest, TheTextOndinesAboutBoxCopiesIsPastedByXclip)
{
    if (Which("xclip").empty())
    {
        GTEST_SKIP() << "xclip is not installed";
    }
    RunningProgram& ondine = Start("Ondine", {ONDINE_PROGRAM});
    const ::Window frame = WaitForWindow(ONDINE_TITLE, false);
    ASSERT_NE(frame, 0u) << ondine.Errors();

    // "&Mixer", then "&About Ondine Remote...", typed with the pointer over the window (no window
    // manager: the keyboard follows the pointer).
    const auto [x, y] = CentreOf(frame);
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    Key(XK_Alt_L, true);
    Type(XK_m);
    Key(XK_Alt_L, false);
    Type(XK_a);
    ASSERT_NE(WaitForWindow(ABOUT_TITLE, false), 0u) << ondine.Errors();

    FinishedProgram paste = RunToEnd(m_folder, "xclip", {Which("xclip"), "-selection", "clipboard", "-o"}, Environment());
    EXPECT_EQ(std::optional<int>(0), paste.status) << paste.err;
    EXPECT_EQ(0u, paste.out.find("Tern Ondine Remote Control Version: ")) << paste.out;
    EXPECT_NE(std::string::npos, paste.out.find("Serial Number: ")) << paste.out;
    // The degree signs of code page 1252 arrive as UTF-8.
    EXPECT_NE(std::string::npos, paste.out.find("\xC2\xBA" "C/")) << paste.out;
    EXPECT_TRUE(ondine.Running());
}

} // namespace
} // namespace e2e
