#include "display/wayland/ShmBuffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <climits>

#include <wayland-client.h>

namespace wayland {

namespace {

// A surface before version 4 takes damage in its own coordinates only.
constexpr uint32_t kDamageBufferVersion = 4;

}  // namespace

struct ShmBuffers::Buffer {
    ShmBuffers* owner = nullptr;
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    size_t bytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Attached and not yet released: the compositor may read it.
    bool busy = false;
    MissedAreas missed;

    void Drop()
    {
        if (buffer != nullptr)
            wl_buffer_destroy(buffer);
        if (pixels != nullptr)
            munmap(pixels, bytes);
        buffer = nullptr;
        pixels = nullptr;
        bytes = 0;
        busy = false;
        missed.MissAll();
    }
};

void ShmBuffers::Released(void* data, wl_buffer*)
{
    auto* buffer = static_cast<Buffer*>(data);
    buffer->busy = false;
    if (buffer->owner->fOnRelease)
        buffer->owner->fOnRelease();
}

ShmBuffers::ShmBuffers(wl_shm* shm, wl_surface* surface) : fShm(shm), fSurface(surface)
{
}

ShmBuffers::~ShmBuffers()
{
    for (auto& buffer : fBuffers)
        buffer->Drop();
}

void ShmBuffers::MissAll()
{
    for (auto& buffer : fBuffers)
        buffer->missed.MissAll();
}

bool ShmBuffers::Make(Buffer& buffer, int32_t width, int32_t height)
{
    buffer.Drop();
    const size_t stride = size_t(width) * 4;
    const size_t bytes = stride * size_t(height);
    if (width <= 0 || height <= 0 || stride > size_t(INT32_MAX) || bytes > size_t(INT32_MAX))
        return false;
    int fd = memfd_create("ruxel-ti-bopp-window", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, off_t(bytes)) == 0)
        memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(fShm, fd, int32_t(bytes));
    close(fd);
    wl_buffer* made = pool != nullptr
        ? wl_shm_pool_create_buffer(pool, 0, width, height, int32_t(stride), WL_SHM_FORMAT_XRGB8888)
        : nullptr;
    if (pool != nullptr)
        wl_shm_pool_destroy(pool);
    if (made == nullptr) {
        munmap(memory, bytes);
        return false;
    }
    buffer.owner = this;
    buffer.buffer = made;
    buffer.pixels = static_cast<uint32_t*>(memory);
    buffer.bytes = bytes;
    buffer.width = width;
    buffer.height = height;
    buffer.missed.MissAll();
    static const wl_buffer_listener listener = {Released};
    wl_buffer_add_listener(made, &listener, &buffer);
    return true;
}

ShmBuffers::Buffer* ShmBuffers::FreeBuffer(int32_t width, int32_t height)
{
    for (auto& buffer : fBuffers) {
        if (buffer->busy)
            continue;
        if (buffer->width != width || buffer->height != height) {
            if (!Make(*buffer, width, height))
                return nullptr;
        }
        return buffer.get();
    }
    if (fBuffers.size() >= kMaxBuffers)
        return nullptr;
    auto made = std::make_unique<Buffer>();
    if (!Make(*made, width, height))
        return nullptr;
    fBuffers.push_back(std::move(made));
    return fBuffers.back().get();
}

bool ShmBuffers::Attach(const uint32_t* pixels, int32_t width, int32_t height, int32_t scale,
                        const std::vector<PixelArea>& areas)
{
    if (fSurface == nullptr || pixels == nullptr || scale < 1 || width % scale != 0 || height % scale != 0)
        return false;
    Buffer* buffer = FreeBuffer(width, height);
    if (buffer == nullptr)
        return false;
    const std::vector<PixelArea> clipped = ClipAreas(areas, width, height);
    buffer->missed.Fill(buffer->pixels, pixels, width, height, clipped);
    for (auto& other : fBuffers) {
        if (other.get() != buffer)
            other->missed.Miss(clipped);
    }
    wl_surface_attach(fSurface, buffer->buffer, 0, 0);
    wl_surface_set_buffer_scale(fSurface, scale);
    const bool inBuffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(fSurface)) >= kDamageBufferVersion;
    for (const PixelArea& area : clipped) {
        if (inBuffer) {
            wl_surface_damage_buffer(fSurface, area.x, area.y, area.width, area.height);
        } else {
            int32_t left = area.x / scale, top = area.y / scale;
            wl_surface_damage(fSurface,
                              left,
                              top,
                              (area.x + area.width + scale - 1) / scale - left,
                              (area.y + area.height + scale - 1) / scale - top);
        }
    }
    buffer->busy = true;
    return true;
}

}  // namespace wayland
