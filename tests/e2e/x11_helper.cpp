// e2e-x11: what the end-to-end tests need of X that xdotool does not offer.
//   e2e-x11 close WINDOW   asks a window to close the way a window manager does
//                          when its close box is pressed: a WM_PROTOCOLS client
//                          message carrying WM_DELETE_WINDOW. (xdotool's
//                          windowclose destroys the window instead.)
//   e2e-x11 own-clipboard TEXT
//                          owns the CLIPBOARD selection and hands out TEXT as
//                          UTF8_STRING until it is killed; prints "owned" first.
//   e2e-x11 map-keys KEYSYM...
//                          binds each keysym (udiaeresis, ssharp, ...) to a spare
//                          keycode for good. xdotool otherwise binds a missing
//                          character for the moment of its key press only, and a
//                          program that reads the event after the binding is
//                          undone sees another key, or none.
//   e2e-x11 unfocus        gives the X input focus to no window, as when a
//                          focused window goes without a window manager.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Close(Display* display, const char* id)
{
    char* end = nullptr;
    unsigned long window = std::strtoul(id, &end, 0);
    if (end == id || *end != '\0' || window == 0) {
        std::fprintf(stderr, "e2e-x11: not a window id: %s\n", id);
        return 2;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, Window(window), False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

int OwnClipboard(Display* display, const char* text)
{
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom targets = XInternAtom(display, "TARGETS", False);
    Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, clipboard, owner, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != owner) {
        std::fprintf(stderr, "e2e-x11: cannot own the clipboard\n");
        return 1;
    }
    std::printf("owned\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent reply = {};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property != None ? request.property : request.target;
        if (request.target == targets) {
            Atom offered[] = {targets, utf8};
            XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), 2);
        } else if (request.target == utf8 || request.target == XA_STRING) {
            XChangeProperty(display, request.requestor, reply.property, request.target, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(text),
                            int(std::strlen(text)));
        } else {
            reply.property = None;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }
}

int MapKeys(Display* display, int count, char** names)
{
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(display, &low, &high);
    KeySym* map = XGetKeyboardMapping(display, KeyCode(low), high - low + 1, &perCode);
    int next = high;
    for (int i = 0; i < count; i++) {
        KeySym sym = XStringToKeysym(names[i]);
        if (sym == NoSymbol) {
            std::fprintf(stderr, "e2e-x11: no keysym %s\n", names[i]);
            return 2;
        }
        // Spare keycodes are those with nothing bound, taken from the top.
        while (next >= low) {
            bool spare = true;
            for (int j = 0; j < perCode; j++)
                spare = spare && map[(next - low) * perCode + j] == NoSymbol;
            if (spare)
                break;
            next--;
        }
        if (next < low) {
            std::fprintf(stderr, "e2e-x11: no spare keycode for %s\n", names[i]);
            return 1;
        }
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(display, next, 2, both, 1);
        map[(next - low) * perCode] = sym;
    }
    XFree(map);
    XSync(display, False);
    return 0;
}

int Unfocus(Display* display)
{
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    XSync(display, False);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* command = argc >= 2 ? argv[1] : "";
    bool mapKeys = argc >= 3 && std::strcmp(command, "map-keys") == 0;
    bool unfocus = argc == 2 && std::strcmp(command, "unfocus") == 0;
    if (!mapKeys && !unfocus
        && (argc != 3 || (std::strcmp(command, "close") != 0 && std::strcmp(command, "own-clipboard") != 0))) {
        std::fprintf(stderr, "usage: e2e-x11 close WINDOW-ID | e2e-x11 own-clipboard TEXT | e2e-x11 map-keys "
                             "KEYSYM... | e2e-x11 unfocus\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "e2e-x11: cannot open the display\n");
        return 1;
    }
    int status = mapKeys ? MapKeys(display, argc - 2, argv + 2)
                 : unfocus  ? Unfocus(display)
                 : std::strcmp(command, "close") == 0 ? Close(display, argv[2])
                                                      : OwnClipboard(display, argv[2]);
    XCloseDisplay(display);
    return status;
}
