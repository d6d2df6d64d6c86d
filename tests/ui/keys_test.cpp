// Keyboard play: the focus cell's moves, where it goes when the board closes
// up, Space and Enter against a press, the frame's pixels, and a whole game
// with the hall of fame played from the keyboard alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_support.h"
#include "interface/InterfaceDefs.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "render/Surface.h"
#include "store/score_table.h"
#include "ui/board_focus.h"
#include "ui/stein.h"

namespace {

const char kLeft[] = "\x1c";
const char kRight[] = "\x1d";
const char kUp[] = "\x1e";
const char kDown[] = "\x1f";
const char kHome[] = "\x01";
const char kEnd[] = "\x04";

// A board from its bottom rows, one line per row, '.' empty; the rows above
// the picture are empty.
Felder BoardFrom(const std::vector<const char*>& rows)
{
    Felder board{};
    board.anzahl = 0;
    const int top = 20 - int(rows.size());
    for (int row = 0; row < int(rows.size()); row++) {
        for (int x = 0; x < 10 && rows[size_t(row)][x] != '\0'; x++) {
            const char c = rows[size_t(row)][x];
            board.feld[x][top + row] = c == '.' ? 0 : c - '0';
            board.anzahl += c == '.' ? 0 : 1;
        }
    }
    return board;
}

TEST(BoardFocus, MovesStopAtTheEdgesAndJump)
{
    struct Case {
        const char* name;
        int x, y;
        bool shown;
        const char* key;
        int toX, toY;
    };
    const Case kCases[] = {
        {"the first arrow only shows the bottom-left cell", 0, 19, false, kUp, 0, 19},
        {"after a press an arrow shows the cell it left", 6, 4, false, kLeft, 6, 4},
        {"left", 5, 7, true, kLeft, 4, 7},
        {"right", 5, 7, true, kRight, 6, 7},
        {"up", 5, 7, true, kUp, 5, 6},
        {"down", 5, 7, true, kDown, 5, 8},
        {"left edge", 0, 7, true, kLeft, 0, 7},
        {"right edge", 9, 7, true, kRight, 9, 7},
        {"top edge", 5, 0, true, kUp, 5, 0},
        {"bottom edge", 5, 19, true, kDown, 5, 19},
        {"bottom-right corner", 9, 19, true, kRight, 9, 19},
        {"Home", 6, 3, true, kHome, 0, 3},
        {"End", 2, 3, true, kEnd, 9, 3},
        {"Home while hidden shows and jumps", 4, 19, false, kHome, 0, 19},
        {"End while hidden shows and jumps", 4, 12, false, kEnd, 9, 12},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BoardFocus focus{c.x, c.y, c.shown};
        EXPECT_TRUE(focus.Navigate(uint8_t(c.key[0])));
        EXPECT_EQ(focus.x, c.toX);
        EXPECT_EQ(focus.y, c.toY);
        EXPECT_TRUE(focus.shown);
    }
    for (uint8_t other :
         {uint8_t('a'), uint8_t(B_SPACE), uint8_t(B_ENTER), uint8_t(B_TAB), uint8_t(B_PAGE_UP), uint8_t(B_ESCAPE)}) {
        BoardFocus focus{3, 4, false};
        EXPECT_FALSE(focus.Navigate(other)) << int(other);
        EXPECT_FALSE(focus.shown);
        EXPECT_EQ(focus.x, 3);
    }
}

TEST(BoardFocus, FollowsTheBlocksWhenTheBoardClosesUp)
{
    struct Case {
        const char* name;
        std::vector<const char*> board;
        int x, y, toX, toY;
    };
    const Case kCases[] = {
        {"on a block it stays", {"12........", "34........"}, 1, 18, 1, 18},
        {"down to the top block of its column", {"1.........", "12........", "34........"}, 1, 12, 1, 18},
        {"its column gone: left, at its own row", {"1.........", "12........", "34........"}, 2, 18, 1, 18},
        {"its column gone: left and down", {"12........", "34........"}, 5, 3, 1, 18},
        {"the last column stays when it has blocks", {"1234512345"}, 9, 19, 9, 19},
        {"an empty board keeps the cell", {".........."}, 4, 6, 4, 6},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Felder board = BoardFrom(c.board);
        BoardFocus focus{c.x, c.y, true};
        focus.FollowBlocks(board);
        EXPECT_EQ(focus.x, c.toX);
        EXPECT_EQ(focus.y, c.toY);
        EXPECT_TRUE(focus.shown);
    }
}

// What the player sees of a game: the board, the status, the undo item, the
// clicks and the depth of the undo stack.
struct Outcome {
    std::string board;
    std::string status;
    bool undo;
    int32_t clicks;
    int depth;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << o.status << ", undo " << o.undo << ", clicks " << o.clicks << ", depth " << o.depth;
}

class KeysTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fGame.Start()); }
    void TearDown() override
    {
        if (HasFailure())
            fGame.Session().DumpWindows(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // A key to the window on top, as the keyboard sends it.
    void Key(const char* bytes, uint32 modifiers = 0)
    {
        EXPECT_TRUE(fGame.Display().InjectKey(bytes, modifiers)) << int(bytes[0]);
    }

    BoardFocus Focus()
    {
        return fGame.Locked([](GameWnd* w) { return w->focus; });
    }

    // The cells whose tile draws the frame.
    std::vector<BPoint> Framed()
    {
        return fGame.Locked([](GameWnd* w) {
            std::vector<BPoint> cells;
            for (int i = 0; i < 200; i++)
                if (w->steine[i]->focusFrame)
                    cells.push_back(BPoint(i / 20, i % 20));
            return cells;
        });
    }

    // Arrows (and Home where it is shorter) from the focus cell to (x, y).
    void GoTo(int x, int y)
    {
        BoardFocus focus = Focus();
        if (!focus.shown)
            Key(kUp);
        if (x == 0 && focus.x > 1) {
            Key(kHome);
            focus.x = 0;
        }
        for (; focus.x < x; focus.x++)
            Key(kRight);
        for (; focus.x > x; focus.x--)
            Key(kLeft);
        for (; focus.y < y; focus.y++)
            Key(kDown);
        for (; focus.y > y; focus.y--)
            Key(kUp);
        ASSERT_TRUE(fGame.Idle());
        const BoardFocus reached = Focus();
        ASSERT_EQ(BPoint(reached.x, reached.y), BPoint(x, y));
        ASSERT_EQ(Framed(), std::vector<BPoint>{BPoint(x, y)});
    }

    Outcome Now()
    {
        Felder board = fGame.Board();
        Outcome o;
        for (int x = 0; x < 10; x++)
            for (int y = 0; y < 20; y++)
                o.board += char('0' + board.feld[x][y]);
        o.status = fGame.Status();
        fGame.Locked([&](GameWnd* w) {
            o.undo = w->undoItem->IsEnabled();
            o.clicks = w->flow.clicks;
            o.depth = 0;
            for (const Felder* f = w->flow.game.next; f != nullptr; f = f->next)
                o.depth++;
            return 0;
        });
        return o;
    }

    SettingsFolder fSettings;
    GameSession fGame;
};

TEST_F(KeysTest, TheBoardTakesTheKeysThatNothingElseWants)
{
    const Outcome start = Now();
    // Space and Enter do nothing until an arrow has shown the frame.
    Key(" ");
    Key("\n");
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(Now(), start);
    EXPECT_TRUE(Framed().empty());

    Key(kRight, B_COMMAND_KEY);
    Key(kUp, B_OPTION_KEY);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_TRUE(Framed().empty()) << "Ctrl and Alt keys are not the board's";

    Key(kRight);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(Framed(), std::vector<BPoint>{BPoint(0, 19)}) << "the first arrow shows the bottom-left cell";
    Key(kRight);
    Key(kUp, B_SHIFT_KEY);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(Framed(), std::vector<BPoint>{BPoint(1, 18)});

    // The menus keep their keys: Ctrl+N deals again, the frame stays.
    const BPoint group = fGame.AnyGroup();
    ASSERT_TRUE(fGame.PressTile(int(group.x), int(group.y)));
    ASSERT_TRUE(fGame.Idle());
    EXPECT_TRUE(Framed().empty()) << "a press on the board hides the frame";
    Key("n", B_COMMAND_KEY);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(Now(), start);
    Key(kLeft);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(Framed(), std::vector<BPoint>{BPoint(1, 18)}) << "shown again where it was";
}

TEST_F(KeysTest, SpaceAndEnterDoWhatAPressDoes)
{
    const Outcome start = Now();
    for (const char* key : {" ", "\n"}) {
        SCOPED_TRACE(key[0] == ' ' ? "Space" : "Enter");
        const BPoint cell = fGame.AnyGroup();
        ASSERT_TRUE(fGame.PressTile(int(cell.x), int(cell.y)));
        ASSERT_TRUE(fGame.Idle());
        const Outcome pressed = Now();
        ASSERT_NE(pressed, start);
        Key("z", B_COMMAND_KEY);
        ASSERT_TRUE(fGame.Idle());
        ASSERT_EQ(Now().board, start.board);

        GoTo(int(cell.x), int(cell.y));
        Key(key);
        ASSERT_TRUE(fGame.Idle());
        EXPECT_EQ(Now(), pressed);
        EXPECT_EQ(fGame.TilesShow(fGame.Board()), "");
        Key("z", B_COMMAND_KEY);
        ASSERT_TRUE(fGame.Idle());
        EXPECT_EQ(Now().board, start.board);
        EXPECT_EQ(Now().depth, 0);
    }
    // An isolated block is refused as a press on it is.
    const BPoint isolated = fGame.Locked([](GameWnd* w) {
        for (int x = 0; x < 10; x++)
            for (int y = 0; y < 20; y++)
                if (w->flow.game.nachbarn[x][y] == 0)
                    return BPoint(x, y);
        return BPoint(-1, -1);
    });
    ASSERT_GE(isolated.x, 0);
    GoTo(int(isolated.x), int(isolated.y));
    Key(" ");
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Status(), "invalid selection");
    EXPECT_EQ(Now().board, start.board);
}

