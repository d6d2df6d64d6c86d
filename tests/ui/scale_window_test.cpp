// The game on a high-density screen: the same deal and the same press at scale 1
// and at scale 2, side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../render/scaled_surface.h"
#include "game_support.h"

namespace {

struct Played {
    Surface pixels{0, 0};
    Felder board;
    BRect frame;
    BRect statusInWindow;
};

// Deals, takes the first group it finds and keeps what the window shows.
Played PlayOnce(int32 scale)
{
    Played played;
    GameSession game(scale);
    EXPECT_TRUE(game.Start());
    BPoint cell = game.AnyGroup();
    EXPECT_GE(cell.x, 0);
    EXPECT_TRUE(game.PressTile(int(cell.x), int(cell.y)));
    EXPECT_TRUE(game.Idle());
    played.pixels = game.Display().Snapshot(game.WindowId());
    played.board = game.Board();
    played.frame = game.Window()->Frame();
    played.statusInWindow
        = game.Locked([](GameWnd* w) { return w->statusView->ConvertToWindow(w->statusView->Bounds()); });
    return played;
}

struct Ink {
    int32 left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

// Where the pixels of a region differ from its first pixel (the view colour).
Ink InkOf(const Surface& surface)
{
    Ink ink;
    const rgb_color background = surface.PixelAt(0, 0);
    for (int32 y = 0; y < surface.Height(); y++) {
        for (int32 x = 0; x < surface.Width(); x++) {
            if (surface.PixelAt(x, y) == background)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

}  // namespace

TEST(GameWindowAtScale, TwoDrawsTheSameGameAtTwiceThePixels)
{
    SettingsFolder settings;
    const Played single = PlayOnce(1);
    const Played twice = PlayOnce(2);

    // Everything the game sees stays in its units, the press hit the same cell,
    // and the second run came back where the first ended.
    EXPECT_EQ(twice.frame, single.frame);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(twice.board.feld), sizeof twice.board.feld),
              std::string(reinterpret_cast<const char*>(single.board.feld), sizeof single.board.feld));
    BMessage saved;
    ASSERT_EQ(settings.Load(&saved), B_OK);
    float left = -1, top = -1;
    EXPECT_EQ(saved.FindFloat("wndleft", &left), B_OK);
    EXPECT_EQ(saved.FindFloat("wndtop", &top), B_OK);
    EXPECT_EQ(BPoint(left, top), single.frame.LeftTop());

    ASSERT_EQ(single.pixels.Width(), 220);
    ASSERT_EQ(single.pixels.Height(), 480);
    ASSERT_EQ(twice.pixels.Width(), 440);
    ASSERT_EQ(twice.pixels.Height(), 960);

    // The board, every tile with its edges, is its scale-1 picture doubled.
    EXPECT_TRUE(Cut(twice.pixels, 0, 40, 439, 919).Equals(Enlarged(Cut(single.pixels, 0, 20, 219, 459), 2)));

    // The texts are drawn afresh, not doubled, and their ink keeps to the place
    // it has at scale 1 (so whatever fits there fits here).
    const BRect status = single.statusInWindow;
    struct Region {
        const char* name;
        BRect rect;
    };
    const Region kTexts[] = {{"menu bar", BRect(0, 0, 219, 19)}, {"status line", status}};
    for (const Region& region : kTexts) {
        SCOPED_TRACE(region.name);
        const BRect r = region.rect;
        Surface one = Cut(single.pixels, int32(r.left), int32(r.top), int32(r.right), int32(r.bottom));
        Surface two
            = Cut(twice.pixels, int32(r.left) * 2, int32(r.top) * 2, int32(r.right) * 2 + 1, int32(r.bottom) * 2 + 1);
        EXPECT_GT(two.CountDifferences(Enlarged(one, 2), two.Bounds()), 50);
        Ink inkOne = InkOf(one), inkTwo = InkOf(two);
        ASSERT_GE(inkOne.right, 0);
        ASSERT_GE(inkTwo.right, 0);
        EXPECT_GE(inkTwo.left, inkOne.left * 2 - 2);
        EXPECT_LE(inkTwo.right, inkOne.right * 2 + 3);
        EXPECT_GE(inkTwo.top, inkOne.top * 2 - 2);
        EXPECT_LE(inkTwo.bottom, inkOne.bottom * 2 + 3);
    }
}
