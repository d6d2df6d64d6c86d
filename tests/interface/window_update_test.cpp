// The update pass: what gets redrawn after an invalidation, and the pixels it
// leaves in the window's surface.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "app/Message.h"
#include "headless_fixture.h"
#include "interface/InterfaceDefs.h"
#include "interface/View.h"
#include "interface/Window.h"

namespace {

constexpr rgb_color kRed{255, 0, 0, 255};
constexpr rgb_color kGreen{0, 255, 0, 255};
constexpr rgb_color kBlue{0, 0, 255, 255};
constexpr rgb_color kWhite{255, 255, 255, 255};
constexpr rgb_color kPanel{216, 216, 216, 255};

// A tile as the game lays them out: 23 x 23 frames 22 apart, so neighbours share
// a pixel row or column. Records every Draw with its update rectangle.
class CountingTile : public BView {
public:
    CountingTile(int x, int y)
        : BView(BRect(22 * x, 22 * y, 22 * x + 22, 22 * y + 22), "", 2, B_WILL_DRAW),
          fX(x),
          fY(y)
    {
        SetViewColor(192, 192, 192);
    }
    void Draw(BRect updateRect) override
    {
        draws.push_back(updateRect);
        SetDrawingMode(B_OP_BLEND);
        SetHighColor(255, 255, 255);
        StrokeLine(BPoint(0, 0), BPoint(21, 0), B_SOLID_HIGH);
        SetDrawingMode(B_OP_COPY);
        SetHighColor(0, 0, 0);
        StrokeLine(BPoint(0, 21), BPoint(21, 21), B_SOLID_HIGH);
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == 'recl') {
            SetViewColor(kRed);
            Invalidate();
            return;
        }
        BView::MessageReceived(message);
    }
    int fX, fY;
    std::vector<BRect> draws;
};

class Board : public BWindow {
public:
    Board() : BWindow(BRect(0, 0, 219, 479), "board", B_TITLED_WINDOW, B_NOT_RESIZABLE)
    {
        board = new BView(BRect(0, 20, 219, 459), "board", B_FOLLOW_ALL_SIDES, 0);
        board->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        AddChild(board);
        for (int x = 0; x < 10; ++x) {
            for (int y = 0; y < 20; ++y) {
                tiles[x][y] = new CountingTile(x, y);
                board->AddChild(tiles[x][y]);
            }
        }
    }
    void MessageReceived(BMessage* message) override
    {
        int32 x, y;
        if (message->what == 'recl' && message->FindInt32("x", &x) == B_OK && message->FindInt32("y", &y) == B_OK) {
            tiles[x][y]->MessageReceived(message);
            return;
        }
        if (message->what == 'rset') {
            for (auto& column : tiles)
                for (CountingTile* tile : column)
                    tile->draws.clear();
            return;
        }
        BWindow::MessageReceived(message);
    }
    BView* board;
    CountingTile* tiles[10][20];
};

class UpdatePass : public HeadlessTest {};

}  // namespace

