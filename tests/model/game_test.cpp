#include <gtest/gtest.h>

#include <cstdlib>
#include <type_traits>

#include "board_picture.h"
#include "model/game.h"
#include "model/random_sequence.h"

static_assert(!std::is_copy_constructible_v<Game> && !std::is_copy_assignable_v<Game>,
              "a copied Game would free its undo chain twice");

namespace {

std::tm At(int hour, int minute, int second)
{
    std::tm t{};
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

int CountBlocks(const Felder& board)
{
    int n = 0;
    for (const auto& column : board.feld)
        for (int32_t c : column)
            n += c != 0;
    return n;
}

}  // namespace

TEST(Game, StartsEmptyWithCount200AndNoHistory)
{
    Game game;
    EXPECT_EQ(game.anzahl, 200);
    EXPECT_EQ(game.next, nullptr);
    EXPECT_EQ(CountBlocks(game), 0);
}

TEST(Deal, SeedFromLocalTime)
{
    struct Case {
        int hour, minute, second;
        unsigned int seed;
    };
    const Case kCases[] = {
        {0, 0, 0, 0},
        {0, 1, 0, 60},
        {5, 0, 0, 60},  // hours weigh 12, so 5:00:00 meets 0:01:00
        {23, 59, 59, 3875},
        {12, 34, 56, 2240},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
        EXPECT_EQ(Game::Seed(At(c.hour, c.minute, c.second)), c.seed);
    }
}

TEST(Deal, SeedsOnceAndDrawsTwoHundredInIndexOrder)
{
    for (unsigned int seed : {60u, 3875u}) {
        SCOPED_TRACE(seed);
        srand(seed);
        long reference[201];
        for (long& r : reference)
            r = random();

        Game game;
        // 0:01:00 and 23:59:59 give the seeds 60 and 3 875.
        game.Mischen(seed == 60 ? At(0, 1, 0) : At(23, 59, 59));
        // The draw after the deal is the 201st of the sequence: exactly 200 were taken.
        EXPECT_EQ(random(), reference[200]);
        for (int x = 0; x < Felder::kColumns; x++)
            for (int y = 0; y < Felder::kRows; y++)
                ASSERT_EQ(game.feld[x][y], reference[x * 20 + y] % 5 + 1) << "cell " << x << "," << y;
        EXPECT_EQ(game.anzahl, 200);
    }
}

#if defined(__GLIBC__)
// The web page deals from RandomSequence: over every seed a time of day
// gives, and a draw beyond the deal's 200, it must be the desktop's srand and
// random().
TEST(Deal, OwnSequenceIsTheDesktopsForEverySeed)
{
    for (unsigned int seed = 0; seed <= Game::Seed(At(23, 59, 59)) + 1; seed++) {
        RandomSequence numbers(seed);
        srand(seed);
        for (int draw = 0; draw < 201; draw++)
            ASSERT_EQ(numbers.Next(), random()) << "seed " << seed << ", draw " << draw;
    }
}
#endif

TEST(Deal, SameSeedSameBoardAndHistoryFreed)
{
    Game early;
    Game late;
    // Three snapshots on the stack; the deal must free them (LeakSanitizer checks).
    for (int i = 0; i < 3; i++) {
        Felder* snapshot = new Felder;
        snapshot->Kopie(&late);
        late.next = snapshot;
    }
    early.Mischen(At(0, 1, 0));
    late.Mischen(At(5, 0, 0));
    EXPECT_EQ(late.next, nullptr);
    EXPECT_EQ(Picture(early), Picture(late));
    for (const auto& column : late.feld)
        for (int32_t c : column)
            EXPECT_TRUE(c >= 1 && c <= 5) << c;
}

TEST(Deal, FromTheClockFillsEveryCell)
{
    Game game;
    game.Mischen();
    EXPECT_EQ(CountBlocks(game), 200);
    EXPECT_EQ(game.anzahl, 200);
    EXPECT_EQ(game.next, nullptr);
}

TEST(Snapshots, KopieCopiesCellsCountAndLink)
{
    Game game;
    Draw(game,
         "12\n"
         "345\n");
    Felder* older = new Felder;
    older->Kopie(&game);
    game.next = older;

    Felder snapshot;
    snapshot.Kopie(&game);
    EXPECT_EQ(snapshot.next, older) << "the copy keeps the source's link";
    EXPECT_EQ(snapshot.anzahl, 5);
    EXPECT_EQ(Picture(snapshot), Normal("12\n345\n"));

    // Restoring into the Game brings back board, count and head in one copy.
    Draw(game, "1\n");
    game.next = nullptr;
    game.Kopie(&snapshot);
    EXPECT_EQ(game.next, older);
    EXPECT_EQ(game.anzahl, 5);
    EXPECT_EQ(Picture(game), Normal("12\n345\n"));
}

TEST(Snapshots, ClearHistoryFreesTheWholeChain)
{
    Game game;
    game.clearHistory();
    EXPECT_EQ(game.next, nullptr) << "an empty stack stays empty";
    for (int i = 0; i < 100; i++) {
        Felder* snapshot = new Felder;
        snapshot->Kopie(&game);
        game.next = snapshot;
    }
    game.clearHistory();
    EXPECT_EQ(game.next, nullptr);
    // A chain left on the stack is freed by the destructor.
    game.next = new Felder;
}
