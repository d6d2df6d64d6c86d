#pragma once

// The display benchmark's eyes and hands on the X server of $DISPLAY: it reads
// pixels of the root window, as the screen shows them, and presses the pointer
// through XTest, as a player's mouse would. Nothing of the program measured is
// asked: what it shows is what the server holds.
#include <cstdint>
#include <vector>

struct _XDisplay;
struct _XImage;

class ScreenProbe {
public:
    ScreenProbe() = default;
    ~ScreenProbe();
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    // False, with a line on standard error, without a server or its XTest.
    bool Open();

    // A rectangle of the screen, clipped to it.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Area Clip(Area area) const;

    // The pixels of a clipped area as the screen shows them now (one round trip);
    // false when the server refused.
    bool Read(const Area& area, std::vector<uint32_t>& pixels);
    // One pixel; 0xffffffff when unreadable, which no 24-bit screen shows.
    uint32_t Pixel(int x, int y);

    // The pointer moved there, and the server has seen it.
    void MoveTo(int x, int y);
    // The first button, sent off at once without waiting for a reply.
    void Button(bool down);

private:
    _XDisplay* fDisplay = nullptr;
    _XImage* fImage = nullptr;  // reused while the areas fit
    unsigned long fRoot = 0;
    int fWidth = 0, fHeight = 0;
};