TEST_F(UpdatePass, InvalidatingOneTileRedrawsExactlyTheTilesThatMeetIt)
{
    Board* window = new Board;
    window->Show();
    ASSERT_TRUE(Idle());
    window->Lock();
    for (auto& column : window->tiles)
        for (CountingTile* tile : column)
            ASSERT_EQ(tile->draws.size(), 1u) << "the first pass draws every tile once";
    window->Unlock();

    struct Case {
        const char* name;
        int x, y;
        std::set<std::pair<int, int>> redrawn;
    };
    const std::vector<Case> kCases = {
        {"inner tile: its 3 x 3 block (shared edges)",
         3,
         4,
         {{2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}, {2, 5}, {3, 5}, {4, 5}}},
        {"top-left corner", 0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"bottom-right corner", 9, 19, {{8, 18}, {9, 18}, {8, 19}, {9, 19}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        window->PostMessage('rset');
        BMessage recolour('recl');
        recolour.AddInt32("x", c.x);
        recolour.AddInt32("y", c.y);
        window->PostMessage(&recolour);
        ASSERT_TRUE(Idle());

        window->Lock();
        std::set<std::pair<int, int>> redrawn;
        for (auto& column : window->tiles) {
            for (CountingTile* tile : column) {
                EXPECT_LE(tile->draws.size(), 1u) << "merged into one pass";
                if (!tile->draws.empty())
                    redrawn.insert({tile->fX, tile->fY});
            }
        }
        EXPECT_EQ(redrawn, c.redrawn);
        // The changed tile gets its whole frame as far as the board shows it (the
        // last column and row hang one pixel past the board); a neighbour only the
        // shared pixels.
        CountingTile* changed = window->tiles[c.x][c.y];
        if (!changed->draws.empty()) {
            EXPECT_EQ(changed->draws[0], changed->Bounds() & changed->ConvertFromParent(window->board->Bounds()));
        }
        if (c.x < 9) {
            CountingTile* right = window->tiles[c.x + 1][c.y];
            if (!right->draws.empty()) {
                EXPECT_EQ(right->draws[0], BRect(0, 0, 0, 22));
            }
        }
        window->Unlock();
    }
    window->Lock();
    window->Quit();
}

TEST_F(UpdatePass, FillsNestedViewColoursAndCutsChildrenToTheirParents)
{
    // parent (10, 10)-(29, 29) red; its child reaches past it to (49, 49) in the
    // window and strokes a diagonal over its whole bounds; a transparent view only
    // strokes a line; a view hanging over the window's right edge.
    class Diagonal : public BView {
    public:
        using BView::BView;
        void Draw(BRect) override
        {
            SetHighColor(kBlue);
            StrokeLine(Bounds().LeftTop(), Bounds().RightBottom());
        }
    };
    BWindow* window = new BWindow(BRect(300, 200, 399, 279), "pixels", B_TITLED_WINDOW, 0);
    BView* parent = new BView(BRect(10, 10, 29, 29), "parent", B_FOLLOW_NONE, 0);
    parent->SetViewColor(kRed);
    Diagonal* child = new Diagonal(BRect(5, 5, 39, 39), "child", B_FOLLOW_NONE, B_WILL_DRAW);
    child->SetViewColor(kGreen);
    parent->AddChild(child);
    window->AddChild(parent);
    BView* white = new BView(BRect(50, 10, 69, 29), "white", B_FOLLOW_NONE, 0);
    white->SetViewColor(kWhite);
    Diagonal* glass = new Diagonal(BRect(2, 2, 11, 11), "glass", B_FOLLOW_NONE, B_WILL_DRAW);
    glass->SetViewColor(B_TRANSPARENT_COLOR);
    white->AddChild(glass);
    window->AddChild(white);
    BView* overhang = new BView(BRect(90, 70, 120, 100), "overhang", B_FOLLOW_NONE, 0);
    overhang->SetViewColor(kGreen);
    window->AddChild(overhang);
    Diagonal* silent = new Diagonal(BRect(40, 40, 49, 49), "silent", B_FOLLOW_NONE, 0);
    silent->SetViewColor(kWhite);
    window->AddChild(silent);
    window->Show();
    ASSERT_TRUE(Idle());

    Display::WindowId id = window->DisplayId();
    struct Probe {
        const char* name;
        int32 x, y;
        rgb_color expected;
    };
    const Probe kProbes[] = {
        {"window background", 0, 0, kPanel},
        {"parent colour", 10, 10, kRed},
        {"child colour inside the parent", 28, 26, kGreen},
        {"child's diagonal", 16, 16, kBlue},
        {"child's last visible diagonal pixel", 29, 29, kBlue},
        {"child past the parent's edge is cut", 30, 30, kPanel},
        {"child below the parent is cut", 20, 35, kPanel},
        {"transparent view keeps its parent's colour", 53, 12, kWhite},
        {"transparent view still draws", 52, 12, kBlue},
        {"overhang, inside the window", 99, 79, kGreen},
        {"no Draw without B_WILL_DRAW", 40, 40, kWhite},
    };
    for (const Probe& p : kProbes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(Display().PixelAt(id, p.x, p.y), p.expected);
    }
    EXPECT_EQ(window->WindowSurface()->Width(), 100);
    EXPECT_EQ(window->WindowSurface()->Height(), 80);

    // Drawing from a handler paints nothing: only the update pass draws.
    struct Scribble : BView {
        using BView::BView;
        void MessageReceived(BMessage* message) override
        {
            if (message->what != 'scrb')
                return BView::MessageReceived(message);
            SetHighColor(kBlue);
            FillRect(Bounds());
        }
    };
    Scribble* scribble = new Scribble(BRect(70, 50, 79, 59), "scribble", B_FOLLOW_NONE, 0);
    scribble->SetViewColor(kWhite);
    window->Lock();
    window->AddChild(scribble);
    window->Unlock();
    ASSERT_TRUE(Idle());
    BMessage scrawl('scrb');
    window->PostMessage(&scrawl, scribble);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Display().PixelAt(id, 75, 55), kWhite);

    window->Lock();
    window->Quit();
}

TEST_F(UpdatePass, HiddenWindowPaintsWhenShownAgain)
{
    BWindow* window = new BWindow(BRect(0, 0, 19, 19), "hide", B_TITLED_WINDOW, 0);
    BView* view = new BView(BRect(0, 0, 19, 19), "v", B_FOLLOW_NONE, 0);
    view->SetViewColor(kRed);
    window->AddChild(view);
    window->Show();
    ASSERT_TRUE(Idle());
    window->Lock();
    window->Hide();
    EXPECT_TRUE(window->IsHidden());
    view->SetViewColor(kGreen);
    view->Invalidate();
    window->Unlock();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Display().PixelAt(window->DisplayId(), 5, 5), kRed) << "hidden: nothing painted";
    window->Show();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Display().PixelAt(window->DisplayId(), 5, 5), kGreen);
    window->Lock();
    window->Quit();
}

