#include "platform/ui/gdi/FontEngine.h"

#include <unistd.h>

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
// A bitmap strike serves a request up to this many pixels taller than itself, as Windows gives
// the nearest smaller strike; a request further off gets the outline face at its own size.
constexpr int STRIKE_SLACK = 2;

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

enum class Outline
{
    Sans,
    Serif,
    Mono,
};

// A face name, the bitmap face drawn for it where one of its strikes fits, and the outline
// family for every other request.
struct FaceMapping
{
    const char* name; // lower case
    const char* strikes; // file of bitmap strikes, or null
    bool strikesBold; // the strikes are of a bold face (System's are)
    Outline outline;
};

const FaceMapping FACES[] = {
    {"ms sans serif", "ms_sans_serif.ttf", false, Outline::Sans},
    {"ms shell dlg", "ms_sans_serif.ttf", false, Outline::Sans},
    {"small fonts", "small_fonts.ttf", false, Outline::Sans},
    {"system", "system.ttf", true, Outline::Sans},
    {"arial", nullptr, false, Outline::Sans},
    {"courier new", nullptr, false, Outline::Mono},
    {"courier", nullptr, false, Outline::Mono},
    {"fixedsys", nullptr, false, Outline::Mono},
    {"terminal", nullptr, false, Outline::Mono},
    {"lucida console", nullptr, false, Outline::Mono},
    {"times new roman", nullptr, false, Outline::Serif},
    {"times", nullptr, false, Outline::Serif},
    {"ms serif", nullptr, false, Outline::Serif},
};

const FaceMapping* MappingFor(const LOGFONT& logFont)
{
    const std::string face = Lower(std::string_view(logFont.lfFaceName, strnlen(logFont.lfFaceName, LF_FACESIZE)));
    for (const FaceMapping& mapping : FACES)
    {
        if (face == mapping.name)
        {
            return &mapping;
        }
    }
    return nullptr;
}

