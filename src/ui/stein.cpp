#include "ui/stein.h"

#include <cmath>

#include "app/Message.h"
#include "interface/Window.h"
#include "model/game.h"
#include "ui/messages.h"

namespace {

constexpr rgb_color kColors[6] = {
    {192, 192, 192, 255},  // empty
    {255, 0, 0, 255},
    {100, 200, 0, 255},
    {50, 0, 200, 255},
    {255, 180, 0, 255},
    {192, 0, 220, 255},
};
constexpr rgb_color kLight = {220, 220, 220, 255};
constexpr rgb_color kDark = {10, 10, 10, 255};

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
double Luminance(rgb_color color)
{
    auto linear = [](uint8 channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

// Black or white, whichever stands out more on the cell: inverting would
// leave the green block's frame a dull violet of little contrast.
rgb_color FocusFrameColor(rgb_color cell)
{
    const double light = Luminance(cell);
    const double againstBlack = (light + 0.05) / 0.05;
    const double againstWhite = 1.05 / (light + 0.05);
    return againstBlack >= againstWhite ? rgb_color{0, 0, 0, 255} : rgb_color{255, 255, 255, 255};
}

}  // namespace

Stein::Stein(BRect frame, int column, int row)
    : BView(frame, "", 2, B_WILL_DRAW), x(column), y(row)
{
    SetViewColor(kColors[0]);
}

Stein::~Stein() = default;

void Stein::SetFarbe(int code, int mask)
{
    if (mask == nachbarn && code == farbe)
        return;
    nachbarn = mask;
    farbe = code;
    if (code >= 0 && code <= 5)
        SetViewColor(kColors[code]);
    Invalidate();
}

void Stein::Draw(BRect)
{
    // Later edges draw over earlier ones where they meet.
    const struct {
        int32_t bit;
        BPoint from, to;
        drawing_mode mode;
        rgb_color color;
    } kEdges[] = {
        {Game::kAbove, BPoint(0, 0), BPoint(21, 0), B_OP_BLEND, kLight},
        {Game::kBelow, BPoint(0, 21), BPoint(21, 21), B_OP_COPY, kDark},
        {Game::kLeft, BPoint(0, 0), BPoint(0, 21), B_OP_BLEND, kLight},
        {Game::kRight, BPoint(21, 0), BPoint(21, 21), B_OP_COPY, kDark},
    };
    for (const auto& edge : kEdges) {
        if ((nachbarn & edge.bit) != 0)
            continue;
        SetDrawingMode(edge.mode);
        SetHighColor(edge.color);
        StrokeLine(edge.from, edge.to, B_SOLID_HIGH);
    }
    if (focusFrame)
        DrawFocusFrame();
}

void Stein::MouseDown(BPoint)
{
    BMessage click(kTileClicked);
    click.AddPoint("Posi", BPoint(static_cast<float>(x), static_cast<float>(y)));
    Window()->PostMessage(&click);
}

void Stein::SetFocusFrame(bool shown)
{
    if (shown == focusFrame)
        return;
    focusFrame = shown;
    Invalidate();
}

void Stein::DrawFocusFrame()
{
    // Two pixels inside the visible 22 x 22 square, clear of the edges.
    SetDrawingMode(B_OP_COPY);
    SetHighColor(FocusFrameColor(ViewColor()));
    StrokeRect(BRect(2, 2, 19, 19), B_SOLID_HIGH);
}