TEST_F(UpdatePass, ViewColourReachesEveryPixelNoOpaqueChildCovers)
{
    // The parent is painted green, then red: a pixel left green is one its fill
    // skipped though no child painted it. At scale 2, so that a unit's second
    // pixel row and column count too. The left parent holds children of every
    // kind beside gaps of one unit; the right one more children than the fill
    // subtracts one by one.
    Display().SetScale(2);
    BWindow* window = new BWindow(BRect(0, 0, 119, 39), "cover", B_TITLED_WINDOW, 0);
    BView* mixed = new BView(BRect(0, 0, 59, 39), "mixed", B_FOLLOW_NONE, 0);
    BView* grid = new BView(BRect(60, 0, 119, 39), "grid", B_FOLLOW_NONE, 0);
    auto child = [&](BView* parent, BRect frame, rgb_color color) {
        BView* view = new BView(frame, "", B_FOLLOW_NONE, 0);
        view->SetViewColor(color);
        parent->AddChild(view);
        return view;
    };
    child(mixed, BRect(0, 0, 9, 9), kWhite);
    child(mixed, BRect(11, 0, 20, 9), kWhite);
    child(mixed, BRect(22, 0, 31, 9), B_TRANSPARENT_COLOR);
    child(mixed, BRect(33, 0, 42, 9.5f), kWhite);
    child(mixed, BRect(44, 0, 53, 9), kWhite)->Hide();
    child(mixed, BRect(-5, 30, 70, 34), kBlue);  // wider than its parent
    for (int x = 0; x < 15; x++) {
        for (int y = 0; y < 10; y++)
            child(grid, BRect(4 * x, 4 * y, 4 * x + 2, 4 * y + 2), kWhite);
    }
    window->AddChild(mixed);
    window->AddChild(grid);
    for (BView* parent : {mixed, grid})
        parent->SetViewColor(kGreen);
    window->Show();
    ASSERT_TRUE(Idle());
    window->Lock();
    for (BView* parent : {mixed, grid}) {
        parent->SetViewColor(kRed);
        parent->Invalidate();
    }
    window->Unlock();
    ASSERT_TRUE(Idle());

    struct Probe {
        const char* name;
        int32 x, y;  // units
        rgb_color expected;
    };
    const Probe kProbes[] = {
        {"child", 5, 5, kWhite},
        {"gap of one unit between children", 10, 5, kRed},
        {"transparent child shows its parent", 25, 5, kRed},
        {"child of a fractional frame", 37, 5, kWhite},
        {"under the fractional frame", 37, 11, kRed},
        {"hidden child", 48, 5, kRed},
        {"beside the children", 56, 5, kRed},
        {"below the children", 5, 20, kRed},
        {"child wider than its parent", 0, 32, kBlue},
        {"grid child", 61, 1, kWhite},
        {"grid gap, first", 63, 1, kRed},
        {"grid gap, last row", 119, 39, kRed},
        {"grid gap, between the last children", 115, 37, kRed},
    };
    for (const Probe& p : kProbes) {
        SCOPED_TRACE(p.name);
        for (int32 dx = 0; dx < 2; dx++) {
            for (int32 dy = 0; dy < 2; dy++)
                EXPECT_EQ(Display().PixelAt(window->DisplayId(), 2 * p.x + dx, 2 * p.y + dy), p.expected);
        }
    }
    window->Lock();
    window->Quit();
}
