// The game window in the headless display, in-process:
//   a press on a tile until the changed tiles and the status line are
//   repainted                                   goal <= 100 us (median)
//   a new game: 200 tiles and the status line   goal <= 1 ms
//   an arrow key until the focus frame has moved on the screen
//                                               goal <= 50 us (median)
//   every tile drawn again, with symbols on     goal <= 0.5 ms
//   Space on a group until the changed tiles and the status line are
//   repainted                                   goal: a press's figure, +- 10 %
//   (a press is a mouse down and its release, both queued before the click;
//   the down alone is the road Space takes, message for message)
// The press and the new game also at scale 2 (the argument), as on a screen of
// 192 dpi.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "display/headless/HeadlessDisplay.h"
#include "interface/InterfaceDefs.h"
#include "interface/View.h"
#include "ui/gamewnd.h"
#include "ui/messages.h"
#include "ui/ruxel.h"

namespace {

// Counts the messages the game window has handled, update pass included, so a
// measurement ends the moment the repaint of a message is through.
class ObservedDisplay : public HeadlessDisplay {
public:
    void NoteDispatched(WindowId id, uint32 what) override
    {
        HeadlessDisplay::NoteDispatched(id, what);
        if (what == kTileClicked || what == kUndoMove || what == B_KEY_DOWN)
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
    explicit Game(int32 scale = 1)
    {
        char folder[] = "/tmp/bench-game-XXXXXX";
        if (mkdtemp(folder) != nullptr)
            fFolder = folder;
        setenv("XDG_CONFIG_HOME", fFolder.c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        GameWnd::SetClock(GameWnd::HeldClock);
        auto display = std::make_unique<ObservedDisplay>();
        fDisplay = display.get();
        fDisplay->SetScale(scale);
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
        const BPoint cell = GroupCell();
        return Window()->Frame().LeftTop() + BPoint(22 * cell.x + 11, 20 + 22 * cell.y + 11);
    }

    // The first cell that can be taken.
    BPoint GroupCell()
    {
        GameWnd* window = Window();
        window->Lock();
        BPoint cell(-1, -1);
        for (int x = 0; x < 10 && cell.x < 0; x++)
            for (int y = 0; y < 20 && cell.x < 0; y++)
                if (window->flow.game.feld[x][y] != 0 && window->flow.game.nachbarn[x][y] != 0)
                    cell = BPoint(x, y);
        window->Unlock();
        return cell;
    }

    // Keys to the game window, each waited for until it is handled and painted.
    void Keys(const char* bytes, int count)
    {
        for (int i = 0; i < count; i++) {
            const int64_t before = fDisplay->handled.load(std::memory_order_acquire);
            fDisplay->InjectKey(bytes);
            fDisplay->WaitFor(before + 1);
        }
    }

    // Shows the focus frame and brings it to the cell, by arrow keys.
    void FocusOn(BPoint cell)
    {
        GameWnd* window = Window();
        window->Lock();
        const BoardFocus focus = window->focus;
        window->Unlock();
        if (!focus.shown)
            Keys(kUp, 1);
        Keys(kRight, int(cell.x) - focus.x);
        Keys(kLeft, focus.x - int(cell.x));
        Keys(kDown, int(cell.y) - focus.y);
        Keys(kUp, focus.y - int(cell.y));
    }

    static constexpr char kLeft[] = "\x1c";
    static constexpr char kRight[] = "\x1d";
    static constexpr char kUp[] = "\x1e";
    static constexpr char kDown[] = "\x1f";

private:
    std::string fFolder;
    ObservedDisplay* fDisplay = nullptr;
    TApp* fApp = nullptr;
    std::thread fLoop;
};

void PressOnATile(benchmark::State& state)
{
    Game game(int32(state.range(0)));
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
        game.Window()->PostMessage(kUndoMove);
        screen.WaitFor(before + 2);
    }
}

// The press without its release, which a press queues before the click:
// the road that Space takes, message for message.
void MouseDownOnATile(benchmark::State& state)
{
    Game game;
    const BPoint where = game.GroupTile();
    ObservedDisplay& screen = game.Screen();
    for (auto _ : state) {
        const int64_t before = screen.handled.load(std::memory_order_acquire);
        const auto start = std::chrono::steady_clock::now();
        screen.InjectMouseDown(where);
        screen.WaitFor(before + 1);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        screen.InjectMouseUp(where);
        game.Window()->PostMessage(kUndoMove);
        screen.WaitFor(before + 2);
    }
}

void ArrowKey(benchmark::State& state)
{
    Game game;
    game.FocusOn(BPoint(4, 10));
    ObservedDisplay& screen = game.Screen();
    bool right = true;
    for (auto _ : state) {
        const int64_t before = screen.handled.load(std::memory_order_acquire);
        const auto start = std::chrono::steady_clock::now();
        screen.InjectKey(right ? Game::kRight : Game::kLeft);
        screen.WaitFor(before + 1);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        right = !right;
    }
}

void SpaceOnAGroup(benchmark::State& state)
{
    Game game;
    const BPoint cell = game.GroupCell();
    game.FocusOn(cell);
    ObservedDisplay& screen = game.Screen();
    for (auto _ : state) {
        const int64_t before = screen.handled.load(std::memory_order_acquire);
        const auto start = std::chrono::steady_clock::now();
        screen.InjectKey(" ");
        // The key, then the click its tile posts.
        screen.WaitFor(before + 2);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Off the clock: the move taken back and the focus, which followed
        // the blocks down, brought back to the same cell.
        game.Window()->PostMessage(kUndoMove);
        screen.WaitFor(before + 3);
        game.FocusOn(cell);
    }
}

void NewGame(benchmark::State& state)
{
    Game game(int32(state.range(0)));
    game.Screen().WaitForIdle();
    GameWnd* window = game.Window();
    window->Lock();
    for (auto _ : state) {
        window->menu_newGame();
        window->UpdateIfNeeded();
    }
    window->Unlock();
}

// Every tile drawn again, with their symbols (argument 1) or without.
void RepaintAllTiles(benchmark::State& state)
{
    Game game;
    game.Screen().WaitForIdle();
    GameWnd* window = game.Window();
    if (state.range(0) != 0) {
        window->PostMessage('MSym');
        game.Screen().WaitForIdle();
    }
    window->Lock();
    for (auto _ : state) {
        window->boardView->Invalidate();
        window->UpdateIfNeeded();
    }
    window->Unlock();
}

}  // namespace

BENCHMARK(RepaintAllTiles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PressOnATile)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(MouseDownOnATile)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ArrowKey)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SpaceOnAGroup)->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(NewGame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
