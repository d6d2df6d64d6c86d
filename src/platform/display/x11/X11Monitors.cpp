#include "display/x11/X11Monitors.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace {

// The root window's 32-bit property as cardinals; empty when it is not set.
std::vector<long> Cardinals(::Display* display, Window root, const char* name)
{
    Atom atom = XInternAtom(display, name, True);
    std::vector<long> values;
    if (atom == None)
        return values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, atom, 0, 4096, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            != Success
        || data == nullptr)
        return values;
    // Xlib hands 32-bit items over as longs.
    if (type == XA_CARDINAL && format == 32) {
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    XFree(data);
    return values;
}

X11Monitors::Rect Intersection(const X11Monitors::Rect& a, const X11Monitors::Rect& b)
{
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width);
    const int bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

}  // namespace

bool X11Monitors::Watch(SDL_Window* window)
{
    if (window == nullptr)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
        return false;
    ::Display* display = info.info.x11.display;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor)
        || (major == 1 && minor < 5) || major < 1)
        return false;
    const Window root = DefaultRootWindow(display);
    // The mask replaces what this connection asked for before on the root
    // window, SDL's own wish for output changes among it, so that one stays.
    XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    XFlush(display);
    fDisplay = display;
    fRoot = root;
    fEventBase = eventBase;
    return true;
}

bool X11Monitors::Changed(const void* xevent) const
{
    if (!Active())
        return false;
    XEvent* event = const_cast<XEvent*>(static_cast<const XEvent*>(xevent));
    if (event->type == fEventBase + RRScreenChangeNotify) {
        // Xlib's idea of the screen's size follows only through this call.
        XRRUpdateConfiguration(event);
        return true;
    }
    return event->type == fEventBase + RRNotify;
}

bool X11Monitors::Read(std::vector<Rect>* frames, std::vector<Rect>* workAreas) const
{
    if (!Active())
        return false;
    ::Display* display = static_cast<::Display*>(fDisplay);
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, fRoot, True, &count);
    if (monitors == nullptr)
        return false;
    std::vector<Rect> found;
    for (int index = 0; index < count; index++) {
        const XRRMonitorInfo& monitor = monitors[index];
        if (monitor.width <= 0 || monitor.height <= 0)
            continue;
        const Rect rect{monitor.x, monitor.y, monitor.width, monitor.height};
        if (monitor.primary)
            found.insert(found.begin(), rect);
        else
            found.push_back(rect);
    }
    XRRFreeMonitors(monitors);
    if (found.empty())
        return false;

    // _NET_WORKAREA has four cardinals for each desktop: x, y, width, height.
    std::vector<long> area = Cardinals(display, fRoot, "_NET_WORKAREA");
    std::vector<long> current = Cardinals(display, fRoot, "_NET_CURRENT_DESKTOP");
    size_t desktop = current.empty() ? 0 : size_t(current[0]);
    if ((desktop + 1) * 4 > area.size())
        desktop = 0;
    std::vector<Rect> areas;
    for (const Rect& monitor : found) {
        Rect usable = monitor;
        if (area.size() >= 4) {
            const Rect desk{int(area[desktop * 4]),
                            int(area[desktop * 4 + 1]),
                            int(area[desktop * 4 + 2]),
                            int(area[desktop * 4 + 3])};
            if (Rect both = Intersection(monitor, desk); both.width > 0)
                usable = both;
        }
        areas.push_back(usable);
    }
    *frames = std::move(found);
    *workAreas = std::move(areas);
    return true;
}
