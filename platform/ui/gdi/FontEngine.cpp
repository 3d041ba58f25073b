#include "platform/ui/gdi/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <tuple>

#include "platform/ui/gdi/CodePage.h"

namespace win::gdi
{

namespace
{

// 8 points at 96 dots per inch: what a font of height 0 gets.
constexpr int DEFAULT_PIXEL_SIZE = 11;
constexpr int MAX_PIXEL_SIZE = 512;

std::string FontFolder()
{
    if (const char* folder = std::getenv("PLATFORM_FONT_DIR"); folder != nullptr && *folder != '\0')
    {
        return folder;
    }
    return "/usr/share/fonts/truetype/dejavu";
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

enum class Family
{
    Sans,
    Mono,
    Serif,
};

Family FamilyFor(const LOGFONT& logFont)
{
    const std::string face = Lower(std::string_view(logFont.lfFaceName, strnlen(logFont.lfFaceName, LF_FACESIZE)));
    static const std::set<std::string> MONO = {"courier", "courier new", "fixedsys", "terminal", "lucida console",
                                               "consolas"};
    static const std::set<std::string> SERIF = {"times new roman", "times", "ms serif", "roman", "georgia"};
    if (MONO.count(face) != 0)
    {
        return Family::Mono;
    }
    if (SERIF.count(face) != 0)
    {
        return Family::Serif;
    }
    // An unknown face with a fixed pitch still gets a fixed-pitch face.
    if (face.empty() && (logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH)
    {
        return Family::Mono;
    }
    // "MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Small Fonts", "Arial", "Tahoma",
    // "System" and anything unknown.
    return Family::Sans;
}

} // namespace

class FontEngine
{
public:
    static FontEngine& Instance()
    {
        // Never destroyed: instances are handed out as plain pointers for the life of the process.
        static FontEngine* engine = new FontEngine;
        return *engine;
    }

    const FontInstance* Acquire(const LOGFONT& logFont)
    {
        const std::string file = FontFileFor(logFont);
        std::lock_guard lock(m_mutex);
        FT_Face face = FaceFor(file);
        const int pixelSize = PixelSizeFor(logFont, face);
        const auto key = std::make_tuple(file, pixelSize, logFont.lfWidth);
        auto it = m_instances.find(key);
        if (it != m_instances.end())
        {
            return it->second.get();
        }
        auto instance = std::make_unique<FontInstance>();
        Load(*instance, face, pixelSize, logFont);
        const FontInstance* result = instance.get();
        m_instances.emplace(key, std::move(instance));
        return result;
    }

private:
    FontEngine()
    {
        if (FT_Init_FreeType(&m_library) != 0)
        {
            m_library = nullptr;
            std::cerr << "gdi: FreeType failed to initialise; text draws nothing\n";
        }
    }

    FT_Face FaceFor(const std::string& file)
    {
        auto it = m_faces.find(file);
        if (it != m_faces.end())
        {
            return it->second;
        }
        FT_Face face = nullptr;
        if (m_library != nullptr && FT_New_Face(m_library, file.c_str(), 0, &face) != 0)
        {
            face = nullptr;
            std::cerr << "gdi: cannot load font " << file << "; text draws nothing\n";
        }
        m_faces.emplace(file, face);
        return face;
    }

    static int PixelSizeFor(const LOGFONT& logFont, FT_Face face)
    {
        int size = DEFAULT_PIXEL_SIZE;
        if (logFont.lfHeight < 0)
        {
            size = -logFont.lfHeight;
        }
        else if (logFont.lfHeight > 0)
        {
            // A positive height is the cell (ascent + descent); scale it to the em.
            const double cell = face != nullptr && face->ascender - face->descender > 0
                                    ? static_cast<double>(face->ascender - face->descender) / face->units_per_EM
                                    : 1.2;
            size = static_cast<int>(std::lround(logFont.lfHeight / cell));
        }
        return std::clamp(size, 1, MAX_PIXEL_SIZE);
    }

    static void Load(FontInstance& instance, FT_Face face, int pixelSize, const LOGFONT& logFont)
    {
        instance.m_pixelSize = pixelSize;
        instance.m_bold = logFont.lfWeight >= FW_SEMIBOLD;
        const int width = std::clamp<int>(logFont.lfWidth, 0, MAX_PIXEL_SIZE);
        if (face == nullptr || FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(width * 2), static_cast<FT_UInt>(pixelSize)) != 0)
        {
            // No face: keep layout working with plausible metrics and no images.
            instance.m_ascent = (pixelSize * 4 + 4) / 5;
            instance.m_descent = pixelSize - instance.m_ascent + 1;
            instance.m_averageCharWidth = std::max(1, pixelSize / 2);
            instance.m_maxCharWidth = pixelSize;
            for (int b = 32; b < 256; ++b)
            {
                instance.m_glyphs[b].advance = instance.m_averageCharWidth;
            }
            return;
        }
        instance.m_ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
        instance.m_descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
        const bool mono = logFont.lfQuality == NONANTIALIASED_QUALITY;
        const FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        for (int b = 0; b < 256; ++b)
        {
            Glyph& glyph = instance.m_glyphs[b];
            // Control bytes have neither image nor width.
            if (b < 0x20 || b == 0x7F)
            {
                continue;
            }
            const char32_t cp = Cp1252ToCodePoint(static_cast<unsigned char>(b));
            if (cp >= 0x80 && cp <= 0x9F)
            {
                continue;
            }
            if (FT_Load_Char(face, cp, flags) != 0)
            {
                continue;
            }
            const FT_GlyphSlot slot = face->glyph;
            glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.width = static_cast<int>(slot->bitmap.width);
            glyph.height = static_cast<int>(slot->bitmap.rows);
            glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * glyph.height, 0);
            const FT_Bitmap& bitmap = slot->bitmap;
            for (int y = 0; y < glyph.height; ++y)
            {
                const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
                for (int x = 0; x < glyph.width; ++x)
                {
                    std::uint8_t value = 0;
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    {
                        value = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
                    }
                    else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                    {
                        value = static_cast<std::uint8_t>(bitmap.num_grays == 256 ? row[x] : row[x] * 255 / (bitmap.num_grays - 1));
                    }
                    glyph.coverage[static_cast<std::size_t>(y) * glyph.width + x] = value;
                }
            }
        }
        int sum = 0;
        int count = 0;
        for (int b = 'a'; b <= 'z'; ++b)
        {
            sum += instance.m_glyphs[b].advance;
            ++count;
        }
        sum += instance.m_glyphs[' '].advance;
        ++count;
        instance.m_averageCharWidth = std::max(1, (sum + count / 2) / count);
        for (const Glyph& glyph : instance.m_glyphs)
        {
            instance.m_maxCharWidth = std::max(instance.m_maxCharWidth, glyph.advance);
        }
    }

