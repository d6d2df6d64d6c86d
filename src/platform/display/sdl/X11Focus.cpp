#include "display/sdl/X11Focus.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

bool X11Of(SDL_Window* window, ::Display** display, Window* xwindow)
{
    if (window == nullptr)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
        return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}

// The window named by the property, or None.
Window WindowProperty(::Display* display, Window of, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, of, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
        named = Window(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    return named;
}

int SwallowError(::Display*, XErrorEvent*)
{
    return 0;
}

}  // namespace

bool X11WindowManagerRuns(SDL_Window* window)
{
    ::Display* display = nullptr;
    Window xwindow = None;
    if (!X11Of(window, &display, &xwindow))
        return false;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Window named = WindowProperty(display, DefaultRootWindow(display), check);
    if (named == None)
        return false;
    // A window manager that died leaves the root's property behind; its check
    // window went with it, and asking that window is an error to swallow here,
    // not one for the handler that ends the program.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(SwallowError);
    bool runs = WindowProperty(display, named, check) == named;
    XSync(display, False);
    XSetErrorHandler(previous);
    return runs;
}

void X11TakeInputFocus(SDL_Window* window)
{
    ::Display* display = nullptr;
    Window xwindow = None;
    if (!X11Of(window, &display, &xwindow))
        return;
    XSetInputFocus(display, xwindow, RevertToParent, CurrentTime);
    XFlush(display);
}
