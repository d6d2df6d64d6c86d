#include "display/x11/WaylandBuffers.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

namespace {

struct Globals {
    uint32_t shmName = 0;
};

void Global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, wl_shm_interface.name) == 0)
        static_cast<Globals*>(data)->shmName = name;
}

void GlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {Global, GlobalRemoved};

// A surface before version 4 takes damage in its own coordinates only.
constexpr uint32_t kDamageBufferVersion = 4;

bool WaylandInfo(SDL_Window* window, SDL_SysWMinfo& info)
{
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND;
}

// The two entry points of a Vulkan loader that SDL calls while making a Vulkan
// window, in Vulkan's calling convention (the platform's C one on Linux).
struct ExtensionProperties {
    char extensionName[256];
    uint32_t specVersion;
};
constexpr int32_t kSuccess = 0;
constexpr int32_t kIncomplete = 5;

int32_t EnumerateInstanceExtensionProperties(const char*, uint32_t* count, ExtensionProperties* properties)
{
    static const char* const kExtensions[] = {"VK_KHR_surface", "VK_KHR_wayland_surface"};
    constexpr uint32_t kCount = 2;
    if (count == nullptr)
        return kSuccess;
    if (properties == nullptr) {
        *count = kCount;
        return kSuccess;
    }
    uint32_t written = std::min(*count, kCount);
    for (uint32_t index = 0; index < written; index++) {
        std::memset(&properties[index], 0, sizeof properties[index]);
        std::strncpy(properties[index].extensionName, kExtensions[index], sizeof properties[index].extensionName - 1);
        properties[index].specVersion = 1;
    }
    *count = written;
    return written < kCount ? kIncomplete : kSuccess;
}

}  // namespace

// Exported from the executable (see CMakeLists.txt), which dlopen("") opens.
extern "C" __attribute__((visibility("default"))) void* vkGetInstanceProcAddr(void*, const char* name)
{
    if (name != nullptr && std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0)
        return reinterpret_cast<void*>(&EnumerateInstanceExtensionProperties);
    return nullptr;
}

bool StandInForVulkan()
{
    // SDL opens the loader by this name: the empty one is the program itself.
    void* self = dlopen(kVulkanStandIn, RTLD_NOW | RTLD_LOCAL);
    bool found = self != nullptr && dlsym(self, "vkGetInstanceProcAddr") != nullptr;
    if (self != nullptr)
        dlclose(self);
    // SDL 2.26 reads the loader's name from the environment only. A loader the
    // user named is theirs to choose.
    if (found && std::getenv("SDL_VULKAN_LIBRARY") == nullptr)
        setenv("SDL_VULKAN_LIBRARY", kVulkanStandIn, 1);
    return found;
}

wl_display* WaylandDisplayOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    return WaylandInfo(window, info) ? info.info.wl.display : nullptr;
}

wl_surface* WaylandSurfaceOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    return WaylandInfo(window, info) ? info.info.wl.surface : nullptr;
}

xdg_surface* WaylandXdgSurfaceOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    return WaylandInfo(window, info) ? info.info.wl.xdg_surface : nullptr;
}

std::unique_ptr<WaylandShm> WaylandShm::Bind(wl_display* display)
{
    if (display == nullptr)
        return nullptr;
    // The registry's events go to a queue of their own, so that SDL's queue
    // sees nothing of this and its events stay where they are.
    wl_event_queue* queue = wl_display_create_queue(display);
    if (queue == nullptr)
        return nullptr;
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (wrapper == nullptr) {
        wl_event_queue_destroy(queue);
        return nullptr;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    Globals globals;
    wl_shm* shm = nullptr;
    if (registry != nullptr) {
        wl_registry_add_listener(registry, &kRegistryListener, &globals);
        if (wl_display_roundtrip_queue(display, queue) >= 0 && globals.shmName != 0) {
            shm = static_cast<wl_shm*>(wl_registry_bind(registry, globals.shmName, &wl_shm_interface, 1));
            // Its events (the formats, which every compositor's XRGB8888 makes
            // moot) go to SDL's queue, which drops them unheard.
            if (shm != nullptr)
                wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(shm), nullptr);
        }
        wl_registry_destroy(registry);
    }
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
    if (shm == nullptr)
        return nullptr;
    return std::unique_ptr<WaylandShm>(new WaylandShm(shm));
}

WaylandShm::~WaylandShm()
{
    wl_shm_destroy(fShm);
}

struct WaylandBuffers::Buffer {
    WaylandBuffers* owner = nullptr;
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

void WaylandBuffers::Released(void* data, wl_buffer*)
{
    auto* buffer = static_cast<Buffer*>(data);
    buffer->busy = false;
    if (buffer->owner->fOnRelease)
        buffer->owner->fOnRelease();
}

WaylandBuffers::WaylandBuffers(wl_shm* shm, wl_surface* surface) : fShm(shm), fSurface(surface) {}

WaylandBuffers::~WaylandBuffers()
{
    for (auto& buffer : fBuffers)
        buffer->Drop();
}

bool WaylandBuffers::Make(Buffer& buffer, int32_t width, int32_t height)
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

WaylandBuffers::Buffer* WaylandBuffers::FreeBuffer(int32_t width, int32_t height)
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

bool WaylandBuffers::Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t scale,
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
            wl_surface_damage(fSurface, left, top, (area.x + area.width + scale - 1) / scale - left,
                              (area.y + area.height + scale - 1) / scale - top);
        }
    }
    wl_surface_commit(fSurface);
    buffer->busy = true;
    fPresented = true;
    return true;
}

void WaylandBuffers::Commit()
{
    if (fPresented)
        wl_surface_commit(fSurface);
}
