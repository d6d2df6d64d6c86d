#include "display/x11/X11FrameSync.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

namespace {

// Whether the window manager lists the atom in _NET_SUPPORTED.
bool Supported(::Display* display, Atom wanted)
{
    Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display,
                           DefaultRootWindow(display),
                           supported,
                           0,
                           4096,
                           False,
                           XA_ATOM,
                           &type,
                           &format,
                           &count,
                           &after,
                           &data)
            != Success
        || data == nullptr)
        return false;
    bool found = false;
    if (type == XA_ATOM && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long index = 0; index < count && !found; index++)
            found = atoms[index] == wanted;
    }
    XFree(data);
    return found;
}

}  // namespace

bool X11FrameSync::Attach(SDL_Window* window)
{
    if (window == nullptr || Active())
        return Active();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
        return false;
    ::Display* display = info.info.x11.display;
    Atom drawn = XInternAtom(display, "_NET_WM_FRAME_DRAWN", False);
    if (!Supported(display, drawn))
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XSyncQueryExtension(display, &eventBase, &errorBase) || !XSyncInitialize(display, &major, &minor))
        return false;
    XSyncValue zero;
    XSyncIntToValue(&zero, 0);
    // The first counter is the plain one of the protocol, which only a resize
    // asks for; a window of fixed size is never asked.
    XSyncCounter basic = XSyncCreateCounter(display, zero);
    XSyncCounter counter = XSyncCreateCounter(display, zero);
    if (basic == None || counter == None)
        return false;
    long counters[2] = {long(basic), long(counter)};
    XChangeProperty(display,
                    info.info.x11.window,
                    XInternAtom(display, "_NET_WM_SYNC_REQUEST_COUNTER", False),
                    XA_CARDINAL,
                    32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(counters),
                    2);
    fDisplay = display;
    fWindow = info.info.x11.window;
    fBasic = basic;
    fCounter = counter;
    fDrawnAtom = drawn;
    fValue = 0;
    return true;
}

void X11FrameSync::Detach()
{
    if (!Active())
        return;
    ::Display* display = static_cast<::Display*>(fDisplay);
    XSyncDestroyCounter(display, fCounter);
    XSyncDestroyCounter(display, fBasic);
    fCounter = fBasic = 0;
    fDisplay = nullptr;
}

void X11FrameSync::Set(uint64_t value)
{
    XSyncValue sync;
    XSyncIntsToValue(&sync, unsigned(value & 0xffffffffu), int(value >> 32));
    XSyncSetCounter(static_cast<::Display*>(fDisplay), fCounter, sync);
}

void X11FrameSync::BeginFrame()
{
    if (!Active())
        return;
    // Odd: the window manager leaves the window's pixels alone meanwhile.
    fValue += fValue % 2 == 0 ? 1 : 2;
    Set(fValue);
}

uint64_t X11FrameSync::EndFrame()
{
    if (!Active())
        return 0;
    // After the pixels on the same connection, so the server has them first.
    fValue += 1;
    Set(fValue);
    XFlush(static_cast<::Display*>(fDisplay));
    return fValue;
}

bool X11FrameSync::FrameDrawn(const void* xevent, uint64_t* serial) const
{
    const XEvent& event = *static_cast<const XEvent*>(xevent);
    if (!Active() || event.type != ClientMessage || event.xclient.window != fWindow
        || event.xclient.message_type != fDrawnAtom || event.xclient.format != 32)
        return false;
    *serial = uint64_t(uint32_t(event.xclient.data.l[0])) | (uint64_t(uint32_t(event.xclient.data.l[1])) << 32);
    return true;
}

const void* X11FrameSync::EventOf(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return nullptr;
    return &event.syswm.msg->msg.x11.event;
}