TEST_F(KeysTest, AfterAMoveTheFocusStaysOnABlock)
{
    // A group that reaches the top row empties the top of its column.
    const BPoint top = fGame.Locked([](GameWnd* w) {
        for (int x = 0; x < 10; x++)
            if (w->flow.game.nachbarn[x][0] != 0)
                return BPoint(x, 0);
        return BPoint(-1, -1);
    });
    ASSERT_GE(top.x, 0) << "the held deal has a group in the top row";
    GoTo(int(top.x), 0);
    Key(" ");
    ASSERT_TRUE(fGame.Idle());
    const Felder board = fGame.Board();
    ASSERT_LT(board.anzahl, 200);
    const int x = int(top.x);
    int firstBlock = 0;
    while (firstBlock < 20 && board.feld[x][firstBlock] == 0)
        firstBlock++;
    ASSERT_GT(firstBlock, 0);
    EXPECT_EQ(Framed(), std::vector<BPoint>{BPoint(x, firstBlock)});
    // Space again does something useful when that block has company.
    if (fGame.Locked([&](GameWnd* w) { return w->flow.game.nachbarn[x][firstBlock]; }) != 0) {
        Key(" ");
        ASSERT_TRUE(fGame.Idle());
        EXPECT_LT(fGame.Board().anzahl, board.anzahl);
    }
}

