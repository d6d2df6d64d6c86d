// Kept out of HeadlessDisplay.cpp for the same reason as render/SurfacePng.cpp:
// what writes PNGs is linked only into the programs that ask for it.
#include "display/headless/HeadlessDisplay.h"

status_t HeadlessDisplay::WritePng(WindowId id, const char* path) const
{
    std::shared_ptr<Surface> surface = SurfaceOf(id);
    if (surface == nullptr)
        return B_BAD_VALUE;
    std::lock_guard<std::mutex> guard(surface->Mutex());
    return surface->WritePng(path);
}
