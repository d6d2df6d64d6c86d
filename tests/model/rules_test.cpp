#include <gtest/gtest.h>

#include "board_picture.h"
#include "model/game.h"

// Entfernen on the marked (lower-case) cell, before the fall.
TEST(Entfernen, RemovesTheConnectedGroupOnly)
{
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        int removed;
    };
    const Case kCases[] = {
        {"vertical pair at the bottom",
         "3\n"
         "2\n"
         "1\n"
         "a\n",
         "3\n"
         "2\n"
         ".\n"
         ".\n",
         2},
        {"winding group round corners, enclosing others",
         "11111\n"
         "12321\n"
         "14.11\n"
         "1a1.3\n",
         ".....\n"
         ".232.\n"
         ".4...\n"
         "....3\n",
         13},
        {"same colour touching only at a corner stays",
         "1.1\n"
         ".a.\n"
         ".1.\n"
         "1.1\n",
         "1.1\n"
         "...\n"
         "...\n"
         "1.1\n",
         2},
        {"group spanning the whole bottom row",
         "4545454545\n"
         "11111a1111\n",
         "4545454545\n"
         "..........\n",
         10},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Game game;
        Cell click = Draw(game, c.before);
        const int32_t before = game.anzahl;
        game.Entfernen(click.x, click.y);
        EXPECT_EQ(before - game.anzahl, c.removed);
        EXPECT_EQ(Picture(game), Normal(c.after));
    }
}

TEST(Entfernen, AWholeBoardOfOneColourRecursesTwoHundredDeep)
{
    Game game;
    for (auto& column : game.feld)
        for (int32_t& c : column)
            c = 3;
    game.anzahl = 200;
    game.Entfernen(9, 0);
    EXPECT_EQ(game.anzahl, 0);
    EXPECT_EQ(Picture(game), "");
}

