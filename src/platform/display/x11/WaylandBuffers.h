#pragma once

// Shows a window's pixels on Wayland through shared-memory buffers attached to
// its wl_surface, as toolkits without GL do: SDL 2.26's Wayland driver has no
// framebuffer of its own, and a GL context for one costs tens of megabytes.
//
// Main thread only, beside SDL: the buffers' release events arrive on SDL's
// queue and are dispatched inside SDL's event pump.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "display/BufferDamage.h"

struct SDL_Window;
struct wl_buffer;
struct wl_display;
struct wl_shm;
struct wl_surface;

// SDL 2.26 gives every Wayland window that is not a Vulkan one an EGL surface,
// which loads the GL driver (about 50 MB with Mesa's software one). Our windows
// are made as Vulkan windows instead, with this program standing in for the
// Vulkan loader: all SDL asks it is whether Wayland surfaces are supported.
// Set before the first window; false when the stand-in cannot be found.
bool StandInForVulkan();
constexpr const char* kVulkanStandIn = "";

// SDL's Wayland objects of a window: nullptr where SDL runs on another driver.
wl_display* WaylandDisplayOf(SDL_Window* window);
wl_surface* WaylandSurfaceOf(SDL_Window* window);
struct xdg_surface* WaylandXdgSurfaceOf(SDL_Window* window);

// The compositor's shared-memory global, bound once per display.
class WaylandShm {
public:
    // nullptr when the compositor offers no wl_shm.
    static std::unique_ptr<WaylandShm> Bind(wl_display* display);
    ~WaylandShm();
    WaylandShm(const WaylandShm&) = delete;
    WaylandShm& operator=(const WaylandShm&) = delete;

    wl_shm* Shm() const { return fShm; }

private:
    explicit WaylandShm(wl_shm* shm) : fShm(shm) {}
    wl_shm* fShm;
};

// The buffers of one window's surface. A frame goes into a buffer the compositor
// has released, never into one it may still read, and brings it up to date
// (BufferDamage.h).
class WaylandBuffers {
public:
    WaylandBuffers(wl_shm* shm, wl_surface* surface);
    ~WaylandBuffers();
    WaylandBuffers(const WaylandBuffers&) = delete;
    WaylandBuffers& operator=(const WaylandBuffers&) = delete;

    // Copies the areas of pixels (width x height, stride = width, 0xXXRRGGBB)
    // into a free buffer, attaches it at the scale, damages the areas and
    // commits. False when every buffer is still the compositor's (or no memory
    // could be had): try again once OnRelease was called.
    bool Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t scale,
                 const std::vector<PixelArea>& areas);
    // Commits the surface again, without a new buffer: state that others set
    // on it (its decorations' subsurfaces) takes effect. Only once a frame was
    // presented, as a first commit without a buffer would unmap the window.
    void Commit();
    // Forgets that a frame was presented: the window was hidden.
    void Unmapped() { fPresented = false; }
    // Called, inside SDL's event pump, when a buffer becomes free again.
    void SetOnRelease(std::function<void()> onRelease) { fOnRelease = std::move(onRelease); }
    // Buffers made so far (for tests and benchmarks).
    size_t BufferCount() const { return fBuffers.size(); }

    // Three in flight are plenty: a compositor holds one on screen and perhaps
    // one it is about to show.
    static constexpr size_t kMaxBuffers = 3;

private:
    struct Buffer;
    static void Released(void* data, wl_buffer* buffer);
    Buffer* FreeBuffer(int32_t width, int32_t height);
    bool Make(Buffer& buffer, int32_t width, int32_t height);

    wl_shm* fShm;
    wl_surface* fSurface;
    std::vector<std::unique_ptr<Buffer>> fBuffers;
    std::function<void()> fOnRelease;
    bool fPresented = false;
};
