#include <benchmark/benchmark.h>

#include "interface/Font.h"
#include "render/Painter.h"

namespace {

constexpr rgb_color kLight{220, 220, 220, 255};
constexpr rgb_color kDark{10, 10, 10, 255};

// One status-line's worth of text with every glyph already in the cache.
void BM_DrawString20Cached(benchmark::State& state)
{
    Surface surface(220, 20);
    surface.Fill(rgb_color{216, 216, 216, 255});
    Painter painter(surface);
    painter.SetHighColor(rgb_color{0, 0, 0, 255});
    const char* line = "Blöcke übrig: 117 … ";  // 20 characters, two of them 2 and 3 bytes
    painter.DrawString(line, BPoint(4, 15), *be_plain_font);
    for (auto _ : state) {
        float advance = painter.DrawString(line, BPoint(4, 15), *be_plain_font);
        benchmark::DoNotOptimize(advance);
    }
}
BENCHMARK(BM_DrawString20Cached);

// A name in the hall of fame, every glyph already in the cache: Latin, and
// the scripts that are reordered (Hebrew) and joined (Arabic).
void DrawName(benchmark::State& state, const char* name)
{
    Surface surface(220, 20);
    surface.Fill(rgb_color{216, 216, 216, 255});
    Painter painter(surface);
    painter.SetHighColor(rgb_color{0, 0, 0, 255});
    painter.DrawString(name, BPoint(4, 15), *be_plain_font);
    for (auto _ : state) {
        float advance = painter.DrawString(name, BPoint(4, 15), *be_plain_font);
        benchmark::DoNotOptimize(advance);
    }
}
BENCHMARK_CAPTURE(DrawName, Latin, "Zoë Hoffmann");
BENCHMARK_CAPTURE(DrawName, Hebrew, "שרה לוי");
BENCHMARK_CAPTURE(DrawName, Arabic, "سلمى الحسيني");

// What the layouts pay to measure the same names.
void MeasureName(benchmark::State& state, const char* name)
{
    be_plain_font->StringWidth(name);
    for (auto _ : state) {
        float width = be_plain_font->StringWidth(name);
        benchmark::DoNotOptimize(width);
    }
}
BENCHMARK_CAPTURE(MeasureName, Latin, "Zoë Hoffmann");
BENCHMARK_CAPTURE(MeasureName, Hebrew, "שרה לוי");
BENCHMARK_CAPTURE(MeasureName, Arabic, "سلمى الحسيني");

// A full board repaint's painter cost: 200 tiles of 23 x 23 pixels, each filled
// and given its four edges the way the tile draws them.
void BM_PaintBoard200Tiles(benchmark::State& state)
{
    Surface surface(220, 480);
    Painter painter(surface);
    const rgb_color colours[]
        = {{255, 0, 0, 255}, {100, 200, 0, 255}, {50, 0, 200, 255}, {255, 180, 0, 255}, {192, 0, 220, 255}};
    for (auto _ : state) {
        for (int32 x = 0; x < 10; x++) {
            for (int32 y = 0; y < 20; y++) {
                PainterState saved(painter);
                painter.Translate(BPoint(22 * x, 20 + 22 * y));
                painter.ClipTo(BRect(0, 0, 22, 22));
                painter.SetDrawingMode(B_OP_COPY);
                painter.SetHighColor(colours[(x + y) % 5]);
                painter.FillRect(BRect(0, 0, 22, 22));
                painter.SetDrawingMode(B_OP_BLEND);
                painter.SetHighColor(kLight);
                painter.StrokeLine(BPoint(0, 0), BPoint(21, 0));
                painter.SetDrawingMode(B_OP_COPY);
                painter.SetHighColor(kDark);
                painter.StrokeLine(BPoint(0, 21), BPoint(21, 21));
                painter.SetDrawingMode(B_OP_BLEND);
                painter.SetHighColor(kLight);
                painter.StrokeLine(BPoint(0, 0), BPoint(0, 21));
                painter.SetDrawingMode(B_OP_COPY);
                painter.SetHighColor(kDark);
                painter.StrokeLine(BPoint(21, 0), BPoint(21, 21));
            }
        }
        benchmark::DoNotOptimize(surface.Bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintBoard200Tiles)->Unit(benchmark::kMicrosecond);

}  // namespace
