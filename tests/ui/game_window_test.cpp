// The game window as a player meets it: built, dealt, pressed, taken back,
// relabelled, placed on the screen, and ended, in the headless display.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "app/Message.h"
#include "game_support.h"
#include "interface/Alert.h"
#include "interface/InterfaceDefs.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/StringView.h"
#include "interface/TextView.h"
#include "store/preferences.h"
#include "ui/messages.h"
#include "ui/stein.h"

namespace {

// NaN compares false with every number, so a check that only refuses x < 0 or x >= 10 lets it
// through; a range check has to accept by x >= 0 and x < 10 instead.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Each test gets a fresh fixture, and so its own settings folder and application. Members are
// destroyed in reverse order, so the session quits while its settings folder still exists.
class GameWindowTest : public ::testing::Test {
protected:
    // A failed assertion here makes googletest skip the test body, so the tests can use Window()
    // without checking that the application started.
    void SetUp() override { ASSERT_TRUE(fGame.Start()); }
    void TearDown() override
    {
        // The session ends only when fGame is destroyed, after TearDown, so the windows can still
        // be dumped here as the failing test left them.
        if (HasFailure())
            fGame.Session().DumpWindows(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    SettingsFolder fSettings;  // before the game, so the window reads it
    GameSession fGame;
};

TEST_F(GameWindowTest, FirstStartDealsAtTheDefaultPlace)
{
    GameWnd* w = fGame.Window();
    // BRect edges are inclusive: 100 to 319 is 220 pixels, ten columns of 22, and 100 to 579 is
    // 480, made of 20 for the menu bar, 440 for twenty rows and 20 below the board.
    EXPECT_EQ(w->Frame(), BRect(100, 100, 319, 579));
    EXPECT_STREQ(w->Title(), "Ruxel-Ti-Bopp");
    EXPECT_EQ(fGame.Status(), "let's go");
    fGame.Locked([](GameWnd* window) {
        EXPECT_EQ(window->flow.lang, 1);
        EXPECT_FALSE(window->undoItem->IsEnabled());
        EXPECT_EQ(window->menuBar->Bounds().bottom, 19);
        EXPECT_EQ(window->boardView->Frame(), BRect(0, 20, 219, 459));
        // Converted to window coordinates so that it compares with the board's frame whatever view
        // the status line sits in.
        EXPECT_EQ(window->statusView->ConvertToWindow(window->statusView->Bounds()), BRect(0, 462, 219, 479));
        // Tiles are stored column by column, at x * 20 + y. The last one, (9, 19), starts at 9 *
        // 22 = 198 and 19 * 22 = 418 within the board view, without the menu bar's 20.
        EXPECT_EQ(window->steine[9 * 20 + 19]->Frame(), BRect(198, 418, 220, 440));
        EXPECT_EQ(window->flow.clicks, 0);
        return 0;
    });
    Felder board = fGame.Board();
    EXPECT_EQ(fGame.TilesShow(board), "");
    // The constructor wrote the file back, creating it.
    EXPECT_TRUE(fSettings.FileExists());
}

TEST_F(GameWindowTest, APressTakesTheGroupAndUndoBringsItBack)
{
    Felder before = fGame.Board();
    BPoint cell = fGame.AnyGroup();
    // AnyGroup answers x = -1 when nothing can be taken, so stop before using it as an index.
    ASSERT_GE(cell.x, 0);

    // What the rules say the press does, worked out on a copy.
    Game expected;
    // The model is run directly here, so the test checks that the window carries a press through
    // to board, pixels and status line, not that the rules themselves are right.
    expected.Kopie(&before);
    expected.next = nullptr;
    expected.getNachbarn();
    expected.Entfernen(int(cell.x), int(cell.y));
    expected.Verdichten();

    // PressTile aims at the tile's centre on the screen: tile (3, 5) is pressed at (77, 141) from
    // the window's corner. Idle has to follow each input before its result is looked at.
    ASSERT_TRUE(fGame.PressTile(int(cell.x), int(cell.y)));
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.TilesShow(expected), "");
    EXPECT_EQ(fGame.Status(), std::to_string(expected.anzahl) + " blocks remaining");
    EXPECT_TRUE(fGame.Locked([](GameWnd* w) { return w->undoItem->IsEnabled(); }));

    fGame.Display().InjectKey("z", B_COMMAND_KEY);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.TilesShow(before), "");
    // The full board is 10 * 20 = 200 blocks. Undoing the first move shows the count again, not
    // the opening "let's go".
    EXPECT_EQ(fGame.Status(), "200 blocks remaining");
    EXPECT_FALSE(fGame.Locked([](GameWnd* w) { return w->undoItem->IsEnabled(); }));
    EXPECT_EQ(fGame.Locked([](GameWnd* w) { return w->flow.clicks; }), 0);
}

TEST_F(GameWindowTest, EveryMouseButtonPresses)
{
    // The primary button is PressTile's default and is covered by the other tests. The second
    // round plays on the board the first one left, so the cell has to be looked up again.
    for (uint32 buttons : {B_SECONDARY_MOUSE_BUTTON, B_TERTIARY_MOUSE_BUTTON}) {
        BPoint cell = fGame.AnyGroup();
        ASSERT_GE(cell.x, 0);
        const int32_t left = fGame.Board().anzahl;
        ASSERT_TRUE(fGame.PressTile(int(cell.x), int(cell.y), buttons));
        ASSERT_TRUE(fGame.Idle());
        EXPECT_LT(fGame.Board().anzahl, left) << "buttons " << buttons;
    }
}

TEST_F(GameWindowTest, AnIsolatedBlockIsRefused)
{
    BPoint isolated = fGame.Locked([](GameWnd* w) {
        // On a fresh deal no cell is empty, so a neighbour count of 0 is enough to mean an
        // isolated block. AnyGroup also has to look at feld, because it is used after moves as
        // well.
        for (int x = 0; x < 10; x++)
            for (int y = 0; y < 20; y++)
                if (w->flow.game.nachbarn[x][y] == 0)
                    return BPoint(x, y);
        return BPoint(-1, -1);
    });
    // The held clock makes the deal the same in each run. If this fails, the deal has no block to
    // test with, which says nothing about how the window treats one.
    ASSERT_GE(isolated.x, 0) << "the held deal has an isolated block";
    ASSERT_TRUE(fGame.PressTile(int(isolated.x), int(isolated.y)));
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Status(), "invalid selection");
    EXPECT_EQ(fGame.Board().anzahl, 200);
}

