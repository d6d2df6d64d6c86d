#include "interface/Screen.h"

#include "display/Display.h"

BScreen::BScreen() = default;

BScreen::BScreen(BWindow*) {}

BRect BScreen::Frame() const
{
    if (Display* display = Display::Current())
        return display->ScreenFrame();
    return BRect(0, 0, 1023, 767);
}
