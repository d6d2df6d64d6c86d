#include "display/x11/DesktopScale.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "display/x11/ResourceScale.h"

int DesktopScale(SDL_Window* probe)
{
    constexpr int kMaxScale = 4;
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
    if (info.subsystem == SDL_SYSWM_WAYLAND) {
        // SDL gives a window that allows high density the largest output scale.
        int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
        SDL_GetWindowSize(probe, &width, &height);
        SDL_GetWindowSizeInPixels(probe, &pixelWidth, &pixelHeight);
        if (width <= 0 || pixelWidth <= 0)
            return 1;
        return std::clamp((pixelWidth + width / 2) / width, 1, kMaxScale);
    }
    return 1;
}
