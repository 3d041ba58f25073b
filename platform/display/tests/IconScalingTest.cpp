#include <gtest/gtest.h>

#include "platform/display/IconScaling.h"

namespace win::display
{
namespace
{

// A square icon: its left half opaque red, its right half transparent.
IconPicture HalfRed(int size)
{
    IconPicture picture{gdi::Surface(size, size, 0), gdi::Surface(size, size, 0xFFFFFF)};
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size / 2; ++x)
        {
            picture.color.At(x, y) = 0xFF0000;
            picture.mask.At(x, y) = 0;
        }
    }
    return picture;
}

int Opaque(const IconPicture& picture)
{
    int count = 0;
    for (int y = 0; y < picture.mask.Height(); ++y)
    {
        for (int x = 0; x < picture.mask.Width(); ++x)
        {
            count += picture.mask.At(x, y) == 0 ? 1 : 0;
        }
    }
    return count;
}

TEST(IconScaling, FitsIntoTheTraysBoxKeepingItsShapeAndColours)
{
    struct Case
    {
        int source;
        int width;
        int height;
        int opaque; // pixels that show
        int firstRow; // the picture is centred in a box that is not square
    };
    const Case cases[] = {
        {32, 32, 32, 32 * 16, 0}, // as it is
        {32, 16, 16, 16 * 8, 0},  // halved
        {32, 24, 22, 22 * 11, 0}, // trayer's box: 22 square, centred across
        {16, 22, 24, 22 * 11, 1}, // grown, centred down
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.source << " into " << c.width << "x" << c.height);
        const IconPicture fitted = FitIconPicture(HalfRed(c.source), c.width, c.height);
        ASSERT_EQ(fitted.color.Width(), c.width);
        ASSERT_EQ(fitted.mask.Height(), c.height);
        EXPECT_EQ(Opaque(fitted), c.opaque);
        for (int y = 0; y < c.height; ++y)
        {
            for (int x = 0; x < c.width; ++x)
            {
                if (fitted.mask.At(x, y) == 0)
                {
                    // Edges keep the icon's red, not a mix with the transparent black.
                    EXPECT_EQ(fitted.color.At(x, y), 0xFF0000u) << x << "," << y;
                    EXPECT_GE(y, c.firstRow);
                }
            }
        }
    }
}

TEST(IconScaling, NoPictureOrNoRoomGivesATransparentBox)
{
    EXPECT_EQ(Opaque(FitIconPicture(IconPicture{}, 24, 24)), 0);
    EXPECT_EQ(FitIconPicture(HalfRed(32), 24, 24).color.Width(), 24);
    EXPECT_TRUE(FitIconPicture(HalfRed(32), 0, 24).color.Empty());
}

} // namespace
} // namespace win::display
