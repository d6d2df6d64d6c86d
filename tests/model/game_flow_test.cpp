#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "board_picture.h"
#include "model/game_flow.h"

namespace {

// Stands in for the game window: the view that records every call the flow
// makes, and the flow itself, so a case reads the game and the calls alike.
class RecordingWindow : public GameView, public GameFlow {
public:
    struct Tile {
        int32_t farbe = -1;
        int32_t nachbarn = -1;
    };

    Tile tiles[Felder::kColumns][Felder::kRows];
    int handed = 0;
    int invalidated = 0;
    std::vector<std::string> texts;
    std::vector<bool> undoCalls;
    std::vector<std::pair<int32_t, int32_t>> fame;
    std::tm now{};

    RecordingWindow() : GameFlow(static_cast<GameView&>(*this))
    {
        now.tm_hour = 9;
        now.tm_min = 30;
        now.tm_sec = 15;
    }

    void Forget()
    {
        handed = invalidated = 0;
        texts.clear();
        undoCalls.clear();
        fame.clear();
    }
    std::string Status() const { return texts.empty() ? "(none)" : texts.back(); }
    int Depth() const
    {
        int depth = 0;
        for (const Felder* s = game.next; s != nullptr; s = s->next)
            depth++;
        return depth;
    }
    // Every tile shows what the board holds.
    bool TilesShowBoard() const
    {
        for (int x = 0; x < Felder::kColumns; x++)
            for (int y = 0; y < Felder::kRows; y++)
                if (tiles[x][y].farbe != game.feld[x][y] || tiles[x][y].nachbarn != game.nachbarn[x][y])
                    return false;
        return true;
    }
    // A position for a test: a deal first, then the picture, masks refreshed.
    void Start(const char* picture)
    {
        menu_newGame();
        Draw(game, picture);
        game.getNachbarn();
        Forget();
    }

protected:
    void SetTile(int x, int y, int32_t farbe, int32_t nachbarn) override
    {
        ASSERT_TRUE(OnBoard(x, y)) << x << "," << y;
        tiles[x][y] = {farbe, nachbarn};
        handed++;
    }
    void InvalidateTile(int x, int y) override
    {
        ASSERT_TRUE(OnBoard(x, y)) << x << "," << y;
        invalidated++;
    }
    void SetStatusText(const char* utf8) override { texts.push_back(utf8); }
    void SetUndoEnabled(bool enabled) override { undoCalls.push_back(enabled); }
    void OpenHallOfFame(int32_t blocksLeft, int32_t clickCount) override { fame.push_back({blocksLeft, clickCount}); }
    std::tm LocalTime() const override { return now; }

private:
    static bool OnBoard(int x, int y) { return x >= 0 && x < 10 && y >= 0 && y < 20; }
};

// The size of the group a click on (x, y) would take.
int GroupSize(const Game& game, int x, int y)
{
    Game scratch;
    scratch.Kopie(&game);
    scratch.next = nullptr;
    scratch.Entfernen(x, y);
    return game.anzahl - scratch.anzahl;
}

}  // namespace

TEST(Flow, NewGameDealsShowsAllTilesAndDiscardsMoves)
{
    RecordingWindow window;
    window.menu_newGame();

    Game reference;
    reference.Mischen(window.now);
    EXPECT_EQ(Picture(window.game), Picture(reference)) << "dealt from the window's local time";
    EXPECT_EQ(window.handed, 200);
    EXPECT_EQ(window.invalidated, 200) << "a deal redraws every tile";
    EXPECT_TRUE(window.TilesShowBoard());
    EXPECT_EQ(window.Status(), "let's go");
    EXPECT_EQ(window.undoCalls, std::vector<bool>{false});
    EXPECT_EQ(window.clicks, 0);

    // Moves on the stack, then a new game: the snapshots go (LeakSanitizer checks).
    window.Start("11\n22\n33\n");
    window.geklickt(0, 17);
    window.geklickt(0, 18);
    ASSERT_EQ(window.Depth(), 2);
    window.lang = 0;
    window.now.tm_sec = 16;
    window.Forget();
    window.menu_newGame();
    EXPECT_EQ(window.game.next, nullptr);
    EXPECT_EQ(window.clicks, 0);
    EXPECT_EQ(window.game.anzahl, 200);
    EXPECT_EQ(window.Status(), "auf geht's");
    EXPECT_EQ(window.undoCalls, std::vector<bool>{false});
    EXPECT_TRUE(window.fame.empty());
}

