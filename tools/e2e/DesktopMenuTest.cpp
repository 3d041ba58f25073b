// Ondine at an X11 desktop (a private Xvfb), driven through the X server as a person drives it:
// a click on "&Mixer" opens its menu as a window of its own whose item texts are drawn, a click
// on the bare desktop closes it, and a click on "&About Ondine Remote..." runs the command: the
// About box appears.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/XDesktop.h"
#include "platform/testing/Xvfb.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/gdi/Gdi.h"
#include "tools/e2e/RunningProgram.h"

namespace e2e
{
namespace
{

struct TopWindow
{
    ::Window id = 0;
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The mapped top-level windows, bottom to top.
std::vector<TopWindow> MappedWindows(Display* display)
{
    std::vector<TopWindow> result;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    XSync(display, False);
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
    {
        return result;
    }
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
        {
            continue;
        }
        TopWindow w{children[i], "", a.x, a.y, a.width, a.height};
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr)
        {
            w.name = name;
            XFree(name);
        }
        result.push_back(w);
    }
    XFree(children);
    return result;
}

std::optional<TopWindow> Find(Display* display, const std::function<bool(const TopWindow&)>& match)
{
    for (const TopWindow& w : MappedWindows(display))
    {
        if (match(w))
        {
            return w;
        }
    }
    return std::nullopt;
}

// Pixels as 0xRRGGBB, row by row.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned long> pixels;
    unsigned long At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Picture Grab(Display* display, const TopWindow& w)
{
    Picture picture;
    XImage* image = XGetImage(display, w.id, 0, 0, static_cast<unsigned>(w.width), static_cast<unsigned>(w.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        return picture;
    }
    picture.width = w.width;
    picture.height = w.height;
    for (int y = 0; y < w.height; ++y)
    {
        for (int x = 0; x < w.width; ++x)
        {
            picture.pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return picture;
}

unsigned long Rgb(win::COLORREF c)
{
    return (static_cast<unsigned long>(win::GetRValue(c)) << 16) | (static_cast<unsigned long>(win::GetGValue(c)) << 8) |
           win::GetBValue(c);
}

// A menu item's text as the platform's own GDI draws it in the menu font and colours: the
// block of its ink (the pixels that differ from the menu's background).
Picture TextInk(const std::string& text)
{
    using namespace win;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 300, 40);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT all{0, 0, 300, 40};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    RECT r{10, 10, 290, 30};
    DrawText(dc, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    const unsigned long background = Rgb(GetSysColor(COLOR_MENU));
    int left = 300, top = 40, right = 0, bottom = 0;
    for (int y = 0; y < 40; ++y)
    {
        for (int x = 0; x < 300; ++x)
        {
            if (Rgb(GetPixel(dc, x, y)) != background)
            {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    Picture ink;
    if (right > left)
    {
        ink.width = right - left;
        ink.height = bottom - top;
        for (int y = top; y < bottom; ++y)
        {
            for (int x = left; x < right; ++x)
            {
                ink.pixels.push_back(Rgb(GetPixel(dc, x, y)));
            }
        }
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
}

// Where the ink block lies in the picture (its top-left corner), if it does.
std::optional<win::POINT> Locate(const Picture& picture, const Picture& ink)
{
    for (int y = 0; y + ink.height <= picture.height; ++y)
    {
        for (int x = 0; x + ink.width <= picture.width; ++x)
        {
            bool same = true;
            for (int j = 0; j < ink.height && same; ++j)
            {
                for (int i = 0; i < ink.width && same; ++i)
                {
                    same = picture.At(x + i, y + j) == ink.At(i, j);
                }
            }
            if (same)
            {
                return win::POINT{x, y};
            }
        }
    }
    return std::nullopt;
}

TEST(DesktopMenu, AClickOnMixerDrawsTheMenuAndAClickOnAboutOpensTheAboutBox)
{
    win::testing::XvfbServer server("1024x768x24");
    if (server.Name().empty())
    {
        GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
    }
    // Its error trap: windows come and go while the tree is read.
    win::testing::XDesktop desktop(server.Name());
    ASSERT_TRUE(desktop.Open());
    Display* observer = desktop.Get();
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(observer, &event, &error, &major, &minor));

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("desktop-menu-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "run");
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
    {
        RunningProgram ondine(folder.string(), "Ondine", {ONDINE_PROGRAM},
                              {{"DISPLAY", server.Name()},
                               {"PLATFORM_DISPLAY", "x11"},
                               {"PLATFORM_WORLD", ""},
                               {"PLATFORM_STATE_DIR", (folder / "state").string()},
                               {"PLATFORM_RUNTIME_DIR", (folder / "run").string()}});
        ASSERT_TRUE(ondine.Started());
        std::optional<TopWindow> frame;
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                frame = Find(observer, [](const TopWindow& w) { return w.name.rfind("Tern Ondine Remote Control", 0) == 0; });
                return frame.has_value();
            }))
            << ondine.Errors();

        // "&Mixer" is the bar's first item, below the frame's border and caption.
        const int barY = frame->y + win::GetSystemMetrics(win::SM_CYFRAME) + win::GetSystemMetrics(win::SM_CYCAPTION) +
                         win::GetSystemMetrics(win::SM_CYMENU) / 2;
        desktop.Click(frame->x + win::GetSystemMetrics(win::SM_CXFRAME) + 12, barY);

        // The drop-down: a window of its own below the bar, with its items' texts drawn.
        const Picture about = TextInk("&About Ondine Remote...");
        const Picture exit = TextInk("E&xit");
        ASSERT_GT(about.width, 0);
        std::optional<TopWindow> popup;
        std::optional<win::POINT> aboutAt;
        std::optional<win::POINT> exitAt;
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                popup = Find(observer, [&](const TopWindow& w) { return w.id != frame->id && w.y > barY; });
                if (!popup)
                {
                    return false;
                }
                const Picture shown = Grab(observer, *popup);
                aboutAt = Locate(shown, about);
                exitAt = Locate(shown, exit);
                return aboutAt && exitAt;
            }))
            << (popup ? "the menu's window shows other pixels" : "no menu window appeared");
        ASSERT_TRUE(popup && aboutAt && exitAt);
        EXPECT_LT(aboutAt->y, exitAt->y);

        // A click on the bare desktop, outside every window of the program, closes the menu and
        // chooses nothing; the next click on "&Mixer" opens it again.
        desktop.Click(1000, 740);
        EXPECT_TRUE(WaitUntil([&] { return !Find(observer, [&](const TopWindow& w) { return w.id == popup->id; }); }))
            << "the menu stayed open after a click outside the program";
        desktop.Click(frame->x + win::GetSystemMetrics(win::SM_CXFRAME) + 12, barY);
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                popup = Find(observer, [&](const TopWindow& w) { return w.id != frame->id && w.y > barY; });
                return popup && Locate(Grab(observer, *popup), about).has_value();
            }))
            << "the menu did not open again";

        // A click on the About item runs its command once the menu has closed.
        desktop.Click(popup->x + aboutAt->x + about.width / 2, popup->y + aboutAt->y + about.height / 2);
        EXPECT_TRUE(WaitUntil(
            [&] { return Find(observer, [](const TopWindow& w) { return w.name == "About Ondine Remote Control"; }).has_value(); }))
            << ondine.Errors();
        EXPECT_FALSE(Find(observer, [&](const TopWindow& w) { return w.id == popup->id; }).has_value());
        ondine.Kill();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
} // namespace e2e
