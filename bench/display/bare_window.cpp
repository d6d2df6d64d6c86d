// The floor the kit's window is measured against: a bare SDL2 window of the game's
// size (220 x 480) opened the fastest way, through the window surface, presenting
// one frame and then, on every press, a changed 20 x 20 square: dark where it was
// light, light where it was dark, so a press at the same point shows again.
// --capture=off turns SDL's mouse auto-capture off, as the game does, which
// spares every click the pointer grab's round trips to the server.
// It reports the lines of report.h.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "report.h"

int main(int argc, char** argv)
{
    Report report(argc, argv);

    // Without it SDL opens an OpenGL context to probe the GPU: ~90 ms, ~90 MB.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--capture=off") == 0)
            SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare-window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare", 100, 80, 220, 480, 0);
    if (window == nullptr) {
        std::fprintf(stderr, "bare-window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        std::fprintf(stderr, "bare-window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 216, 216, 216));
    SDL_UpdateWindowSurface(window);
    report.Line("first-frame", MonotonicNanoseconds());

    const Uint32 dark = SDL_MapRGB(surface->format, 80, 80, 80);
    const Uint32 light = SDL_MapRGB(surface->format, 216, 216, 216);
    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT)
            break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_UpdateWindowSurface(window);
        } else if (event.type == SDL_MOUSEBUTTONDOWN) {
            int64_t start = MonotonicNanoseconds();
            SDL_Rect square = {event.button.x - 10, event.button.y - 10, 20, 20};
            bool wasDark = event.button.x >= 0 && event.button.x < surface->w && event.button.y >= 0
                && event.button.y < surface->h && surface->format->BytesPerPixel == 4
                && static_cast<const Uint32*>(surface->pixels)[event.button.y * (surface->pitch / 4) + event.button.x]
                    == dark;
            SDL_FillRect(surface, &square, wasDark ? light : dark);
            SDL_UpdateWindowSurfaceRects(window, &square, 1);
            report.Line("latency", MonotonicNanoseconds() - start);
        }
    }

    SDL_DestroyWindow(window);
    SDL_Quit();
    report.Line("peak-kb", PeakKilobytes());
    return 0;
}
