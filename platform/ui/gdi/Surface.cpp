#include "platform/ui/gdi/Surface.h"

#include <algorithm>

namespace win::gdi
{

Surface::Surface(int width, int height, Pixel fill)
{
    Resize(width, height, fill);
}

void Surface::Resize(int width, int height, Pixel fill)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
    {
        return;
    }
    std::vector<Pixel> pixels(static_cast<std::size_t>(width) * height, fill);
    const int keepWidth = std::min(width, m_width);
    const int keepHeight = std::min(height, m_height);
    for (int y = 0; y < keepHeight; ++y)
    {
        std::copy_n(Row(y), keepWidth, pixels.data() + static_cast<std::size_t>(y) * width);
    }
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
}

void Surface::Fill(Pixel value)
{
    std::fill(m_pixels.begin(), m_pixels.end(), value);
}

void Surface::FillRect(const RECT& rect, Pixel value)
{
    const int left = std::max<int>(rect.left, 0);
    const int top = std::max<int>(rect.top, 0);
    const int right = std::min<int>(rect.right, m_width);
    const int bottom = std::min<int>(rect.bottom, m_height);
    if (left >= right || top >= bottom)
    {
        return;
    }
    for (int y = top; y < bottom; ++y)
    {
        std::fill(Row(y) + left, Row(y) + right, value);
    }
}

} // namespace win::gdi
