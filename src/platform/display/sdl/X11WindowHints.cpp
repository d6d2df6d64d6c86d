#include "display/sdl/X11WindowHints.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// The Motif window manager hints, which window managers still honour for the
// functions they offer. Each field is a C long: Xlib's format for 32-bit
// properties.
struct MotifHints {
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};

constexpr unsigned long kHintFunctions = 1ul << 0;  // only the functions field counts
constexpr unsigned long kFunctionResize = 1ul << 1;
constexpr unsigned long kFunctionMove = 1ul << 2;
constexpr unsigned long kFunctionMinimize = 1ul << 3;
constexpr unsigned long kFunctionMaximize = 1ul << 4;
// Close (1 << 5) is the one never offered here.

}  // namespace

void OfferNoCloseBox(SDL_Window* window, bool resizable, bool zoomable, bool minimizable)
{
    if (window == nullptr)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    ::Display* display = info.info.x11.display;
    MotifHints hints{};
    hints.flags = kHintFunctions;
    hints.functions = kFunctionMove;
    if (resizable)
        hints.functions |= kFunctionResize;
    if (resizable && zoomable)
        hints.functions |= kFunctionMaximize;
    if (minimizable)
        hints.functions |= kFunctionMinimize;
    Atom property = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, info.info.x11.window, property, property, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hints), sizeof(hints) / sizeof(long));
}
