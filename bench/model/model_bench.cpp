#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "model/game.h"
#include "model/game_flow.h"

namespace {

std::tm AtSeconds(int seconds)
{
    std::tm t{};
    t.tm_hour = seconds / 3600;
    t.tm_min = seconds / 60 % 60;
    t.tm_sec = seconds % 60;
    return t;
}

// A fixed policy: a small linear congruential generator names a cell, and
// the move goes to the first cell from there on (in index order, wrapping)
// that can be taken. Every run plays the same games.
struct Policy {
    uint32_t state = 12345;
    int Next(const Game& game)
    {
        state = state * 1664525u + 1013904223u;
        const int start = static_cast<int>((state >> 8) % 200u);
        for (int i = start;; i = i + 1 == 200 ? 0 : i + 1) {
            const int x = i / Felder::kRows;
            const int y = i % Felder::kRows;
            if (game.feld[x][y] != 0 && game.nachbarn[x][y] != 0)
                return i;
        }
    }
};

int Movable(const Game& game, int (&cells)[200])
{
    int count = 0;
    for (int x = 0; x < Felder::kColumns; x++)
        for (int y = 0; y < Felder::kRows; y++)
            if (game.feld[x][y] != 0 && game.nachbarn[x][y] != 0)
                cells[count++] = x * Felder::kRows + y;
    return count;
}

// The board is restored from the deal before each move; BM_RestoreBoard
// measures that copy alone.
void BM_RestoreBoard(benchmark::State& state)
{
    Game dealt;
    dealt.Mischen(AtSeconds(34215));
    Game game;
    for (auto _ : state) {
        game.Kopie(&dealt);
        benchmark::DoNotOptimize(game.feld);
    }
}
BENCHMARK(BM_RestoreBoard);

// One accepted move on a dealt board: removal, fall and close, new masks.
// The moves cycle through every cell that can be taken in the deal.
void BM_AcceptedMove(benchmark::State& state)
{
    Game dealt;
    dealt.Mischen(AtSeconds(34215));
    dealt.getNachbarn();
    int cells[200];
    const int count = Movable(dealt, cells);
    Game game;
    int i = 0;
    for (auto _ : state) {
        game.Kopie(&dealt);
        const int cell = cells[i];
        i = i + 1 == count ? 0 : i + 1;
        game.Entfernen(cell / Felder::kRows, cell % Felder::kRows);
        game.Verdichten();
        benchmark::DoNotOptimize(game.getNachbarn());
    }
}
BENCHMARK(BM_AcceptedMove);

// A whole game from the deal to its end, in the model alone. Successive
// iterations deal from successive seeds.
void BM_WholeGame(benchmark::State& state)
{
    Game game;
    Policy policy;
    int seconds = 0;
    int64_t moves = 0;
    for (auto _ : state) {
        game.Mischen(AtSeconds(seconds));
        seconds = (seconds + 61) % 86400;
        while (game.getNachbarn() != game.anzahl) {
            const int cell = policy.Next(game);
            game.Entfernen(cell / Felder::kRows, cell % Felder::kRows);
            game.Verdichten();
            moves++;
        }
        benchmark::DoNotOptimize(game.anzahl);
    }
    state.counters["moves/game"] = benchmark::Counter(static_cast<double>(moves) / state.iterations());
}
BENCHMARK(BM_WholeGame);

// A window that does nothing, to measure the flow's own cost.
class SilentWindow : public GameView, public GameFlow {
public:
    SilentWindow() : GameFlow(static_cast<GameView&>(*this)) {}
    int seconds = 0;
    int32_t ended = 0;

protected:
    void SetTile(int, int, int32_t farbe, int32_t nachbarn) override
    {
        benchmark::DoNotOptimize(farbe);
        benchmark::DoNotOptimize(nachbarn);
    }
    void InvalidateTile(int, int) override {}
    void SetStatusText(const char* text) override { benchmark::DoNotOptimize(text); }
    void SetUndoEnabled(bool) override {}
    void OpenHallOfFame(int32_t blocksLeft, int32_t) override { ended = blocksLeft + 1; }
    std::tm LocalTime() const override { return AtSeconds(seconds); }
};

// The same games through the flow: snapshots, status text and 200 tiles
// handed over after every move.
void BM_WholeGameThroughFlow(benchmark::State& state)
{
    SilentWindow window;
    Policy policy;
    for (auto _ : state) {
        window.menu_newGame();
        window.seconds = (window.seconds + 61) % 86400;
        window.ended = 0;
        while (window.ended == 0) {
            const int cell = policy.Next(window.game);
            window.geklickt(cell / Felder::kRows, cell % Felder::kRows);
        }
    }
}
BENCHMARK(BM_WholeGameThroughFlow);

// Push one undo snapshot and pop it again, as a move and its take-back do.
void BM_PushPopSnapshot(benchmark::State& state)
{
    Game game;
    game.Mischen(AtSeconds(34215));
    for (auto _ : state) {
        Felder* snapshot = new Felder;
        snapshot->Kopie(&game);
        game.next = snapshot;
        benchmark::DoNotOptimize(game.next);
        Felder* head = game.next;
        game.Kopie(head);
        delete head;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PushPopSnapshot);

}  // namespace
