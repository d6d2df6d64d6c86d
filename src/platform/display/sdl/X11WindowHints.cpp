#include "display/sdl/X11WindowHints.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

void OfferNoCloseBox(SDL_Window* window, const FrameRequest& request)
{
    if (window == nullptr)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    ::Display* display = info.info.x11.display;
    // Xlib's format for 32-bit properties is an array of C longs.
    std::array<unsigned long, 5> hints = MotifHintsFor(request);
    long fields[5];
    for (size_t index = 0; index < hints.size(); index++)
        fields[index] = long(hints[index]);
    Atom property = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, info.info.x11.window, property, property, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(fields), 5);
}

void OfferIcons(SDL_Window* window, const std::vector<unsigned long>& cardinals)
{
    if (window == nullptr || cardinals.empty())
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    ::Display* display = info.info.x11.display;
    XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(cardinals.data()), int(cardinals.size()));
}
