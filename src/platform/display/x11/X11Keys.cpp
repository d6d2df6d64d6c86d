#include "display/x11/X11Keys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// The X keysym of an SDL keycode, or NoSymbol.
KeySym KeySymOf(int32_t keycode)
{
    // Below 0x100 SDL's keycodes are the characters, as Latin-1 keysyms are.
    if (keycode >= 0x20 && keycode < 0x7f)
        return KeySym(keycode);
    if (keycode >= 0xa0 && keycode <= 0xff)
        return KeySym(keycode);
    switch (keycode) {
        case SDLK_RETURN:
            return XK_Return;
        case SDLK_KP_ENTER:
            return XK_KP_Enter;
        case SDLK_ESCAPE:
            return XK_Escape;
        case SDLK_TAB:
            return XK_Tab;
        case SDLK_BACKSPACE:
            return XK_BackSpace;
        case SDLK_DELETE:
            return XK_Delete;
        case SDLK_LEFT:
            return XK_Left;
        case SDLK_RIGHT:
            return XK_Right;
        case SDLK_UP:
            return XK_Up;
        case SDLK_DOWN:
            return XK_Down;
        case SDLK_HOME:
            return XK_Home;
        case SDLK_END:
            return XK_End;
        default:
            return NoSymbol;
    }
}

}  // namespace

bool X11KeyIsDown(SDL_Window* window, int32_t keycode, uint32_t* delayMs, uint32_t* intervalMs)
{
    KeySym symbol = KeySymOf(keycode);
    if (window == nullptr || symbol == NoSymbol)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
        return false;
    ::Display* display = info.info.x11.display;
    KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0)
        return false;
    char keys[32];
    XQueryKeymap(display, keys);
    if ((keys[code / 8] & (1 << (code % 8))) == 0)
        return false;
    // The X server's defaults, should it not say.
    unsigned int delay = 660, interval = 40;
    XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval);
    *delayMs = delay;
    *intervalMs = interval;
    return true;
}
