#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include "render/Surface.h"

namespace {

std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/ruxel-render-" + std::to_string(getpid()) + "-" + name;
}

}  // namespace

TEST(Surface, PixelsAreArgbRowMajor)
{
    Surface surface(3, 2);
    EXPECT_EQ(surface.PixelAt(2, 1), (rgb_color{0, 0, 0, 0}));  // new surfaces are 0
    surface.SetPixel(2, 1, rgb_color{0x11, 0x22, 0x33, 0x44});
    EXPECT_EQ(surface.Bits()[1 * 3 + 2], 0x44112233u);
    EXPECT_EQ(surface.BytesPerRow(), 12);

    // Outside the surface nothing is read or written.
    surface.SetPixel(3, 0, rgb_color{1, 1, 1, 1});
    surface.SetPixel(-1, 0, rgb_color{1, 1, 1, 1});
    EXPECT_EQ(surface.PixelAt(3, 0), (rgb_color{0, 0, 0, 0}));
    EXPECT_EQ(surface.PixelAt(0, 2), (rgb_color{0, 0, 0, 0}));
    EXPECT_EQ(surface.Bits()[0], 0u);
}

TEST(Surface, ResizeKeepsTheSharedArea)
{
    Surface surface(4, 3);
    for (int32 y = 0; y < 3; y++)
        for (int32 x = 0; x < 4; x++)
            surface.SetPixel(x, y, rgb_color{uint8(x), uint8(y), 0, 255});
    surface.Resize(2, 5);
    ASSERT_EQ(surface.Width(), 2);
    ASSERT_EQ(surface.Height(), 5);
    EXPECT_EQ(surface.PixelAt(1, 2), (rgb_color{1, 2, 0, 255}));
    EXPECT_EQ(surface.PixelAt(1, 3), (rgb_color{0, 0, 0, 0}));

    surface.Resize(-5, 7);
    EXPECT_EQ(surface.Width(), 0);
    EXPECT_EQ(surface.Height(), 7);
    Surface huge(Surface::kMaxSide * 4, 1);
    EXPECT_EQ(huge.Width(), Surface::kMaxSide);
}

// A framebuffer lent by a display: painting lands there; giving it back keeps
// the pixels or, when the memory is already going, starts blank; a resize leaves
// the lent memory, which has the old size, alone from then on.
TEST(Surface, PaintsIntoBorrowedPixelsUntilGivenBack)
{
    const rgb_color red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    std::vector<uint32> framebuffer(3 * 2, 0xdeadbeef);

    Surface surface(3, 2);
    surface.SetPixel(0, 0, red);
    surface.Borrow(framebuffer.data());
    EXPECT_TRUE(surface.Borrows(framebuffer.data()));
    EXPECT_EQ(framebuffer[0], PackColor(red)) << "the pixels so far move with it";
    EXPECT_EQ(framebuffer[5], 0u);
    surface.SetPixel(2, 1, blue);
    EXPECT_EQ(framebuffer[5], PackColor(blue));

    Surface copy(surface);
    EXPECT_FALSE(copy.Borrows(framebuffer.data()));
    EXPECT_TRUE(copy.Equals(surface));

    surface.Reclaim();
    EXPECT_FALSE(surface.Borrows(framebuffer.data()));
    surface.SetPixel(1, 0, blue);
    EXPECT_EQ(framebuffer[1], 0u) << "a surface given back no longer writes there";
    EXPECT_EQ(surface.PixelAt(2, 1), blue);

    surface.Borrow(framebuffer.data());
    surface.ReclaimBlank();
    EXPECT_EQ(surface.PixelAt(2, 1), (rgb_color{0, 0, 0, 0}));

    surface.SetPixel(0, 1, red);
    surface.Borrow(framebuffer.data());
    surface.Resize(4, 2);
    EXPECT_FALSE(surface.Borrows(framebuffer.data()));
    EXPECT_EQ(surface.PixelAt(0, 1), red);
    surface.SetPixel(0, 0, blue);
    EXPECT_EQ(framebuffer[0], 0u);
}

TEST(Surface, RegionCompareSeesOnlyTheRegion)
{
    Surface a(10, 10), b(10, 10);
    b.SetPixel(7, 7, rgb_color{1, 0, 0, 255});
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(a.RegionEquals(b, BRect(0, 0, 6, 9)));
    EXPECT_FALSE(a.RegionEquals(b, BRect(7, 7, 7, 7)));
    EXPECT_EQ(a.CountDifferences(b, BRect(0, 0, 9, 9)), 1);
    Surface small(5, 10);
    EXPECT_EQ(a.CountDifferences(small, BRect(0, 0, 9, 0)), 5);
}

TEST(Surface, PngRoundTrip)
{
    Surface surface(7, 5);
    for (int32 y = 0; y < 5; y++)
        for (int32 x = 0; x < 7; x++)
            surface.SetPixel(x, y, rgb_color{uint8(x * 30), uint8(y * 50), uint8(x * y), uint8(255 - y)});
    std::string path = TempPath("roundtrip.png");
    ASSERT_EQ(surface.WritePng(path.c_str()), B_OK);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_EQ(image.width, 7u);
    ASSERT_EQ(image.height, 5u);
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) << image.message;
    std::remove(path.c_str());
    for (int32 y = 0; y < 5; y++) {
        for (int32 x = 0; x < 7; x++) {
            const png_byte* p = &bytes[(size_t(y) * 7 + x) * 4];
            EXPECT_EQ((rgb_color{p[0], p[1], p[2], p[3]}), surface.PixelAt(x, y)) << x << ", " << y;
        }
    }
}

TEST(Surface, PngToABadPlaceFailsCleanly)
{
    Surface surface(2, 2);
    EXPECT_EQ(surface.WritePng("/nonexistent-folder/x.png"), B_ERROR);
    EXPECT_EQ(surface.WritePng(nullptr), B_BAD_VALUE);
    Surface empty(0, 3);
    std::string path = TempPath("empty.png");
    EXPECT_NE(empty.WritePng(path.c_str()), B_OK);
    std::remove(path.c_str());
}
