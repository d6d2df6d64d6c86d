#pragma once

// The shared-memory buffers (memfd) one window's wl_surface shows. A frame
// goes into a buffer the compositor has released, never into one it may still
// read, and brings that buffer up to date (BufferDamage.h). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "display/BufferDamage.h"

struct wl_buffer;
struct wl_shm;
struct wl_surface;

namespace wayland {

class ShmBuffers {
public:
    ShmBuffers(wl_shm* shm, wl_surface* surface);
    ~ShmBuffers();
    ShmBuffers(const ShmBuffers&) = delete;
    ShmBuffers& operator=(const ShmBuffers&) = delete;

    // Copies the areas of pixels (width x height, stride = width, 0xXXRRGGBB)
    // into a free buffer, attaches it at the scale and damages the areas; the
    // caller commits. False when every buffer is still the compositor's (or no
    // memory could be had): try again once OnRelease was called.
    bool Attach(const uint32_t* pixels, int32_t width, int32_t height, int32_t scale,
                const std::vector<PixelArea>& areas);
    // Called when a buffer becomes free again, inside the dispatch.
    void SetOnRelease(std::function<void()> onRelease) { fOnRelease = std::move(onRelease); }
    // Every buffer lacks everything: the surface was unmapped, and its next
    // frame shows the window whole.
    void MissAll();
    size_t BufferCount() const { return fBuffers.size(); }

    // Two are what double buffering needs; a third spares a wait where a
    // compositor holds one on screen and one it is about to show.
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
};

}  // namespace wayland
