/*
 * Decodes PNG bytes with libpng's simplified API into a Surface and encodes a Surface back into
 * 8-bit RGB PNG bytes, both entirely in memory. Each decoded pixel has its colour multiplied by
 * its alpha, so transparency comes out as darkening toward black, and the alpha itself is dropped.
 * ReadPngFile reads a whole file and passes the bytes to DecodePng. WritePngFile encodes first,
 * then writes a process-specific temporary file beside the target and renames it over the target.
 * The two-argument overload discards the failure reason.
 */
#include "platform/ui/gdi/Png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace win::gdi
{

std::optional<Surface> DecodePng(const unsigned char* data, std::size_t size)
{
    // The 8-byte signature test rejects non-PNG input before libpng allocates anything; fewer than
    // 8 bytes cannot hold a signature.
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
    {
        return std::nullopt;
    }
    png_image image;
    // The simplified API needs a zeroed control structure with only the version set before a read
    // begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, data, size) == 0)
    {
        return std::nullopt;
    }
    // Resources are small; refuse sizes whose buffer would overflow an int stride.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384)
    {
        // begin_read succeeded and holds libpng resources, so every early exit after it frees the
        // image.
        png_image_free(&image);
        return std::nullopt;
    }
    // Asking for BGRA makes libpng convert any colour type and bit depth to four bytes per pixel
    // in the order blue, green, red, alpha, which the loop below indexes directly.
    image.format = PNG_FORMAT_BGRA;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for the packed stride for this width and format, which matches the
    // size PNG_IMAGE_SIZE gave the buffer.
    if (png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr) == 0)
    {
        png_image_free(&image);
        return std::nullopt;
    }
    Surface surface(static_cast<int>(image.width), static_cast<int>(image.height));
    const png_byte* in = buffer.data();
    for (int y = 0; y < surface.Height(); ++y)
    {
        Pixel* row = surface.Row(y);
        for (int x = 0; x < surface.Width(); ++x, in += 4)
        {
            const unsigned a = in[3];
            // Integer premultiplication, truncating: alpha 128 on blue 255 gives 255 * 128 / 255 =
            // 128, and alpha 0 gives black whatever the colour.
            const unsigned b = in[0] * a / 255;
            const unsigned g = in[1] * a / 255;
            const unsigned r = in[2] * a / 255;
            // Packed as 0x00RRGGBB with the top byte left zero.
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
    return surface;
}

std::optional<Surface> ReadPngFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        return std::nullopt;
    }
    // An unreadable or empty file yields fewer than 8 bytes, which DecodePng rejects.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodePng(bytes.data(), bytes.size());
}

std::vector<unsigned char> EncodePng(const Surface& surface)
{
    if (surface.Empty())
    {
        return {};
    }
    // Three bytes per pixel; the product is taken in size_t so large surfaces do not overflow int.
    std::vector<png_byte> rgb(static_cast<std::size_t>(surface.Width()) * surface.Height() * 3);
    png_byte* out = rgb.data();
    for (int y = 0; y < surface.Height(); ++y)
    {
        const Pixel* row = surface.Row(y);
        // The low three bytes of each pixel are written out as red, green, blue; the top byte is
        // dropped.
        for (int x = 0; x < surface.Width(); ++x)
        {
            *out++ = static_cast<png_byte>(row[x] >> 16);
            *out++ = static_cast<png_byte>(row[x] >> 8);
            *out++ = static_cast<png_byte>(row[x]);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.Width());
    image.height = static_cast<png_uint_32>(surface.Height());
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // Two passes: this call only computes the encoded size, and the buffer is then allocated to
    // fit it.
    if (png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr) == 0)
    {
        return {};
    }
    std::vector<unsigned char> png(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) == 0)
    {
        return {};
    }
    // The write stores the byte count it actually produced back in size, so the vector is trimmed
    // to that.
    png.resize(size);
    return png;
}

bool WritePngFile(const Surface& surface, const std::string& path, std::error_code& error)
{
    error.clear();
    const std::vector<unsigned char> png = EncodePng(surface);
    if (png.empty())
    {
        // An empty surface and a libpng encoding failure both return no bytes, so both report
        // invalid_argument.
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    // The C file calls, not a stream: a failure leaves its reason in errno.
    const auto failed = [&error](int code)
    {
        // An errno of 0 becomes EIO so that a failure never reports an empty error code.
        error = std::error_code(code != 0 ? code : EIO, std::generic_category());
        return false;
    };
    // The process id keeps concurrent writers of the same path from sharing one temporary file.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        return failed(errno);
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Captured before fclose, which may overwrite errno.
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written)
    {
        // If the write succeeded, the close is what failed and its errno applies; otherwise the
        // write's errno is reported.
        const int code = written ? errno : writeError;
        std::remove(temporary.c_str());
        return failed(code);
    }
    // Renaming within one directory replaces the target in a single step, so an existing file
    // stays intact until the new one is complete.
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        const int code = errno;
        std::remove(temporary.c_str());
        return failed(code);
    }
    return true;
}

bool WritePngFile(const Surface& surface, const std::string& path)
{
    std::error_code error;
    return WritePngFile(surface, path, error);
}

} // namespace win::gdi
