#include "display/x11/X11Errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

namespace {

XErrorHandler sPreviousHandler = nullptr;
XIOErrorHandler sPreviousIOHandler = nullptr;
bool sWatching = false;
std::atomic<bool> sLost{false};
thread_local std::jmp_buf* tJump = nullptr;

// SDL wakes its main thread from other threads by sending an event to one of
// its windows over a second connection. When the main thread destroys that
// window at the same moment, the server may see the destroy first and answer
// the send with BadWindow. SDL reads that answer only when it closes the
// connection at the end, and Xlib's default handling then turns it into
// exit(1). The wake-up was lost with its window, and nothing else needed it.
// Likewise a window manager destroys its frame around a window that goes while
// SDL still asks where the frame lies; the answer no longer matters. And a
// window manager may take a window off the screen between the display's look
// at it and the focus it then hands it: the focus simply stays.
int IgnoreSendToVanishedWindow(::Display* display, XErrorEvent* event)
{
    if (event->error_code == BadWindow
        && (event->request_code == X_SendEvent || event->request_code == X_TranslateCoords))
        return 0;
    if (event->error_code == BadMatch && event->request_code == X_SetInputFocus)
        return 0;
    return sPreviousHandler != nullptr ? sPreviousHandler(display, event) : 0;
}

int NoteLostConnection(::Display* display)
{
    sLost.store(true);
    if (tJump != nullptr)
        std::longjmp(*tJump, 1);
    // A thread outside the display's calls: Xlib's own handling ends the
    // process, and the display's destructor leaves the dead connection alone.
    return sPreviousIOHandler != nullptr ? sPreviousIOHandler(display) : 0;
}

}  // namespace

void TolerateVanishedWakeTargets()
{
    if (sPreviousHandler != nullptr)
        return;
    XErrorHandler previous = XSetErrorHandler(IgnoreSendToVanishedWindow);
    sPreviousHandler = previous != IgnoreSendToVanishedWindow ? previous : nullptr;
}

void WatchForLostConnection()
{
    if (sWatching)
        return;
    sWatching = true;
    sPreviousIOHandler = XSetIOErrorHandler(NoteLostConnection);
}

bool ConnectionLost()
{
    return sLost.load();
}

std::jmp_buf* ArmLostConnectionJump(std::jmp_buf* point)
{
    std::jmp_buf* previous = tJump;
    tJump = point;
    return previous;
}
