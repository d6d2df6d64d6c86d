// Drawing on a high-density screen: the same calls at scale 2 and 3 give the
// picture of scale 1 enlarged square by square, except text, which is drawn
// afresh at the larger size in the place the layout measured.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "interface/Font.h"
#include "render/Painter.h"
#include "scaled_surface.h"

namespace {

constexpr rgb_color kRed{255, 0, 0, 255};
constexpr rgb_color kBlue{0, 0, 255, 255};
constexpr rgb_color kWhite{255, 255, 255, 255};
constexpr rgb_color kLight{220, 220, 220, 255};
constexpr rgb_color kDark{10, 10, 10, 255};

// Draws on a 30 x 24 unit surface at the scale, which the painter works out itself.
Surface Draw(int32 scale, const std::function<void(Painter&)>& draw)
{
    Surface surface(30 * scale, 24 * scale);
    surface.Fill(kBlue);
    Painter painter(surface, scale);
    draw(painter);
    return surface;
}

}  // namespace

TEST(Scale, EveryOperationButTextEnlargesTheDrawingAtScaleOne)
{
    const uint32 kIcon[6] = {0xffff0000u, 0x80000000u, 0x00000000u, 0xff00ff00u, 0xff0000ffu, 0x40ffffffu};
    const pattern kChecker = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};
    struct Case {
        const char* name;
        std::function<void(Painter&)> draw;
    };
    const Case kCases[] = {
        {"a tile: fill, blended light edges, dark edges",
         [](Painter& p) {
             p.SetHighColor(kRed);
             p.FillRect(BRect(2, 2, 23, 23));
             p.SetDrawingMode(B_OP_BLEND);
             p.SetHighColor(kLight);
             p.StrokeLine(BPoint(2, 2), BPoint(23, 2));
             p.StrokeLine(BPoint(2, 2), BPoint(2, 23));
             p.SetDrawingMode(B_OP_COPY);
             p.SetHighColor(kDark);
             p.StrokeLine(BPoint(23, 2), BPoint(23, 23));
         }},
        {"diagonals of every slope",
         [](Painter& p) {
             p.SetHighColor(kWhite);
             p.StrokeLine(BPoint(0, 0), BPoint(29, 7));
             p.StrokeLine(BPoint(3, 23), BPoint(9, 0));
             p.StrokeLine(BPoint(29, 23), BPoint(0, 12));
         }},
        {"a rectangle's outline, blended corners once",
         [](Painter& p) {
             p.SetDrawingMode(B_OP_BLEND);
             p.SetHighColor(kLight);
             p.StrokeRect(BRect(4.4f, 5.6f, 20.5f, 18));
         }},
        {"a pattern repeats per unit, low colour between",
         [&](Painter& p) {
             p.SetHighColor(kDark);
             p.SetLowColor(kWhite);
             p.FillRect(BRect(1, 1, 17, 9), kChecker);
             p.SetDrawingMode(B_OP_OVER);
             p.FillRect(BRect(1, 12, 17, 20), kChecker);
         }},
        {"clip and origin in units",
         [](Painter& p) {
             p.Translate(BPoint(5, 3));
             p.ClipTo(BRect(0, 0, 9, 9));
             p.SetHighColor(kRed);
             p.FillRect(BRect(-40, -40, 40, 40));
             p.InvertRect(BRect(2, 2, 30, 4));
         }},
        {"a bitmap grows by whole pixels, alpha kept",
         [&](Painter& p) {
             p.DrawPixels(kIcon, 3, 2, BPoint(27.6f, 20));  // cut by the right edge
             p.DrawPixels(kIcon, 3, 2, BPoint(4, 4));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Surface single = Draw(1, c.draw);
        for (int32 scale : {2, 3}) {
            SCOPED_TRACE("scale " + std::to_string(scale));
            EXPECT_TRUE(Draw(scale, c.draw).Equals(Enlarged(single, scale)));
        }
    }
}

TEST(Scale, ScalesOutOfRangeAreCutAndAPartialSquareStaysUntouched)
{
    Surface odd(9, 5);  // 4 x 2 whole squares at scale 2
    Painter two(odd, 2);
    EXPECT_EQ(two.ClipRect(), BRect(0, 0, 3, 1));
    two.SetHighColor(kRed);
    two.FillRect(BRect(-10, -10, 100, 100));
    EXPECT_EQ(odd.PixelAt(7, 3), kRed);
    EXPECT_EQ(odd.PixelAt(8, 3), (rgb_color{0, 0, 0, 0}));
    EXPECT_EQ(odd.PixelAt(7, 4), (rgb_color{0, 0, 0, 0}));

    Surface surface(8, 8);
    EXPECT_EQ(Painter(surface, 0).Scale(), 1);
    EXPECT_EQ(Painter(surface, -7).Scale(), 1);
    EXPECT_EQ(Painter(surface, 99).Scale(), Painter::kMaxScale);
}

// Text keeps the width the layout measured at scale 1 and its place on the
// baseline, but its glyphs come from the larger size: never a doubled copy.
TEST(Scale, TextIsDrawnAtTheLargerSizeWithinTheMeasuredBox)
{
    struct Case {
        const char* text;
        float size;
        bool bold;
    };
    const Case kCases[] = {
        {"Blöcke übrig: 17", 10, false},
        {"Highscores…", 12, true},
        {"WWW iii", 10, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        BFont font;
        font.SetSize(c.size);
        font.SetFace(c.bold ? B_BOLD_FACE : B_REGULAR_FACE);
        auto draw = [&](Painter& p) {
            p.SetHighColor(kDark);
            float advance = p.DrawString(c.text, BPoint(2, 15), font);
            EXPECT_EQ(advance, font.StringWidth(c.text));
        };
        const Surface single = [&] {
            Surface s(200, 24);
            s.Fill(kWhite);
            Painter p(s, 1);
            draw(p);
            return s;
        }();
        Surface doubled(400, 48);
        doubled.Fill(kWhite);
        Painter painter(doubled, 2);
        draw(painter);

        const Surface enlarged = Enlarged(single, 2);
        EXPECT_GT(doubled.CountDifferences(enlarged, doubled.Bounds()), 20);
        // The ink stays in the box of pen travel, ascent and descent, scaled.
        font_height height;
        font.GetHeight(&height);
        const float width = font.StringWidth(c.text);
        int32 inkLeft = 1 << 20, inkRight = -1, inkTop = 1 << 20, inkBottom = -1;
        for (int32 y = 0; y < doubled.Height(); y++) {
            for (int32 x = 0; x < doubled.Width(); x++) {
                if (doubled.PixelAt(x, y) == kWhite)
                    continue;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        }
        ASSERT_GE(inkRight, 0);
        EXPECT_GE(inkLeft, 2 * 2);
        EXPECT_LE(inkRight, int32(2 * (2 + width)) - 1);
        EXPECT_GE(inkTop, int32(2 * (15 - height.ascent)));
        EXPECT_LE(inkBottom, int32(2 * (15 + height.descent)) - 1);
        EXPECT_GT(inkRight - inkLeft, int32(width));
    }
}
