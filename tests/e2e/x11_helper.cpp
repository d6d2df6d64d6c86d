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
//   e2e-x11 drop WINDOW DROPS PATHS
//                          drops PATHS file names on the window DROPS times by
//                          the XDND protocol, whether or not the window says it
//                          takes drops; prints how many drops it accepted.
//   e2e-x11 startup-messages
//                          prints "listening", then every startup notification
//                          message (_NET_STARTUP_INFO_BEGIN and its pieces) sent
//                          to the root window, one a line, until it is killed.
//   e2e-x11 add-state WINDOW STATE...
//                          asks the window manager to add _NET_WM_STATE_<STATE>
//                          (FULLSCREEN, MAXIMIZED_VERT, ...) to the window, as
//                          its own keyboard shortcut or a pager would.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

bool WindowId(const char* id, Window& window)
{
    char* end = nullptr;
    window = Window(std::strtoul(id, &end, 0));
    if (end == id || *end != '\0' || window == 0) {
        std::fprintf(stderr, "e2e-x11: not a window id: %s\n", id);
        return false;
    }
    return true;
}

int AddState(Display* display, const char* id, int count, char** names)
{
    Window window = 0;
    if (!WindowId(id, window))
        return 2;
    for (int i = 0; i < count; i++) {
        char name[128];
        std::snprintf(name, sizeof name, "_NET_WM_STATE_%s", names[i]);
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
        event.xclient.data.l[1] = long(XInternAtom(display, name, False));
        event.xclient.data.l[3] = 2;  // from a pager: the user's own doing
        XSendEvent(
            display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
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
            XChangeProperty(display,
                            request.requestor,
                            reply.property,
                            XA_ATOM,
                            32,
                            PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered),
                            2);
        } else if (request.target == utf8 || request.target == XA_STRING) {
            XChangeProperty(display,
                            request.requestor,
                            reply.property,
                            request.target,
                            8,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text),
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

void SendXdnd(Display* display, Window target, Atom type, long l1, long l2, long l3, long l4, Window source)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(source);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// Handles events until a client message of the type arrives (true) or the
// time is up; hands out the list whenever the selection is asked for.
bool AwaitXdnd(Display* display, Atom type, Atom selection, const std::string& list, int milliseconds, long* first)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == type) {
                if (first != nullptr)
                    *first = event.xclient.data.l[1];
                return true;
            }
            if (event.type != SelectionRequest || event.xselectionrequest.selection != selection)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent reply = {};
            reply.type = SelectionNotify;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            reply.property = request.property != None ? request.property : request.target;
            XChangeProperty(display,
                            request.requestor,
                            reply.property,
                            request.target,
                            8,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()),
                            int(list.size()));
            XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(display);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int(left.count()));
    }
}

int Drop(Display* display, const char* id, int drops, int paths)
{
    char* end = nullptr;
    Window target = Window(std::strtoul(id, &end, 0));
    if (end == id || *end != '\0' || target == 0 || drops < 1 || paths < 1) {
        std::fprintf(stderr, "e2e-x11: drop WINDOW DROPS PATHS\n");
        return 2;
    }
    Atom enter = XInternAtom(display, "XdndEnter", False);
    Atom position = XInternAtom(display, "XdndPosition", False);
    Atom status = XInternAtom(display, "XdndStatus", False);
    Atom drop = XInternAtom(display, "XdndDrop", False);
    Atom leave = XInternAtom(display, "XdndLeave", False);
    Atom finished = XInternAtom(display, "XdndFinished", False);
    Atom selection = XInternAtom(display, "XdndSelection", False);
    Atom copy = XInternAtom(display, "XdndActionCopy", False);
    Atom uriList = XInternAtom(display, "text/uri-list", False);
    Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, source, CurrentTime);
    std::string list;
    for (int i = 0; i < paths; i++)
        list += "file:///tmp/dropped/a-file-with-a-long-name-" + std::to_string(i) + ".txt\r\n";
    Window child = None;
    int x = 0, y = 0;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), 10, 30, &x, &y, &child);
    int accepted = 0;
    for (int i = 0; i < drops; i++) {
        SendXdnd(display, target, enter, 5L << 24, long(uriList), 0, 0, source);
        SendXdnd(display, target, position, 0, (long(x) << 16) | long(y), CurrentTime, long(copy), source);
        long answer = 0;
        if (!AwaitXdnd(display, status, selection, list, 1000, &answer) || (answer & 1) == 0) {
            SendXdnd(display, target, leave, 0, 0, 0, 0, source);
            continue;
        }
        SendXdnd(display, target, drop, 0, CurrentTime, 0, 0, source);
        if (AwaitXdnd(display, finished, selection, list, 2000, nullptr))
            accepted++;
    }
    std::printf("accepted %d of %d\n", accepted, drops);
    return 0;
}

int StartupMessages(Display* display)
{
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    XSync(display, False);
    std::printf("listening\n");
    std::fflush(stdout);
    std::string message;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != ClientMessage || event.xclient.format != 8)
            continue;
        if (event.xclient.message_type == begin)
            message.clear();
        else if (event.xclient.message_type != more)
            continue;
        const char* bytes = event.xclient.data.b;
        size_t length = strnlen(bytes, 20);
        message.append(bytes, length);
        if (length < 20) {
            std::printf("%s\n", message.c_str());
            std::fflush(stdout);
            message.clear();
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* command = argc >= 2 ? argv[1] : "";
    if (argc == 2 && std::strcmp(command, "startup-messages") == 0) {
        Display* display = XOpenDisplay(nullptr);
        return display != nullptr ? StartupMessages(display) : 1;
    }
    bool mapKeys = argc >= 3 && std::strcmp(command, "map-keys") == 0;
    bool addState = argc >= 4 && std::strcmp(command, "add-state") == 0;
    bool unfocus = argc == 2 && std::strcmp(command, "unfocus") == 0;
    bool drop = argc == 5 && std::strcmp(command, "drop") == 0;
    if (!mapKeys && !addState && !unfocus && !drop
        && (argc != 3 || (std::strcmp(command, "close") != 0 && std::strcmp(command, "own-clipboard") != 0))) {
        std::fprintf(stderr,
                     "usage: e2e-x11 close WINDOW-ID | e2e-x11 own-clipboard TEXT | e2e-x11 map-keys KEYSYM... |"
                     " e2e-x11 add-state WINDOW-ID STATE... | e2e-x11 unfocus | e2e-x11 drop WINDOW-ID DROPS PATHS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "e2e-x11: cannot open the display\n");
        return 1;
    }
    int status = mapKeys                     ? MapKeys(display, argc - 2, argv + 2)
        : addState                           ? AddState(display, argv[2], argc - 3, argv + 3)
        : unfocus                            ? Unfocus(display)
        : drop                               ? Drop(display, argv[2], std::atoi(argv[3]), std::atoi(argv[4]))
        : std::strcmp(command, "close") == 0 ? Close(display, argv[2])
                                             : OwnClipboard(display, argv[2]);
    XCloseDisplay(display);
    return status;
}
