#include "display/x11/X11WindowHints.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "display/x11/StartupMessage.h"

namespace {

struct X11Window {
    ::Display* display = nullptr;
    Window window = 0;
};

bool X11Of(SDL_Window* window, X11Window& out)
{
    if (window == nullptr)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    out.display = info.info.x11.display;
    out.window = info.info.x11.window;
    return out.display != nullptr && out.window != 0;
}

// The atoms of a 32-bit ATOM property; empty when it is missing.
std::vector<Atom> AtomList(const X11Window& x11, Atom property)
{
    std::vector<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            x11.display, x11.window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr) {
        if (type == XA_ATOM && format == 32) {
            // Xlib hands 32-bit items as C longs.
            const Atom* items = reinterpret_cast<const Atom*>(data);
            atoms.assign(items, items + count);
        }
        XFree(data);
    }
    return atoms;
}

bool Holds(const std::vector<Atom>& atoms, Atom atom)
{
    return std::ranges::find(atoms, atom) != atoms.end();
}

}  // namespace

void DescribeToWindowManager(SDL_Window* window, const FrameRequest& request)
{
    X11Window x11;
    if (!X11Of(window, x11))
        return;
    // Xlib's format for 32-bit properties is an array of C longs.
    std::array<unsigned long, 5> hints = MotifHintsFor(request);
    long fields[5];
    for (size_t index = 0; index < hints.size(); index++)
        fields[index] = long(hints[index]);
    Atom motif = XInternAtom(x11.display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(
        x11.display, x11.window, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(fields), 5);
    if (request.role != FrameRole::kModalDialog)
        return;
    // Window managers that read no Motif functions (kwin for minimising, i3
    // altogether) take a modal dialog for what it is: kept above its window, no
    // minimise button of its own.
    Atom type = XInternAtom(x11.display, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(x11.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(x11.display,
                    x11.window,
                    type,
                    XA_ATOM,
                    32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog),
                    1);
    Atom state = XInternAtom(x11.display, "_NET_WM_STATE", False);
    Atom modal = XInternAtom(x11.display, "_NET_WM_STATE_MODAL", False);
    std::vector<Atom> states = AtomList(x11, state);
    if (!Holds(states, modal)) {
        states.push_back(modal);
        XChangeProperty(x11.display,
                        x11.window,
                        state,
                        XA_ATOM,
                        32,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()),
                        int(states.size()));
    }
}

bool ClientAreaOrigin(SDL_Window* window, int* x, int* y)
{
    X11Window x11;
    if (!X11Of(window, x11))
        return false;
    Window child = 0;
    int rootX = 0, rootY = 0;
    if (!XTranslateCoordinates(x11.display, x11.window, DefaultRootWindow(x11.display), 0, 0, &rootX, &rootY, &child))
        return false;
    *x = rootX;
    *y = rootY;
    return true;
}

bool WindowManagerRuns(SDL_Window* window)
{
    X11Window x11;
    XWindowAttributes root;
    return X11Of(window, x11) && XGetWindowAttributes(x11.display, DefaultRootWindow(x11.display), &root)
        && (root.all_event_masks & SubstructureRedirectMask) != 0;
}

bool LeaveFullscreen(SDL_Window* window)
{
    X11Window x11;
    if (!X11Of(window, x11))
        return false;
    Atom state = XInternAtom(x11.display, "_NET_WM_STATE", False);
    const Atom unwanted[] = {
        XInternAtom(x11.display, "_NET_WM_STATE_FULLSCREEN", False),
        XInternAtom(x11.display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
        XInternAtom(x11.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False),
    };
    std::vector<Atom> states = AtomList(x11, state);
    std::vector<Atom> held;
    for (Atom atom : unwanted) {
        if (Holds(states, atom))
            held.push_back(atom);
    }
    if (held.empty())
        return false;
    // The window manager owns the state of a mapped window: asked, not written.
    // Two at most per message; the third goes in a second one.
    for (size_t first = 0; first < held.size(); first += 2) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = x11.window;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 0;  // _NET_WM_STATE_REMOVE
        event.xclient.data.l[1] = long(held[first]);
        event.xclient.data.l[2] = first + 1 < held.size() ? long(held[first + 1]) : 0;
        event.xclient.data.l[3] = 1;  // from an application
        XSendEvent(x11.display,
                   DefaultRootWindow(x11.display),
                   False,
                   SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    }
    XFlush(x11.display);
    return true;
}

void PassFocus(SDL_Window* window)
{
    X11Window x11;
    XWindowAttributes attributes;
    if (!X11Of(window, x11) || !XGetWindowAttributes(x11.display, x11.window, &attributes)
        || attributes.map_state != IsViewable)
        return;
    XSetInputFocus(x11.display, x11.window, RevertToParent, CurrentTime);
    XFlush(x11.display);
}

bool IsMinimized(SDL_Window* window)
{
    X11Window x11;
    if (!X11Of(window, x11))
        return false;
    Atom hidden = XInternAtom(x11.display, "_NET_WM_STATE_HIDDEN", False);
    if (Holds(AtomList(x11, XInternAtom(x11.display, "_NET_WM_STATE", False)), hidden))
        return true;
    // ICCCM's WM_STATE: the first field is the state, 3 for iconic.
    Atom wmState = XInternAtom(x11.display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(
            x11.display, x11.window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data)
            == Success
        && data != nullptr) {
        iconic = format == 32 && count >= 1 && reinterpret_cast<const long*>(data)[0] == IconicState;
        XFree(data);
    }
    return iconic;
}

void OfferIcons(SDL_Window* window, const std::vector<unsigned long>& cardinals)
{
    X11Window x11;
    if (cardinals.empty() || !X11Of(window, x11))
        return;
    XChangeProperty(x11.display,
                    x11.window,
                    XInternAtom(x11.display, "_NET_WM_ICON", False),
                    XA_CARDINAL,
                    32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(cardinals.data()),
                    int(cardinals.size()));
}

void MarkStartup(SDL_Window* window, const std::string& id)
{
    X11Window x11;
    if (!X11Of(window, x11))
        return;
    XChangeProperty(x11.display,
                    x11.window,
                    XInternAtom(x11.display, "_NET_STARTUP_ID", False),
                    XInternAtom(x11.display, "UTF8_STRING", False),
                    8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(id.data()),
                    int(id.size()));
}

void EndStartup(SDL_Window* window, const std::string& id)
{
    X11Window x11;
    if (!X11Of(window, x11))
        return;
    // Sent to the root window's listeners, from our window, which ties the
    // pieces of one message together.
    const Atom begin = XInternAtom(x11.display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(x11.display, "_NET_STARTUP_INFO", False);
    const Window root = DefaultRootWindow(x11.display);
    bool first = true;
    for (const auto& chunk : StartupMessageChunks(StartupRemoveMessage(id))) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = x11.window;
        event.xclient.message_type = first ? begin : more;
        event.xclient.format = 8;
        std::copy(chunk.begin(), chunk.end(), event.xclient.data.b);
        XSendEvent(x11.display, root, False, PropertyChangeMask, &event);
        first = false;
    }
    XFlush(x11.display);
}