TEST(Flow, AcceptedClickOnAGroupOfFiveFromTheDeal)
{
    RecordingWindow window;
    int gx = -1, gy = -1;
    // Find a deal with a group of five.
    for (int second = 0; second < 60 && gx < 0; second++) {
        window.now.tm_sec = second;
        window.menu_newGame();
        for (int x = 0; x < 10 && gx < 0; x++)
            for (int y = 0; y < 20 && gx < 0; y++)
                if (GroupSize(window.game, x, y) == 5)
                    gx = x, gy = y;
    }
    ASSERT_GE(gx, 0);
    const std::string dealt = Picture(window.game);
    window.Forget();

    window.geklickt(gx, gy);
    EXPECT_EQ(window.Status(), "195 blocks remaining");
    EXPECT_EQ(window.game.anzahl, 195);
    EXPECT_EQ(window.clicks, 1);
    EXPECT_EQ(window.undoCalls, std::vector<bool>{true});
    ASSERT_NE(window.game.next, nullptr);
    EXPECT_EQ(Picture(*window.game.next), dealt) << "the snapshot holds the position before the move";
    EXPECT_EQ(window.game.next->next, nullptr);
    EXPECT_EQ(window.handed, 200);
    EXPECT_EQ(window.invalidated, 0) << "after a move the tiles decide themselves";
    EXPECT_TRUE(window.TilesShowBoard());
    EXPECT_TRUE(window.fame.empty());
}

TEST(Flow, RefusedClicksChangeOnlyTheStatusLine)
{
    // After the move on the 3s: column 2's 5 falls and column 3 closes.
    //   4...
    //   1...
    //   2254
    RecordingWindow window;
    window.Start("4....\n"
                 "1.5..\n"
                 "22c34\n");
    window.geklickt(2, 19);
    ASSERT_EQ(Picture(window.game), Normal("4\n1\n2254\n"));
    const std::string board = Picture(window.game);
    const Felder* head = window.game.next;

    struct Case {
        const char* name;
        int x, y;
    };
    const Case kCases[] = {
        {"empty cell beside a block", 1, 18},
        {"empty corner", 9, 0},
        {"isolated block", 0, 18},
        {"isolated block that fell", 2, 19},
        {"left of the board", -1, 19},
        {"right of the board", 10, 19},
        {"below the board", 0, 20},
        {"above the board", 0, -1},
        {"far away", INT_MIN, INT_MAX},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        window.Forget();
        window.geklickt(c.x, c.y);
        EXPECT_EQ(window.texts, std::vector<std::string>{"invalid selection"});
        EXPECT_EQ(window.statusMode, 3);
        EXPECT_EQ(Picture(window.game), board);
        EXPECT_EQ(window.game.next, head);
        EXPECT_EQ(window.clicks, 1);
        EXPECT_TRUE(window.undoCalls.empty());
        EXPECT_EQ(window.handed + window.invalidated, 0);
        EXPECT_TRUE(window.fame.empty());
    }
}

TEST(Flow, UndoStepsBackToTheDeal)
{
    RecordingWindow window;
    window.menu_newGame();
    std::vector<std::string> positions{Picture(window.game)};
    std::vector<int32_t> counts{window.game.anzahl};
    for (int move = 0; move < 4; move++) {
        int x = 0, y = 0;
        while (window.game.nachbarn[x][y] == 0 || window.game.feld[x][y] == 0)
            if (++y == 20)
                y = 0, x++;
        window.geklickt(x, y);
        positions.push_back(Picture(window.game));
        counts.push_back(window.game.anzahl);
        ASSERT_EQ(window.clicks, move + 1);
        ASSERT_EQ(window.Depth(), move + 1);
    }
    for (int move = 3; move >= 0; move--) {
        SCOPED_TRACE(move);
        window.Forget();
        window.menu_undo();
        EXPECT_EQ(Picture(window.game), positions[move]);
        EXPECT_EQ(window.clicks, move);
        EXPECT_EQ(window.Depth(), move);
        EXPECT_EQ(window.undoCalls, std::vector<bool>{move > 0});
        EXPECT_EQ(window.Status(), std::to_string(counts[move]) + " blocks remaining");
        EXPECT_EQ(window.invalidated, 0);
        EXPECT_TRUE(window.TilesShowBoard());
    }
    EXPECT_EQ(window.Status(), "200 blocks remaining") << "not the greeting";

    // The disabled item normally prevents this: nothing is restored.
    window.Forget();
    window.menu_undo();
    EXPECT_EQ(Picture(window.game), positions[0]);
    EXPECT_EQ(window.clicks, 0);
    EXPECT_EQ(window.game.next, nullptr);
    EXPECT_TRUE(window.undoCalls.empty());
    EXPECT_EQ(window.Status(), "200 blocks remaining");
    EXPECT_TRUE(window.fame.empty());
}

