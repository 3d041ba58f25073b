#pragma once

// PNG coding of surfaces with libpng: bitmap resources come in as PNG bytes, snapshots go out
// as PNG files.

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ui/gdi/Surface.h"

namespace win::gdi
{

// Decodes any PNG colour type; alpha is composited over black. Nothing when the bytes are not a
// valid PNG.
std::optional<Surface> DecodePng(const unsigned char* data, std::size_t size);
std::optional<Surface> ReadPngFile(const std::string& path);
// An 8-bit RGB PNG of the surface.
std::vector<unsigned char> EncodePng(const Surface& surface);
// Writes to a temporary file beside path and renames it, so a reader never sees half a file.
// On failure error says why (the system's reason; invalid_argument for an empty surface).
bool WritePngFile(const Surface& surface, const std::string& path, std::error_code& error);
bool WritePngFile(const Surface& surface, const std::string& path);

} // namespace win::gdi