// The frame draws only on its tile, in black or white against the cell; with
// it hidden the window is as a game played without the keyboard shows it.
TEST_F(KeysTest, TheFrameLeavesNoTraceOnceHidden)
{
    const uint32 id = fGame.WindowId();
    const Surface dealt = fGame.Display().Snapshot(id);

    Key(kUp);
    Key(kRight);
    ASSERT_TRUE(fGame.Idle());
    const Surface framed = fGame.Display().Snapshot(id);
    const BRect frame(22 + 2, 20 + 22 * 19 + 2, 22 + 19, 20 + 22 * 19 + 19);
    const rgb_color cell = TileColor(fGame.Board().feld[1][19]);
    int changed = 0;
    for (int32 y = 0; y < dealt.Height(); y++) {
        for (int32 x = 0; x < dealt.Width(); x++) {
            const rgb_color before = dealt.PixelAt(x, y);
            const rgb_color after = framed.PixelAt(x, y);
            const bool onFrame = frame.Contains(BPoint(x, y))
                && (x == frame.left || x == frame.right || y == frame.top || y == frame.bottom);
            if (!onFrame) {
                ASSERT_TRUE(SameColor(before, after)) << "(" << x << ", " << y << ")";
                continue;
            }
            changed++;
            EXPECT_TRUE(SameColor(before, cell));
            EXPECT_TRUE(SameColor(after, {0, 0, 0, 255}) || SameColor(after, {255, 255, 255, 255})) << ColorText(after);
        }
    }
    EXPECT_EQ(changed, 4 * 17);

    // A press on the board with the mouse hides it; an isolated block takes
    // the press without a move, and Ctrl+N deals the same board again.
    const BPoint isolated = fGame.Locked([](GameWnd* w) {
        for (int x = 0; x < 10; x++)
            for (int y = 0; y < 20; y++)
                if (w->flow.game.nachbarn[x][y] == 0)
                    return BPoint(x, y);
        return BPoint(-1, -1);
    });
    ASSERT_TRUE(fGame.PressTile(int(isolated.x), int(isolated.y)));
    Key("n", B_COMMAND_KEY);
    ASSERT_TRUE(fGame.Idle());
    const Surface hidden = fGame.Display().Snapshot(id);
    ASSERT_EQ(hidden.Width(), dealt.Width());
    ASSERT_EQ(hidden.Height(), dealt.Height());
    for (int32 y = 0; y < dealt.Height(); y++)
        for (int32 x = 0; x < dealt.Width(); x++)
            ASSERT_TRUE(SameColor(hidden.PixelAt(x, y), dealt.PixelAt(x, y))) << "(" << x << ", " << y << ")";
}