TEST(Flow, LanguageSwitchShowsTheSameModeAgain)
{
    struct Case {
        const char* name;
        const char* english;
        const char* german;
    };
    const Case kCases[] = {
        {"greeting", "let's go", "auf geht's"},
        {"refusal", "invalid selection", "ungültige Auswahl"},
        {"count", "2 blocks remaining", "es bleiben 2 Steine"},
    };
    for (int startLang : {1, 0}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << ", starting in " << startLang);
            RecordingWindow window;
            window.lang = startLang;
            window.Start("11\n22\n");
            window.ShowStatuszeile(GameFlow::kStatusGreeting);
            if (std::string(c.name) == "refusal")
                window.geklickt(5, 0);
            if (std::string(c.name) == "count")
                window.geklickt(0, 18);
            EXPECT_EQ(window.Status(), startLang ? c.english : c.german);
            window.lang = 1 - startLang;
            window.ShowStatuszeile(0);
            EXPECT_EQ(window.Status(), startLang ? c.german : c.english);
            window.lang = 7;  // any value but 0 is English
            window.ShowStatuszeile(0);
            EXPECT_EQ(window.Status(), c.english);
        }
    }
}

TEST(Flow, StatusBeforeTheFirstDealShowsNothing)
{
    RecordingWindow window;
    EXPECT_EQ(window.statusMode, 1);
    window.ShowStatuszeile(0);
    window.ShowStatuszeile(9);
    EXPECT_TRUE(window.texts.empty());
    // A click before any deal finds an empty board and is refused.
    window.geklickt(0, 19);
    EXPECT_EQ(window.Status(), "invalid selection");
    EXPECT_EQ(window.game.next, nullptr);
}

namespace {

struct Step {
    int x, y;  // x < 0: undo
};
constexpr Step kUndo{-1, 0};

}  // namespace

TEST(Flow, EndOfGameHandsOverBlocksLeftAndClicks)
{
    struct Case {
        const char* name;
        const char* board;
        std::vector<Step> steps;
        std::vector<std::pair<int32_t, int32_t>> fame;
        const char* english;
        const char* german;
    };
    const std::vector<Case> kCases = {
        {"cleared board", "11\n22\n", {{0, 18}, {0, 19}}, {{0, 2}}, "0 blocks remaining", "es bleiben 0 Steine"},
        {"one block left, no singular", "112\n", {{0, 19}}, {{1, 1}}, "1 blocks remaining", "es bleiben 1 Steine"},
        {"isolated blocks left",
         "1.3\n2213\n4554\n",
         {{1, 19}, {2, 18}},
         {{6, 2}},
         "6 blocks remaining",
         "es bleiben 6 Steine"},
        {"undo after the end opens nothing, the replay ends again",
         "112\n",
         {{0, 19}, kUndo, {1, 19}},
         {{1, 1}, {1, 1}},
         "1 blocks remaining",
         "es bleiben 1 Steine"},
        {"moves taken back do not count",
         "1122\n3344\n",
         {{0, 18}, {2, 18}, kUndo, {0, 19}, {0, 18}, {0, 19}},
         {{0, 4}},
         "0 blocks remaining",
         "es bleiben 0 Steine"},
    };
    for (int lang : {1, 0}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << ", lang " << lang);
            RecordingWindow window;
            window.lang = lang;
            window.Start(c.board);
            for (const Step& step : c.steps) {
                const size_t opened = window.fame.size();
                if (step.x < 0) {
                    window.menu_undo();
                    EXPECT_EQ(window.fame.size(), opened) << "a take-back never ends the game";
                } else {
                    window.geklickt(step.x, step.y);
                }
                ASSERT_EQ(window.clicks, window.Depth());
            }
            EXPECT_EQ(window.fame, c.fame);
            EXPECT_EQ(window.Status(), lang ? c.english : c.german);
            // The window itself stays as it was at the end.
            EXPECT_NE(window.game.next, nullptr);
            EXPECT_EQ(window.undoCalls.back(), true);
            EXPECT_TRUE(window.TilesShowBoard());
            // Every click is now refused.
            window.geklickt(0, 19);
            EXPECT_EQ(window.fame, c.fame);
        }
    }
}
