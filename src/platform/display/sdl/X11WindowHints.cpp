#include "display/sdl/X11WindowHints.h"

#include <algorithm>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "display/sdl/StartupMessage.h"

namespace {

bool X11Window(SDL_Window* window, ::Display*& display, ::Window& x11Window)
{
    if (window == nullptr)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    x11Window = info.info.x11.window;
    return true;
}

}  // namespace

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
    ::Display* display = nullptr;
    ::Window x11Window = 0;
    if (cardinals.empty() || !X11Window(window, display, x11Window))
        return;
    XChangeProperty(display, x11Window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(cardinals.data()), int(cardinals.size()));
}

void MarkStartup(SDL_Window* window, const std::string& id)
{
    ::Display* display = nullptr;
    ::Window x11Window = 0;
    if (!X11Window(window, display, x11Window))
        return;
    XChangeProperty(display, x11Window, XInternAtom(display, "_NET_STARTUP_ID", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(id.data()), int(id.size()));
}

void EndStartup(SDL_Window* window, const std::string& id)
{
    ::Display* display = nullptr;
    ::Window x11Window = 0;
    if (!X11Window(window, display, x11Window))
        return;
    // Sent to the root window of every screen's listeners, from our window,
    // which ties the pieces of one message together.
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    const ::Window root = DefaultRootWindow(display);
    bool first = true;
    for (const auto& chunk : StartupMessageChunks(StartupRemoveMessage(id))) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = x11Window;
        event.xclient.message_type = first ? begin : more;
        event.xclient.format = 8;
        std::copy(chunk.begin(), chunk.end(), event.xclient.data.b);
        XSendEvent(display, root, False, PropertyChangeMask, &event);
        first = false;
    }
    XFlush(display);
}