// A click message may come from anyone; only a point on the board counts,
// and its fractions are cut off.
TEST_F(GameWindowTest, ClickMessagesFromAnyone)
{
    // Looked up once for all cases: each case deals anew, and under the held clock the same cell
    // is a group again.
    const BPoint group = fGame.AnyGroup();
    ASSERT_GE(group.x, 0);
    struct Case {
        const char* name;
        bool hasPoint;
        float x, y;
        bool taken;
    };
    // The range must be checked before the fraction is cut: -0.5 would become column 0, and
    // converting NaN or 1e30 to int is undefined. Columns run from 0 to 9 and rows from 0 to 19,
    // so 10.0 and 20.0 are the first values outside.
    const Case kCases[] = {
        {"no point", false, 0, 0, false},
        {"x is NaN", true, kNaN, group.y, false},
        {"y is NaN", true, group.x, kNaN, false},
        {"x is infinite", true, kInfinity, group.y, false},
        {"y is minus infinity", true, group.x, -kInfinity, false},
        {"left of the board", true, -0.5f, group.y, false},
        {"above the board", true, group.x, -0.01f, false},
        {"right of the board", true, 10.0f, group.y, false},
        {"below the board", true, group.x, 20.0f, false},
        {"huge", true, 1e30f, 1e30f, false},
        {"most negative", true, -FLT_MAX, -FLT_MAX, false},
        {"fractions are cut off", true, group.x + 0.9f, group.y + 0.2f, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new game also resets the status line to "let's go", so a refused message can be told
        // by that text still standing.
        fGame.Locked([](GameWnd* w) {
            w->menu_newGame();
            return 0;
        });
        BMessage click(kTileClicked);
        if (c.hasPoint)
            click.AddPoint("Posi", BPoint(c.x, c.y));
        // Posting straight to the window bypasses mouse and tiles, so it can carry points that no
        // press would produce.
        fGame.Window()->PostMessage(&click);
        ASSERT_TRUE(fGame.Idle());
        EXPECT_EQ(fGame.Board().anzahl < 200, c.taken);
        if (c.taken)
            EXPECT_EQ(fGame.Status(), std::to_string(fGame.Board().anzahl) + " blocks remaining");
        else
            EXPECT_EQ(fGame.Status(), "let's go");
    }
}

TEST_F(GameWindowTest, TheLanguageSwitchesThroughTheMenu)
{
    GameWnd* w = fGame.Window();
    // Open the File menu by its title and choose "Deutsch", as a player does.
    BPoint title = fGame.Locked([](GameWnd* window) {
        // The superitem is the menu's title in the menu bar, and its frame is in the bar's
        // coordinates. The bar is 20 pixels high, so y = 10 is its middle.
        BRect frame = window->fileMenu->Superitem()->Frame();
        return window->menuBar->ConvertToScreen(BPoint((frame.left + frame.right) / 2, 10));
    });
    ASSERT_TRUE(fGame.Display().InjectPress(title));
    ASSERT_TRUE(fGame.Idle());
    // The item's place on the screen can be asked for only now, since a menu is attached to a
    // window only while it is open.
    BPoint item = fGame.Locked([](GameWnd* window) {
        BRect frame = window->deutschItem->Frame();
        return window->fileMenu->ConvertToScreen(
            BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
    });
    ASSERT_TRUE(fGame.Display().InjectPress(item));
    ASSERT_TRUE(fGame.Idle());

    struct Label {
        // A pointer to member lets one table name the items before any window is at hand; it is
        // applied to the locked window below.
        BMenuItem* GameWnd::*item;
        const char* german;
    };
    const Label kLabels[] = {
        {&GameWnd::newGameItem, "Neues Spiel"},
        {&GameWnd::undoItem, "Zug zurücknehmen"},
        {&GameWnd::highscoresItem, "Bestenliste…"},
        {&GameWnd::quitItem, "Beenden"},
        {&GameWnd::rulesItem, "Regeln…"},
        {&GameWnd::aboutItem, "Über…"},
        {&GameWnd::englishItem, "English"},
        {&GameWnd::deutschItem, "Deutsch"},
    };
    fGame.Locked([&](GameWnd* window) {
        EXPECT_EQ(window->flow.lang, 0);
        for (const Label& label : kLabels)
            EXPECT_STREQ((window->*label.item)->Label(), label.german);
        EXPECT_STREQ(window->fileMenu->Superitem()->Label(), "Datei");
        EXPECT_STREQ(window->helpMenu->Superitem()->Label(), "Hilfe");
        EXPECT_FALSE(window->englishItem->IsMarked());
        EXPECT_TRUE(window->deutschItem->IsMarked());
        return 0;
    });
    EXPECT_EQ(fGame.Status(), "auf geht's");
    EXPECT_STREQ(w->Title(), "Ruxel-Ti-Bopp");

    // The status line keeps its kind of text across the switch back.
    BPoint cell = fGame.AnyGroup();
    ASSERT_TRUE(fGame.PressTile(int(cell.x), int(cell.y)));
    ASSERT_TRUE(fGame.Idle());
    const int32_t left = fGame.Board().anzahl;
    EXPECT_EQ(fGame.Status(), "es bleiben " + std::to_string(left) + " Steine");
    // This switch arrives as a posted message instead of a menu choice. The count has to survive
    // it, as only the words change.
    w->PostMessage(kEnglish);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Status(), std::to_string(left) + " blocks remaining");
    EXPECT_STREQ(fGame.Locked([](GameWnd* window) { return window->undoItem->Label(); }), "Undo Move");
    EXPECT_EQ(fGame.Board().anzahl, left);
}

TEST_F(GameWindowTest, TheRulesAlertHoldsTheWindowUntilOK)
{
    const struct {
        // The language is posted ahead of the request for the rules, so the alert opens with the
        // text in that language.
        uint32 language;
        size_t bytes;
        const char* start;
    } kCases[] = {
        {kEnglish, 587, "Ruxel-Ti-Bopp is a board game.\n\n"},
        {kGerman, 533, "Ruxel-Ti-Bopp ist ein Brettspiel.\n\n"},
    };
    for (const auto& c : kCases) {
        fGame.Window()->PostMessage(c.language);
        fGame.Window()->PostMessage(kShowRules);
        ASSERT_TRUE(fGame.Idle());
        uint32 alert = fGame.Display().FindWindow("Info");
        ASSERT_NE(alert, 0u);
        // While the alert is up, the board takes no press.
        BPoint cell = fGame.AnyGroup();
        // AnyGroup takes the window's lock even now, so the game window must not hold it while the
        // alert is up.
        EXPECT_FALSE(fGame.PressTile(int(cell.x), int(cell.y)));
        ASSERT_TRUE(fGame.Idle());

        std::string text;
        // The display knows the alert only by its id, so the BAlert itself is found by type among
        // the application's windows. It is locked for reading because it runs in its own thread.
        for (int32 i = 0; i < be_app->CountWindows(); i++) {
            if (auto* window = dynamic_cast<BAlert*>(be_app->WindowAt(i))) {
                window->Lock();
                text = window->TextView()->Text();
                window->Unlock();
            }
        }
        EXPECT_EQ(text.size(), c.bytes);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
        EXPECT_NE(text.back(), '\n');
        // Enter presses the alert's default button. The alert must be gone before the next
        // language opens its own under the same title.
        fGame.Display().InjectKey("\n", 0, alert);
        ASSERT_TRUE(fGame.Idle());
        EXPECT_EQ(fGame.Display().FindWindow("Info"), 0u);
        EXPECT_EQ(fGame.Board().anzahl, 200);
    }
}

struct PositionCase {
    const char* name;
    float left, top;
    bool fits;
};

// A 1024 x 768 screen and the game window's 220 x 480 frame: the frame
// enlarged by 4 may touch the screen's edges but not cross them.
TEST(GameWindowPosition, SavedPositionsAgainstTheScreen)
{
    // Only the frame's size matters, since left and top are replaced by each case. At left 800 the
    // right edge is 800 + 219 = 1019, and 4 more touches 1023; at 801 it crosses. At top 284 the
    // bottom is 284 + 479 = 763, and 4 more touches 767.
    const BRect frame(100, 80, 319, 559);
    const BRect screen(0, 0, 1023, 767);
    const PositionCase kCases[] = {
        {"default", 100, 100, true},
        {"touches top left", 4, 4, true},
        {"one beyond the left", 3, 4, false},
        {"one beyond the top", 4, 3, false},
        {"touches bottom right", 800, 284, true},
        {"one beyond the right", 801, 284, false},
        {"one beyond the bottom", 800, 285, false},
        {"NaN left", kNaN, 100, false},
        {"NaN top", 100, kNaN, false},
        {"infinite", kInfinity, kInfinity, false},
        {"minus infinity", -kInfinity, 100, false},
        {"huge", 1e30f, 1e30f, false},
        {"largest float", FLT_MAX, 100, false},
        {"most negative", -FLT_MAX, -FLT_MAX, false},
    };
    for (const PositionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // PositionFits is called without a window, so this test needs neither the fixture nor a
        // running application.
        EXPECT_EQ(GameWnd::PositionFits(frame, c.left, c.top, screen), c.fits);
    }
}

}  // namespace