// Without a single press of the mouse: a whole game by arrows and Space, the
// name typed into the hall of fame, Enter for OK, and a move in the next game.
TEST_F(KeysTest, TheLanguageAndEveryMenuWithoutAMouse)
{
    auto label = [&] { return std::string(fGame.Locked([](GameWnd* w) { return w->newGameItem->Label(); })); };
    auto open = [&] { return fGame.Locked([](GameWnd* w) { return w->menuBar->OpenMenu(); }); };
    // Shortcuts of their own, which the menu shows; the German menus write
    // the command key as German desktops do.
    Key("d", B_COMMAND_KEY);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(label(), "Neues Spiel");
    EXPECT_STREQ(fGame.Locked([](GameWnd* w) { return w->fileMenu->CommandKeyName(); }), "Strg");
    EXPECT_EQ(fGame.Locked([](GameWnd* w) { return w->deutschItem->Shortcut(); }), 'D');
    Key("e", B_COMMAND_KEY);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(label(), "New Game");
    EXPECT_STREQ(fGame.Locked([](GameWnd* w) { return w->fileMenu->CommandKeyName(); }), "Ctrl");

    // F10 opens the first menu on its first item; the arrows walk the items
    // (past the disabled Undo and the separators) and the menus; Enter
    // chooses, Escape closes, F10 again closes too.
    ASSERT_TRUE(fGame.Display().InjectFunctionKey(B_F10_KEY));
    ASSERT_TRUE(fGame.Idle());
    BMenu* file = fGame.Locked([](GameWnd* w) { return w->fileMenu; });
    BMenu* help = fGame.Locked([](GameWnd* w) { return w->helpMenu; });
    EXPECT_EQ(open(), file);
    Key(kRight);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(open(), help);
    Key(kRight);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(open(), file) << "past the last menu comes the first";
    Key(kLeft);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(open(), help);
    const char kEscape[] = {char(B_ESCAPE), '\0'};
    Key(kEscape);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(open(), nullptr);
    ASSERT_TRUE(fGame.Display().InjectFunctionKey(B_F10_KEY));
    ASSERT_TRUE(fGame.Display().InjectFunctionKey(B_F10_KEY));
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(open(), nullptr);
    // New Game, (Undo), Highscores, Symbols, English, Deutsch.
    ASSERT_TRUE(fGame.Display().InjectFunctionKey(B_F10_KEY));
    for (int i = 0; i < 4; i++)
        Key(kDown);
    Key("\n");
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(label(), "Neues Spiel");
}