// An unknown face keeps its pitch and family; anything else is Arial's kind of face.
Outline OutlineFor(const LOGFONT& logFont, const FaceMapping* mapping)
{
    if (mapping != nullptr)
    {
        return mapping->outline;
    }
    if ((logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH || (logFont.lfPitchAndFamily & 0xF0) == FF_MODERN)
    {
        return Outline::Mono;
    }
    return (logFont.lfPitchAndFamily & 0xF0) == FF_ROMAN ? Outline::Serif : Outline::Sans;
}

// The outline files of a family and style, most faithful first: Liberation (metric-compatible
// with Arial, Times New Roman and Courier New), then DejaVu.
std::vector<std::string> OutlineCandidates(Outline family, bool bold, bool italic)
{
    static const char* const LIBERATION[] = {"LiberationSans", "LiberationSerif", "LiberationMono"};
    static const char* const DEJAVU[] = {"DejaVuSans", "DejaVuSerif", "DejaVuSansMono"};
    const auto index = static_cast<std::size_t>(family);
    const std::string liberation = LIBERATION[index];
    const std::string dejavu = DEJAVU[index];
    const char* dejavuSlant = family == Outline::Serif ? "Italic" : "Oblique";
    std::vector<std::string> out;
    if (bold || italic)
    {
        out.push_back(liberation + "-" + (bold ? "Bold" : "") + (italic ? "Italic" : "") + ".ttf");
        out.push_back(dejavu + "-" + (bold ? "Bold" : "") + (italic ? dejavuSlant : "") + ".ttf");
    }
    // A missing style falls back to the upright regular face of the family, then to DejaVu Sans.
    out.push_back(liberation + "-Regular.ttf");
    out.push_back(dejavu + ".ttf");
    out.push_back("DejaVuSans.ttf");
    return out;
}

std::vector<std::string> FontFolders()
{
    std::vector<std::string> folders;
    if (const char* folder = std::getenv("PLATFORM_FONT_DIR"); folder != nullptr && *folder != '\0')
    {
        folders.emplace_back(folder);
    }
    for (const char* folder : {"/usr/share/wine/fonts", "/usr/share/fonts/truetype/liberation2",
                               "/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/dejavu"})
    {
        folders.emplace_back(folder);
    }
    return folders;
}

// The size a height asks for, in pixels, bounded (a height of LONG's minimum has no negation).
int RequestedPixels(LONG height)
{
    const long long magnitude = height < 0 ? -static_cast<long long>(height) : height;
    return static_cast<int>(std::min<long long>(magnitude, MAX_PIXEL_SIZE));
}

// What a request is drawn with: a file, and the strike of a bitmap face (-1: outline).
struct FaceChoice
{
    std::string file;
    int strike = -1;
};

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

    std::string FileFor(const LOGFONT& logFont)
    {
        std::lock_guard lock(m_mutex);
        return Choose(logFont).file;
    }

    const FontInstance* Acquire(const LOGFONT& logFont)
    {
        std::lock_guard lock(m_mutex);
        const FaceChoice choice = Choose(logFont);
        FT_Face face = FaceFor(choice.file);
        const int pixelSize = choice.strike >= 0 ? 0 : PixelSizeFor(logFont, face);
        const bool mono = logFont.lfQuality == NONANTIALIASED_QUALITY;
        const auto key = std::make_tuple(choice.file, choice.strike, pixelSize, logFont.lfWidth, mono);
        auto it = m_instances.find(key);
        if (it != m_instances.end())
        {
            return it->second.get();
        }
        auto instance = std::make_unique<FontInstance>();
        Load(*instance, face, choice.strike, pixelSize, logFont);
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

    // Caller holds the mutex.
    FaceChoice Choose(const LOGFONT& logFont)
    {
        const FaceMapping* mapping = MappingFor(logFont);
        const bool bold = logFont.lfWeight >= FW_SEMIBOLD;
        const bool italic = logFont.lfItalic != 0;
        // The strikes are upright and of one weight: a regular request of a bold-only face gets
        // them (there is no other System), a bold, slanted or stretched one the outline face.
        if (mapping != nullptr && mapping->strikes != nullptr && !italic && (!bold || mapping->strikesBold) &&
            logFont.lfWidth == 0)
        {
            const std::string file = Find(mapping->strikes);
            if (file.empty())
            {
                ReportMissing(mapping->strikes, "fonts-wine", mapping->name);
            }
            else if (const int strike = StrikeFor(FaceFor(file), logFont.lfHeight); strike >= 0)
            {
                return {file, strike};
            }
        }
        const std::vector<std::string> candidates =
            OutlineCandidates(OutlineFor(logFont, mapping), bold || (mapping != nullptr && mapping->strikesBold), italic);
        for (const std::string& name : candidates)
        {
            if (std::string file = Find(name); !file.empty())
            {
                if (name != candidates.front() && name.rfind("DejaVu", 0) == 0)
                {
                    ReportMissing(candidates.front(), "fonts-liberation2", mapping != nullptr ? mapping->name : "");
                }
                return {file, -1};
            }
        }
        return {FontFolders().back() + "/DejaVuSans.ttf", -1};
    }

    // The strike whose height fits the request: the tallest not taller than it and at most
    // STRIKE_SLACK shorter. A negative height asks for the character height, the cell less the
    // internal leading; the faces copied carry none of their own, and the Windows fonts they copy
    // have an internal leading equal to their descent at every size (MS Sans Serif 2, 3 and 4,
    // Small Fonts 2, System 3). Caller holds the mutex.
    static int StrikeFor(FT_Face face, LONG height)
    {
        if (face == nullptr || FT_IS_SCALABLE(face))
        {
            return -1;
        }
        const bool character = height <= 0;
        const int request = height == 0 ? DEFAULT_PIXEL_SIZE : RequestedPixels(height);
        int best = -1;
        int bestHeight = 0;
        for (int i = 0; i < face->num_fixed_sizes; ++i)
        {
            if (FT_Select_Size(face, i) != 0)
            {
                continue;
            }
            const int cell = face->available_sizes[i].height;
            const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
            const int size = character ? cell - descent : cell;
            if (size <= request && size >= request - STRIKE_SLACK && size > bestHeight)
            {
                best = i;
                bestHeight = size;
            }
        }
        return best;
    }

    // Caller holds the mutex.
    std::string Find(const std::string& name)
    {
        auto it = m_files.find(name);
        if (it != m_files.end())
        {
            return it->second;
        }
        std::string found;
        for (const std::string& folder : FontFolders())
        {
            // Asked without opening it: a process out of descriptors still finds its fonts, and a
            // face it then cannot load is reported as such, not as missing.
            const std::string path = folder + "/" + name;
            if (::access(path.c_str(), R_OK) == 0)
            {
                found = path;
                break;
            }
        }
        m_files.emplace(name, found);
        return found;
    }

    // Once per file: texts drawn with a wider face than the dialogs were laid out for get cut.
    void ReportMissing(const std::string& name, const char* package, const char* face)
    {
        if (m_reported.insert(name).second)
        {
            std::cerr << "gdi: " << name << " is not installed (package " << package << "); ";
            if (*face != '\0')
            {
                std::cerr << '"' << face << "\" is";
            }
            else
            {
                std::cerr << "text is";
            }
            std::cerr << " drawn with a face of other metrics\n";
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
            size = RequestedPixels(logFont.lfHeight);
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

    static bool SetSize(FT_Face face, int strike, int pixelSize, const LOGFONT& logFont)
    {
        if (face == nullptr)
        {
            return false;
        }
        if (strike >= 0)
        {
            return FT_Select_Size(face, strike) == 0;
        }
        const int width = std::clamp<int>(logFont.lfWidth, 0, MAX_PIXEL_SIZE);
        return FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(width * 2), static_cast<FT_UInt>(pixelSize)) == 0;
    }

    static void Load(FontInstance& instance, FT_Face face, int strike, int pixelSize, const LOGFONT& logFont)
    {
        instance.m_pixelSize = pixelSize;
        instance.m_bold = logFont.lfWeight >= FW_SEMIBOLD;
        if (!SetSize(face, strike, pixelSize, logFont))
        {
            // No face: keep layout working with plausible metrics and no images.
            if (pixelSize == 0)
            {
                pixelSize = DEFAULT_PIXEL_SIZE;
                instance.m_pixelSize = pixelSize;
            }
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
        if (strike >= 0)
        {
            instance.m_bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            // The cell less the internal leading, which is the descent (see StrikeFor).
            instance.m_pixelSize = face->available_sizes[strike].height - instance.m_descent;
        }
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
    std::map<std::string, std::string> m_files; // file name -> path found ("" when none)
    std::set<std::string> m_reported;
    std::map<std::tuple<std::string, int, int, LONG, bool>, std::unique_ptr<FontInstance>> m_instances;
};

std::string FontFileFor(const LOGFONT& logFont)
{
    return FontEngine::Instance().FileFor(logFont);
}

const FontInstance* AcquireFontInstance(const LOGFONT& logFont)
{
    return FontEngine::Instance().Acquire(logFont);
}

} // namespace win::gdi
