/*
 * Builds a target-sized picture that starts fully transparent, then fills each target pixel from
 * the area-weighted average of the opaque source pixels beneath it, with the source scaled
 * uniformly and centred so the margins stay transparent.
 */
#include "platform/display/IconScaling.h"

#include <algorithm>
#include <cmath>

namespace win::display
{

IconPicture FitIconPicture(const IconPicture& picture, int width, int height)
{
    IconPicture fitted;
    width = std::max(width, 0);
    height = std::max(height, 0);
    fitted.color = gdi::Surface(width, height, 0);
    fitted.mask = gdi::Surface(width, height, 0xFFFFFF);
    const int sourceWidth = picture.color.Width();
    const int sourceHeight = picture.color.Height();
    // Empty sizes or a mask that does not match the colour image yield the all-transparent picture
    // rather than failing.
    if (width == 0 || height == 0 || sourceWidth <= 0 || sourceHeight <= 0 ||
        picture.mask.Width() != sourceWidth || picture.mask.Height() != sourceHeight)
    {
        return fitted;
    }
    // The smaller ratio keeps proportions: a 32x16 source into 16x16 gives scale 0.5, an
    // 8-pixel-high image with top 4.
    const double scale = std::min(static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
    const double shownWidth = sourceWidth * scale;
    const double shownHeight = sourceHeight * scale;
    const double left = (width - shownWidth) / 2;
    const double top = (height - shownHeight) / 2;
    for (int y = 0; y < height; ++y)
    {
        // The target pixel's extent in source pixels.
        const double y0 = std::clamp((y - top) / scale, 0.0, static_cast<double>(sourceHeight));
        const double y1 = std::clamp((y + 1 - top) / scale, 0.0, static_cast<double>(sourceHeight));
        for (int x = 0; x < width; ++x)
        {
            const double x0 = std::clamp((x - left) / scale, 0.0, static_cast<double>(sourceWidth));
            const double x1 = std::clamp((x + 1 - left) / scale, 0.0, static_cast<double>(sourceWidth));
            // Clamping gives margin pixels zero area: with top 4 and scale 0.5, target row 2 gets
            // y0 = y1 = 0.
            const double area = (x1 - x0) * (y1 - y0) * scale * scale; // of the target pixel, 0..1
            double covered = 0;
            double r = 0;
            double g = 0;
            double b = 0;
            for (int sy = static_cast<int>(y0); sy < sourceHeight && sy < y1; ++sy)
            {
                // h and w are the overlap of this source pixel with the target pixel's extent, so
                // partly covered edge pixels count fractionally.
                const double h = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (int sx = static_cast<int>(x0); sx < sourceWidth && sx < x1; ++sx)
                {
                    // Transparent source pixels add neither weight nor colour, so they cannot
                    // darken the average.
                    if (picture.mask.At(sx, sy) != 0)
                    {
                        continue;
                    }
                    const double w = (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0)) * h;
                    const gdi::Pixel p = picture.color.At(sx, sy);
                    covered += w;
                    r += w * ((p >> 16) & 0xFF);
                    g += w * ((p >> 8) & 0xFF);
                    b += w * (p & 0xFF);
                }
            }
            // covered times scale squared is the opaque share of the target pixel; below half it
            // stays transparent.
            if (area <= 0 || covered * scale * scale < 0.5)
            {
                continue;
            }
            // Dividing by covered rather than area averages only opaque colour; rounding and the
            // mask keep each channel in 0..255.
            const auto channel = [&](double sum) { return static_cast<gdi::Pixel>(std::lround(sum / covered)) & 0xFF; };
            fitted.color.At(x, y) = (channel(r) << 16) | (channel(g) << 8) | channel(b);
            fitted.mask.At(x, y) = 0;
        }
    }
    return fitted;
}

} // namespace win::display
