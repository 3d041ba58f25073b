/*
 * Tests how the display layer picks its presenter from PLATFORM_DISPLAY and DISPLAY, and how
 * snapshots are named and written. ScopedEnv sets or clears one variable for the length of a
 * scope, so each case sees only the environment it names. The first test takes each case through
 * choosing a presenter, making a window, presenting a surface and pumping events, and expects the
 * offscreen presenter every time. The second test checks SnapshotFolder against PLATFORM_SNAPSHOT
 * and the names SnapshotPath builds, then reads a written PNG back with libpng to check its
 * pixels.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/display/Presenter.h"

namespace win::display
{
namespace
{

// Sets environment variables for one test and puts the old values back.
class ScopedEnv
{
public:
    // Remembers whether the variable was set, and its value, before changing it. A null value
    // unsets the variable rather than setting it to an empty string.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
        {
            m_old = old;
            m_had = true;
        }
        if (value != nullptr)
        {
            ::setenv(name, value, 1);
        }
        else
        {
            ::unsetenv(name);
        }
    }
    // Destroyed in reverse order of construction, two ScopedEnvs in one scope undo their changes
    // last-first.
    ~ScopedEnv()
    {
        if (m_had)
        {
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        }
        else
        {
            ::unsetenv(m_name.c_str());
        }
    }

private:
    std::string m_name;
    std::string m_old;
    // Tells an unset variable from one set to an empty string, which m_old alone cannot do.
    bool m_had = false;
};

TEST(PresenterTest, ChoosesOffscreenWithoutADisplay)
{
    struct Case
    {
        const char* platformDisplay;
        const char* display;
    };
    // An X11 request that cannot be met falls back to offscreen, as does an unknown name.
    const Case cases[] = {
        {nullptr, nullptr},
        {"offscreen", ":0"},
        {"x11", "unix:987654"},
        {"wayland", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platformDisplay == nullptr ? "(unset)" : c.platformDisplay);
        ScopedEnv platform("PLATFORM_DISPLAY", c.platformDisplay);
        ScopedEnv display("DISPLAY", c.display);
        std::unique_ptr<Presenter> presenter = ChoosePresenter();
        ASSERT_NE(presenter, nullptr);
        EXPECT_STREQ(presenter->Name(), "offscreen");
        DisplayWindowSpec spec;
        spec.titleCp1252 = "Ondine";
        spec.width = spec.height = 10;
        auto window = presenter->CreateDisplayWindow(spec, nullptr);
        ASSERT_NE(window, nullptr);
        window->Present(gdi::Surface(10, 10));
        EXPECT_EQ(presenter->PumpEvents(), 0);
    }
}

TEST(PresenterTest, SnapshotsGoToTheNamedFolderAsPngFiles)
{
    {
        ScopedEnv snapshot("PLATFORM_SNAPSHOT", nullptr);
        EXPECT_FALSE(SnapshotFolder().has_value());
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("display_snap_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ScopedEnv snapshot("PLATFORM_SNAPSHOT", folder.c_str());
    ASSERT_EQ(SnapshotFolder(), folder.string());

    // The index is padded to two digits and spaces become underscores.
    EXPECT_EQ(SnapshotPath("/tmp/s", 3, "VX-FW Control Panel"), "/tmp/s/03-VX-FW_Control_Panel.png");
    // A title whose characters are all dropped falls back to "window", and a folder given with a
    // trailing slash does not get a second one.
    EXPECT_EQ(SnapshotPath("/tmp/s/", 12, "\x93?*/"), "/tmp/s/12-window.png");

    gdi::Surface surface(3, 2, 0x00102030);
    surface.At(2, 1) = 0x00FF8000;
    const std::string path = SnapshotPath(folder.string(), 1, "Ondine");
    ASSERT_TRUE(WritePng(surface, path));
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE for a 3×2 RGB image is 3 × 2 × 3 = 18 bytes.
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    EXPECT_EQ(image.width, 3u);
    // Bytes 0–2 are pixel (0,0). Pixel (2,1) starts at (1·3 + 2)·3 = 15, so bytes 15–17 hold the
    // channels of 0xFF8000, and the surface's top byte is dropped.
    EXPECT_EQ(rgb[0], 0x10);
    EXPECT_EQ(rgb[1], 0x20);
    EXPECT_EQ(rgb[2], 0x30);
    EXPECT_EQ(rgb[15], 0xFF);
    EXPECT_EQ(rgb[16], 0x80);
    EXPECT_EQ(rgb[17], 0x00);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace win::display
