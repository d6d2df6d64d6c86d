// Repaint and input latency of a board-like window in the headless display:
// 200 views of 23 x 23 pixels, four lines each, in a 220 x 480 window.
//   full repaint                     goal <= 0.5 ms (median)
//   repaint after 10 views changed   goal <= 50 us
//   injected press until MouseDown   goal <= 50 us
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "headless_session.h"
#include "interface/InterfaceDefs.h"
#include "interface/View.h"
#include "interface/Window.h"

namespace {

class Tile : public BView {
public:
    // The board view covers the whole window; the tiles start below a 20-row band
    // where the menu bar would be.
    Tile(int x, int y, std::atomic<int64_t>* presses)
        : BView(BRect(22 * x, 20 + 22 * y, 22 * x + 22, 20 + 22 * y + 22), "", 2, B_WILL_DRAW),
          fPresses(presses)
    {
        SetViewColor(rgb_color{uint8(40 * (x % 5)), 120, uint8(20 * (y % 10)), 255});
    }
    void Draw(BRect) override
    {
        SetDrawingMode(B_OP_BLEND);
        SetHighColor(255, 255, 255);
        StrokeLine(BPoint(0, 0), BPoint(21, 0), B_SOLID_HIGH);
        SetDrawingMode(B_OP_COPY);
        SetHighColor(0, 0, 0);
        StrokeLine(BPoint(0, 21), BPoint(21, 21), B_SOLID_HIGH);
        SetDrawingMode(B_OP_BLEND);
        SetHighColor(255, 255, 255);
        StrokeLine(BPoint(0, 0), BPoint(0, 21), B_SOLID_HIGH);
        SetDrawingMode(B_OP_COPY);
        SetHighColor(0, 0, 0);
        StrokeLine(BPoint(21, 0), BPoint(21, 21), B_SOLID_HIGH);
    }
    void MouseDown(BPoint) override
    {
        Invalidate();
        fPresses->fetch_add(1, std::memory_order_release);
    }

private:
    std::atomic<int64_t>* fPresses;
};

struct BoardWindow {
    BWindow* window;
    BView* board;
    Tile* tiles[10][20];
    std::atomic<int64_t> presses{0};

    BoardWindow()
    {
        window = new BWindow(BRect(100, 80, 319, 559), "bench", B_TITLED_WINDOW, B_NOT_RESIZABLE);
        board = new BView(BRect(0, 0, 219, 479), "board", B_FOLLOW_ALL_SIDES, 0);
        board->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        window->AddChild(board);
        for (int x = 0; x < 10; ++x) {
            for (int y = 0; y < 20; ++y) {
                tiles[x][y] = new Tile(x, y, &presses);
                board->AddChild(tiles[x][y]);
            }
        }
        window->Show();
    }
    ~BoardWindow()
    {
        window->Lock();
        window->Quit();
    }
};

void FullRepaint(benchmark::State& state)
{
    HeadlessSession session;
    BoardWindow board;
    session.Idle();
    board.window->Lock();
    for (auto _ : state) {
        board.board->Invalidate();
        board.window->UpdateIfNeeded();
    }
    board.window->Unlock();
}

void TenViewsChanged(benchmark::State& state)
{
    HeadlessSession session;
    BoardWindow board;
    session.Idle();
    board.window->Lock();
    for (auto _ : state) {
        // Spread over the board, as the tiles of one removed group and its fall are.
        for (int i = 0; i < 10; ++i)
            board.tiles[(i * 3) % 10][(i * 7) % 20]->Invalidate();
        board.window->UpdateIfNeeded();
    }
    board.window->Unlock();
}

void PressToMouseDown(benchmark::State& state)
{
    HeadlessSession session;
    BoardWindow board;
    session.Idle();
    HeadlessDisplay& display = session.Display();
    // Tile (4, 10): window (88, 240), plus the window's frame.
    BPoint where(100 + 88 + 11, 80 + 20 + 220 + 11);
    for (auto _ : state) {
        int64_t before = board.presses.load(std::memory_order_acquire);
        display.InjectPress(where);
        while (board.presses.load(std::memory_order_acquire) == before)
            std::this_thread::yield();
    }
    session.Idle();
}

}  // namespace

BENCHMARK(FullRepaint)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(TenViewsChanged)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(PressToMouseDown)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
