#include "screen_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>

ScreenProbe::~ScreenProbe()
{
    if (fImage != nullptr)
        XDestroyImage(fImage);
    if (fDisplay != nullptr)
        XCloseDisplay(fDisplay);
}

bool ScreenProbe::Open()
{
    fDisplay = XOpenDisplay(nullptr);
    if (fDisplay == nullptr) {
        std::fprintf(stderr, "display-bench: cannot open the X display\n");
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(fDisplay, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "display-bench: the X server has no XTest\n");
        return false;
    }
    int screen = DefaultScreen(fDisplay);
    fRoot = RootWindow(fDisplay, screen);
    fWidth = DisplayWidth(fDisplay, screen);
    fHeight = DisplayHeight(fDisplay, screen);
    return true;
}

ScreenProbe::Area ScreenProbe::Clip(Area area) const
{
    int right = std::min(fWidth, area.x + area.width);
    int bottom = std::min(fHeight, area.y + area.height);
    area.x = std::max(0, area.x);
    area.y = std::max(0, area.y);
    area.width = std::max(0, right - area.x);
    area.height = std::max(0, bottom - area.y);
    return area;
}

bool ScreenProbe::Read(const Area& area, std::vector<uint32_t>& pixels)
{
    if (area.width <= 0 || area.height <= 0)
        return false;
    // XGetSubImage fills an image of ours, so the poll allocates nothing.
    if (fImage == nullptr || fImage->width < area.width || fImage->height < area.height) {
        if (fImage != nullptr)
            XDestroyImage(fImage);
        fImage = XGetImage(
            fDisplay, fRoot, area.x, area.y, unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
        if (fImage == nullptr)
            return false;
    } else if (XGetSubImage(fDisplay,
                            fRoot,
                            area.x,
                            area.y,
                            unsigned(area.width),
                            unsigned(area.height),
                            AllPlanes,
                            ZPixmap,
                            fImage,
                            0,
                            0)
               == nullptr) {
        return false;
    }
    pixels.resize(size_t(area.width) * size_t(area.height));
    for (int y = 0; y < area.height; y++) {
        for (int x = 0; x < area.width; x++)
            pixels[size_t(y) * size_t(area.width) + size_t(x)] = uint32_t(XGetPixel(fImage, x, y));
    }
    return true;
}

uint32_t ScreenProbe::Pixel(int x, int y)
{
    std::vector<uint32_t> one;
    if (!Read(Clip(Area{x, y, 1, 1}), one) || one.empty())
        return 0xffffffffu;
    return one[0];
}

void ScreenProbe::MoveTo(int x, int y)
{
    XTestFakeMotionEvent(fDisplay, -1, x, y, CurrentTime);
    XSync(fDisplay, False);
}

void ScreenProbe::Button(bool down)
{
    XTestFakeButtonEvent(fDisplay, 1, down ? True : False, CurrentTime);
    XFlush(fDisplay);
}
