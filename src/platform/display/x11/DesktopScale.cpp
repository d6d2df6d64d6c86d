#include "display/x11/DesktopScale.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "display/x11/ResourceScale.h"

int DesktopScale(SDL_Window* probe)
{
    if (probe == nullptr)
        return 1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(probe, &info))
        return 1;
    if (info.subsystem == SDL_SYSWM_X11) {
        // Xlib read the property when it connected; no round trip to the server.
        const char* resources = XResourceManagerString(info.info.x11.display);
        return resources != nullptr ? ScaleFromResources(resources) : 1;
    }
    return 1;
}