TEST_F(KeysTest, AHeldKeyMakesOneMoveAndLeavesTheHallOfFameOpen)
{
    // Every move by a held key: the press and three auto-repeats. The move
    // that ends the game opens the hall of fame under the held Enter, whose
    // repeats must not confirm it with an empty name.
    auto hold = [&](const char* key) {
        for (int32 repeat = 0; repeat <= 3; repeat++)
            EXPECT_TRUE(fGame.Display().InjectKey(key, 0, 0, repeat));
        EXPECT_TRUE(fGame.Idle());
    };
    int moves = 0;
    for (BPoint cell = fGame.AnyGroup(); cell.x >= 0 && moves <= 100; cell = fGame.AnyGroup()) {
        GoTo(int(cell.x), int(cell.y));
        hold(moves == 0 ? " " : "\n");
        moves++;
        ASSERT_EQ(Now().clicks, moves) << "one move per held key";
    }
    ASSERT_GT(moves, 1);
    ASSERT_NE(fGame.Display().FindWindow("Ruxel-Fame"), 0u) << "a held Enter confirmed the hall of fame";
    hold("o");
    Key("\n");
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Display().FindWindow("Ruxel-Fame"), 0u);
    ScoreTable table;
    table.readScore();
    ASSERT_EQ(table.count, 1);
    EXPECT_STREQ(table.name[0].String(), "oooo") << "the name field takes every repeat";
}

TEST_F(KeysTest, AWholeGameAndTheHallOfFameByKeysAlone)
{
    int moves = 0;
    for (BPoint cell = fGame.AnyGroup(); cell.x >= 0 && moves <= 100; cell = fGame.AnyGroup()) {
        GoTo(int(cell.x), int(cell.y));
        const int32_t before = fGame.Board().anzahl;
        Key(" ");
        ASSERT_TRUE(fGame.Idle());
        ASSERT_LT(fGame.Board().anzahl, before);
        moves++;
    }
    const int32_t left = fGame.Board().anzahl;
    ASSERT_GT(moves, 0);
    ASSERT_NE(fGame.Display().FindWindow("Ruxel-Fame"), 0u);

    // The keys now go to the hall of fame, which holds the input.
    const Felder finished = fGame.Board();
    fGame.Display().InjectText("Zoë");
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Board().anzahl, finished.anzahl);
    Key("\n");
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Display().FindWindow("Ruxel-Fame"), 0u);
    EXPECT_EQ(fGame.Status(), "let's go");
    ScoreTable table;
    table.readScore();
    ASSERT_EQ(table.count, 1);
    EXPECT_STREQ(table.name[0].String(), "Zoë");
    EXPECT_EQ(table.remaining[0], left);
    EXPECT_EQ(table.clicks[0], moves);

    const BPoint cell = fGame.AnyGroup();
    GoTo(int(cell.x), int(cell.y));
    Key(" ");
    ASSERT_TRUE(fGame.Idle());
    EXPECT_LT(fGame.Board().anzahl, 200);
}

}  // namespace
