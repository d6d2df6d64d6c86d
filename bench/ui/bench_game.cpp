// The game window in the headless display, in-process:
//   a press on a tile until the changed tiles and the status line are
//   repainted                                   goal <= 100 us (median)
//   a new game: 200 tiles and the status line   goal <= 1 ms
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <filesystem>
#include <memory>
#include <string>

#include "display/headless/HeadlessDisplay.h"
#include "ui/gamewnd.h"
#include "ui/ruxel.h"

namespace {

std::tm HeldClock()
{
    std::tm now{};
    now.tm_hour = 9;
    now.tm_min = 30;
    now.tm_sec = 15;
    return now;
}

// Counts the messages the game window has handled, update pass included, so a
// measurement ends the moment the repaint of a message is through.
class ObservedDisplay : public HeadlessDisplay {
public:
    void NoteDispatched(WindowId id, uint32 what) override
    {
        HeadlessDisplay::NoteDispatched(id, what);
        if (what == 'Klil' || what == 'MZzu')
            handled.fetch_add(1, std::memory_order_release);
    }
    void WaitFor(int64_t count) const
    {
        while (handled.load(std::memory_order_acquire) < count)
            std::this_thread::yield();
    }
    std::atomic<int64_t> handled{0};
};

// The game with a settings folder of its own, dealt from the held clock.
class Game {
public:
    Game()
    {
        char folder[] = "/tmp/bench-game-XXXXXX";
        if (mkdtemp(folder) != nullptr)
            fFolder = folder;
        setenv("XDG_CONFIG_HOME", fFolder.c_str(), 1);
        GameWnd::SetClock(HeldClock);
        auto display = std::make_unique<ObservedDisplay>();
        fDisplay = display.get();
        Display::Install(std::move(display));
        fApp = new TApp;
        fLoop = std::thread([this] { fApp->Run(); });
        fDisplay->WaitForApplicationLoop();
        fDisplay->WaitForIdle();
    }
    ~Game()
    {
        fApp->PostMessage(B_QUIT_REQUESTED);
        fLoop.join();
        delete fApp;
        Display::Install(nullptr);
        GameWnd::SetClock(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
    }

    ObservedDisplay& Screen() { return *fDisplay; }
    GameWnd* Window() const { return fApp->gameWnd; }

    // The screen point of the first tile that can be taken.
    BPoint GroupTile()
    {
        GameWnd* window = Window();
        window->Lock();
        BPoint where(-1, -1);
        for (int x = 0; x < 10 && where.x < 0; x++)
            for (int y = 0; y < 20 && where.x < 0; y++)
                if (window->game.feld[x][y] != 0 && window->game.nachbarn[x][y] != 0)
                    where = window->Frame().LeftTop() + BPoint(22 * x + 11, 20 + 22 * y + 11);
        window->Unlock();
        return where;
    }

private:
    std::string fFolder;
    ObservedDisplay* fDisplay = nullptr;
    TApp* fApp = nullptr;
    std::thread fLoop;
};

void PressOnATile(benchmark::State& state)
{
    Game game;
    const BPoint where = game.GroupTile();
    ObservedDisplay& screen = game.Screen();
    for (auto _ : state) {
        const int64_t before = screen.handled.load(std::memory_order_acquire);
        const auto start = std::chrono::steady_clock::now();
        screen.InjectPress(where);
        screen.WaitFor(before + 1);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Taken back off the clock, so every press meets the same board.
        game.Window()->PostMessage('MZzu');
        screen.WaitFor(before + 2);
    }
}

void NewGame(benchmark::State& state)
{
    Game game;
    game.Screen().WaitForIdle();
    GameWnd* window = game.Window();
    window->Lock();
    for (auto _ : state) {
        window->menu_newGame();
        window->UpdateIfNeeded();
    }
    window->Unlock();
}

}  // namespace

BENCHMARK(PressOnATile)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(NewGame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