    std::mutex m_mutex;
    FT_Library m_library = nullptr;
    std::map<std::string, FT_Face> m_faces;
    std::map<std::tuple<std::string, int, LONG>, std::unique_ptr<FontInstance>> m_instances;
};

std::string FontFileFor(const LOGFONT& logFont)
{
    const bool bold = logFont.lfWeight >= FW_SEMIBOLD;
    const bool italic = logFont.lfItalic != 0;
    std::string base;
    switch (FamilyFor(logFont))
    {
    case Family::Mono:
        base = "DejaVuSansMono";
        break;
    case Family::Serif:
        base = "DejaVuSerif";
        break;
    case Family::Sans:
        base = "DejaVuSans";
        break;
    }
    // The core font package has no slanted faces; fall back to upright, then to the plain face.
    std::vector<std::string> candidates;
    if (italic)
    {
        const std::string slantName = base == "DejaVuSerif" ? "Italic" : "Oblique";
        candidates.push_back(base + (bold ? "-Bold" : "-") + slantName);
    }
    if (bold)
    {
        candidates.push_back(base + "-Bold");
    }
    candidates.push_back(base);
    candidates.push_back("DejaVuSans");
    const std::string folder = FontFolder();
    for (const std::string& name : candidates)
    {
        const std::string path = folder + "/" + name + ".ttf";
        if (std::FILE* file = std::fopen(path.c_str(), "rb"))
        {
            std::fclose(file);
            return path;
        }
    }
    return folder + "/DejaVuSans.ttf";
}

const FontInstance* AcquireFontInstance(const LOGFONT& logFont)
{
    return FontEngine::Instance().Acquire(logFont);
}

} // namespace win::gdi
