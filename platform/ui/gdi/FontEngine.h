#pragma once

// Rasterised fonts. Each face name the programs use maps to an installed face with the metrics
// of the font their dialogs were laid out for: "MS Sans Serif" (and "MS Shell Dlg", which stands
// for it), "Small Fonts" and "System" to the bitmap strikes of fonts-wine's copies of them,
// "Arial", "Courier New" and "Times New Roman" to Liberation's metric-compatible outlines. A
// request is drawn with the bitmap strike whose height fits it, as Windows matches its bitmap
// fonts, and with the outline family of the face where no strike fits (DejaVu only where
// Liberation is not installed). Each distinct face and size is loaded once through FreeType with
// all 256 code page 1252 glyphs rendered up front, so drawing text reads immutable data and
// takes no lock.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/gdi/GdiTypes.h"

namespace win::gdi
{

struct Glyph
{
    int left = 0;    // from the pen position to the bitmap's left column
    int top = 0;     // from the baseline up to the bitmap's top row
    int width = 0;
    int height = 0;
    int advance = 0; // whole pixels
    std::vector<std::uint8_t> coverage; // width x height, 0 = none, 255 = full
};

class FontInstance
{
public:
    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    int Height() const { return m_ascent + m_descent; }
    // The character height (the em): the cell less the internal leading.
    int PixelSize() const { return m_pixelSize; }
    int AverageCharWidth() const { return m_averageCharWidth; }
    int MaxCharWidth() const { return m_maxCharWidth; }
    bool Bold() const { return m_bold; }
    const Glyph& GlyphOf(unsigned char byte) const { return m_glyphs[byte]; }
    int Advance(unsigned char byte) const { return m_glyphs[byte].advance; }

private:
    friend class FontEngine;
    int m_ascent = 0;
    int m_descent = 0;
    int m_pixelSize = 0;
    int m_averageCharWidth = 0;
    int m_maxCharWidth = 0;
    bool m_bold = false;
    std::array<Glyph, 256> m_glyphs;
};

// The face file a LOGFONT is drawn with (a full path): a bitmap face when one of its strikes fits
// the request, else an outline face.
std::string FontFileFor(const LOGFONT& logFont);

// The instance for a LOGFONT; never null (a missing font file gives an instance with metrics
// and advances but no glyph images, reported once on standard error). Instances live until the
// process ends.
const FontInstance* AcquireFontInstance(const LOGFONT& logFont);

} // namespace win::gdi
