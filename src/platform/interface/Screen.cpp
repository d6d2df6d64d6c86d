#include "interface/Screen.h"

#include <algorithm>
#include <cmath>

#include "display/Display.h"
#include "interface/Window.h"

namespace {

std::vector<BRect> Monitors()
{
    std::vector<BRect> frames;
    if (Display* display = Display::Current())
        frames = display->ScreenFrames();
    if (frames.empty())
        frames.push_back(BRect(0, 0, 1023, 767));
    return frames;
}

// Pixels in common, edges included.
double SharedArea(const BRect& a, const BRect& b)
{
    const double width = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
    const double height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
    return width > 0 && height > 0 ? width * height : 0;
}

// How far apart two rectangles are; 0 when they meet.
double Gap(const BRect& a, const BRect& b)
{
    const double dx = std::max({0.0, double(b.left) - a.right, double(a.left) - b.right});
    const double dy = std::max({0.0, double(b.top) - a.bottom, double(a.top) - b.bottom});
    return std::hypot(dx, dy);
}

// One axis: the least shift that puts [low, high] inside [from, to]; a span
// longer than the room starts where the room starts.
float Shift(float low, float high, float from, float to)
{
    if (high - low > to - from)
        return from - low;
    if (low < from)
        return from - low;
    if (high > to)
        return to - high;
    return 0;
}

}  // namespace

BScreen::BScreen() : fFrames(Monitors()) {}

BScreen::BScreen(BWindow* window) : fFrames(Monitors())
{
    if (window != nullptr)
        SetToHolder(window->Frame());
}

BScreen::BScreen(BRect frame) : fFrames(Monitors())
{
    SetToHolder(frame);
}

void BScreen::SetToHolder(BRect frame)
{
    if (!frame.IsValid())
        return;
    double bestArea = 0;
    for (size_t i = 0; i < fFrames.size(); i++) {
        const double area = SharedArea(frame, fFrames[i]);
        if (area > bestArea) {
            bestArea = area;
            fIndex = int32(i);
        }
    }
    if (bestArea > 0)
        return;
    double bestGap = Gap(frame, fFrames[0]);
    for (size_t i = 1; i < fFrames.size(); i++) {
        const double gap = Gap(frame, fFrames[i]);
        if (gap < bestGap) {
            bestGap = gap;
            fIndex = int32(i);
        }
    }
}

BRect BScreen::Frame() const
{
    return IsValid() ? fFrames[size_t(fIndex)] : BRect(0, 0, 1023, 767);
}

status_t BScreen::SetToNext()
{
    if (fIndex + 1 >= int32(fFrames.size()))
        return B_ERROR;
    fIndex++;
    return B_OK;
}

BRect BScreen::MoveOnto(BRect frame) const
{
    const BRect screen = Frame();
    if (!frame.IsValid() || !std::isfinite(frame.left) || !std::isfinite(frame.top) || !std::isfinite(frame.right)
        || !std::isfinite(frame.bottom))
        return frame;
    frame.OffsetBy(Shift(frame.left, frame.right, screen.left, screen.right),
                   Shift(frame.top, frame.bottom, screen.top, screen.bottom));
    return frame;
}