// Verdichten on boards with gaps, as a removal leaves them.
TEST(Verdichten, BlocksFallAndEmptyColumnsClose)
{
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    const Case kCases[] = {
        {"column keeps its order: a.b..c falls to ...abc",
         "1\n"
         ".\n"
         "2\n"
         ".\n"
         ".\n"
         "3\n",
         "1\n"
         "2\n"
         "3\n"},
        {"each column of a wide group falls on its own",
         "123\n"
         "451\n"
         "...\n"
         "2.4\n"
         "...\n",
         "1.3\n"
         "421\n"
         "254\n"},
        {"empty column 0: the rest moves one left, column 9 ends empty",
         ".123451234\n"
         ".234512345\n",
         "123451234\n"
         "234512345\n"},
        {"two adjacent empty columns 3 and 4", "123..12345\n", "12312345\n"},
        {"two empty columns apart keep the others in order",
         "1.2.3.4\n"
         "5.1.2.3\n",
         "1234\n"
         "5123\n"},
        {"emptied rightmost column moves nothing", "1234.\n", "1234\n"},
        {"several columns and gaps at once",
         ".1..2.3..4\n"
         ".....1....\n"
         "..........\n"
         ".5.....1..\n",
         "1\n"
         "521314\n"},
        {"an empty board stays empty", "\n", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Game game;
        Draw(game, c.before);
        const int32_t count = game.anzahl;
        game.Verdichten();
        EXPECT_EQ(game.anzahl, count);
        EXPECT_EQ(Picture(game), Normal(c.after));
    }
}

TEST(Verdichten, FullBoardIsUnchanged)
{
    Game game;
    game.Mischen(std::tm{});
    std::string dealt = Picture(game);
    game.Verdichten();
    EXPECT_EQ(Picture(game), dealt);
}

// Masks as hex digits: 1 above, 2 below, 4 left, 8 right; empty cells f.
TEST(Nachbarn, MasksAndIsolatedCount)
{
    struct Case {
        const char* name;
        const char* board;
        const char* masks;
        int32_t isolated;
    };
    const Case kCases[] = {
        {"pair side by side: 8 and 4", "11\n", "84ffffffff\n", 0},
        {"pair one above the other", "2\n2\n", "2fffffffff\n1fffffffff\n", 0},
        {"surrounded block is 15 like an empty cell",
         ".1.\n"
         "111\n"
         ".1.\n",
         "f2ffffffff\n"
         "8f4fffffff\n"
         "f1ffffffff\n",
         0},
        {"only a diagonal neighbour: isolated",
         "12\n"
         "21\n",
         "00ffffffff\n"
         "00ffffffff\n",
         4},
        {"right edge compares inward only",
         ".........3\n"
         "........33\n",
         "fffffffff2\n"
         "ffffffff85\n",
         0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Game game;
        Draw(game, c.board);
        EXPECT_EQ(game.getNachbarn(), c.isolated);
        EXPECT_EQ(MaskPicture(game, static_cast<int>(PictureLines(c.masks).size())), c.masks);
    }
}

TEST(Nachbarn, TopLeftCornerAndAFullIsolatedBoard)
{
    Game game;
    // Neighbours differ by 1 across and by 2 down, so no two touching cells match.
    for (int x = 0; x < Felder::kColumns; x++)
        for (int y = 0; y < Felder::kRows; y++)
            game.feld[x][y] = (x + 2 * y) % 5 + 1;
    game.anzahl = 200;
    EXPECT_EQ(game.getNachbarn(), game.anzahl) << "all isolated: the game is over";

    game.feld[1][0] = game.feld[0][0];  // right neighbour of the corner matches, the one below not
    EXPECT_EQ(game.getNachbarn(), 198);
    EXPECT_EQ(game.nachbarn[0][0], 8);
    EXPECT_EQ(game.nachbarn[1][0], 4);
}

TEST(Nachbarn, EmptyBoardEndsTheGame)
{
    Game game;
    Draw(game, "b2\n");
    game.Entfernen(0, 19);
    game.Verdichten();
    EXPECT_EQ(game.anzahl, 0);
    EXPECT_EQ(game.getNachbarn(), 0);
    for (const auto& column : game.nachbarn)
        for (int32_t m : column)
            ASSERT_EQ(m, 15);
}

namespace {

// The fall and the closing done the slow way, one row per gap and one column
// per empty column, to hold the fast pass against.
void SlowVerdichten(Felder& board)
{
    for (int x = Felder::kColumns - 1; x >= 0; x--) {
        int32_t* column = board.feld[x];
        int top = -1;
        for (int y = 0; y < Felder::kRows; y++) {
            if (column[y] != 0 && top < 0) {
                top = y;
            } else if (column[y] == 0 && top >= 0) {
                for (int r = y; r > top; r--)
                    column[r] = column[r - 1];
                column[top] = 0;
                top++;
            }
        }
        if (column[Felder::kRows - 1] != 0)
            continue;
        int last = -1;
        for (int k = x + 1; k < Felder::kColumns; k++) {
            if (board.feld[k][Felder::kRows - 1] != 0) {
                for (int y = 0; y < Felder::kRows; y++)
                    board.feld[k - 1][y] = board.feld[k][y];
                last = k;
            }
        }
        if (last >= 0)
            for (int y = 0; y < Felder::kRows; y++)
                board.feld[last][y] = 0;
    }
}

int32_t SlowMask(const Felder& board, int x, int y)
{
    const int32_t c = board.feld[x][y];
    if (c == 0)
        return 15;
    return (y > 0 && board.feld[x][y - 1] == c ? 1 : 0) | (y < 19 && board.feld[x][y + 1] == c ? 2 : 0)
        | (x > 0 && board.feld[x - 1][y] == c ? 4 : 0) | (x < 9 && board.feld[x + 1][y] == c ? 8 : 0);
}

}  // namespace

// Whole games from many deals: after every move the board and the masks
// must match the step-by-step rules.
TEST(Rules, FastPassesMatchTheStepByStepRulesOverWholeGames)
{
    uint32_t pick = 7;
    for (int seed = 0; seed < 3876; seed += 37) {
        SCOPED_TRACE(seed);
        std::tm t{};
        t.tm_sec = seed % 60;
        t.tm_min = seed / 60;
        Game game;
        game.Mischen(t);
        Felder slow;
        slow.Kopie(&game);
        while (true) {
            int32_t isolated = 0;
            for (int x = 0; x < 10; x++)
                for (int y = 0; y < 20; y++)
                    isolated += slow.feld[x][y] != 0 && SlowMask(slow, x, y) == 0;
            ASSERT_EQ(game.getNachbarn(), isolated);
            for (int x = 0; x < 10; x++)
                for (int y = 0; y < 20; y++)
                    ASSERT_EQ(game.nachbarn[x][y], SlowMask(slow, x, y)) << x << "," << y;
            if (isolated == game.anzahl)
                break;
            pick = pick * 1664525u + 1013904223u;
            int i = static_cast<int>((pick >> 8) % 200u);
            while (game.feld[i / 20][i % 20] == 0 || game.nachbarn[i / 20][i % 20] == 0)
                i = (i + 1) % 200;
            game.Entfernen(i / 20, i % 20);
            Felder removed;
            removed.Kopie(&game);
            game.Verdichten();
            SlowVerdichten(removed);
            ASSERT_EQ(Picture(game), Picture(removed)) << "before the fall:\n" << Picture(slow);
            slow.Kopie(&game);
        }
    }
}
