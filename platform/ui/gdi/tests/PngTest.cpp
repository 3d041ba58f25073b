/*
 * Checks the PNG code against libpng directly: a written surface must decode through libpng's
 * simplified API to the same colours and round-trip through ReadPngFile unchanged, and failed
 * writes must report the system's error without leaving anything behind. LoadBitmapFromPng must
 * blend alpha over black and return no bitmap for bytes that are not a PNG, are cut short, or are
 * absent.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Png.h"

namespace win::gdi
{
namespace
{

// Gives each pixel its own colour from x and y; for a 7 x 5 surface the largest channel values are
// 120, 120 and 70, all inside 0 to 255.
Surface Pattern(int width, int height)
{
    Surface s(width, height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            s.At(x, y) = PixelFromColor(RGB(x * 20, y * 30, (x + y) * 7));
        }
    }
    return s;
}

TEST(PngTest, WrittenFileReadsBackWithLibpng)
{
    const Surface surface = Pattern(7, 5);
    // The process id in the name keeps runs in separate processes from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("gdi_png_" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(WritePngFile(surface, path));

    // Read with libpng directly, not through our decoder.
    png_image image;
    // The simplified libpng API needs a zeroed image with its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
    EXPECT_EQ(image.width, 7u);
    EXPECT_EQ(image.height, 5u);
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    // A row stride of 0 lets libpng pack rows tightly, 3 bytes a pixel, which the index below
    // assumes.
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    for (int y = 0; y < 5; ++y)
    {
        for (int x = 0; x < 7; ++x)
        {
            const png_byte* p = &rgb[(y * 7 + x) * 3];
            EXPECT_EQ(RGB(p[0], p[1], p[2]), ColorFromPixel(surface.At(x, y)));
        }
    }
    const std::optional<Surface> back = ReadPngFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, surface);
    std::remove(path.c_str());
    // A failure says why, as the system gave it.
    std::error_code error;
    EXPECT_FALSE(WritePngFile(surface, "/nonexistent-folder/x.png", error));
    // The error code is the one the system gave for the failed open.
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gdi_png_folder_" + std::to_string(::getpid()));
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    EXPECT_FALSE(WritePngFile(surface, folder.string(), error));
    EXPECT_EQ(error, std::errc::is_a_directory);
    // The directory stays as it was and the temporary file is gone.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    // The name checked is the target path followed by ".tmp" and the process id.
    EXPECT_FALSE(std::filesystem::exists(folder.string() + ".tmp" + std::to_string(::getpid())));
    std::filesystem::remove(folder);
    // An empty surface is refused with invalid_argument.
    EXPECT_FALSE(WritePngFile(Surface(), path, error));
    EXPECT_EQ(error, std::errc::invalid_argument);
}

TEST(PngTest, BitmapsLoadFromPngBytesWithAlphaOverBlack)
{
    // A 2 x 1 RGBA image: opaque red, half-transparent white.
    const png_byte rgba[] = {255, 0, 0, 255, 255, 255, 255, 128};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call only sizes the encoded image; the second writes into a buffer of that size.
    ASSERT_NE(png_image_write_get_memory_size(image, size, 0, rgba, 0, nullptr), 0);
    std::vector<unsigned char> bytes(size);
    ASSERT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba, 0, nullptr), 0);

    HBITMAP bitmap = LoadBitmapFromPng(bytes.data(), size);
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 1);
    const auto surface = SurfaceOfBitmap(bitmap);
    EXPECT_EQ(ColorFromPixel(surface->At(0, 0)), RGB(255, 0, 0));
    // White at alpha 128 over black gives 255 * 128 / 255 = 128 in each channel.
    EXPECT_EQ(ColorFromPixel(surface->At(1, 0)), RGB(128, 128, 128));
    DeleteObject(bitmap);

    const unsigned char notPng[] = "GIF89a not a png at all";
    EXPECT_EQ(LoadBitmapFromPng(notPng, sizeof notPng), nullptr);
    // Half of a valid file, a non-PNG signature and a null buffer all give no bitmap.
    EXPECT_EQ(LoadBitmapFromPng(bytes.data(), size / 2), nullptr);
    EXPECT_EQ(LoadBitmapFromPng(nullptr, 0), nullptr);
}

} // namespace
} // namespace win::gdi
