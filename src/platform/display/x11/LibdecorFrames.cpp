#include "display/x11/LibdecorFrames.h"

#include <dlfcn.h>

#include <libdecor.h>

namespace {

std::function<void(libdecor_frame*)>& Watcher()
{
    static std::function<void(libdecor_frame*)> watcher;
    return watcher;
}

using CommitFunction = void (*)(libdecor_frame*, libdecor_state*, libdecor_configuration*);

CommitFunction RealCommit()
{
    static CommitFunction real = reinterpret_cast<CommitFunction>(dlsym(RTLD_NEXT, "libdecor_frame_commit"));
    return real;
}

}  // namespace

// Exported from the executable (see CMakeLists.txt), so SDL's calls land here.
extern "C" __attribute__((visibility("default"))) void libdecor_frame_commit(
    libdecor_frame* frame, libdecor_state* state, libdecor_configuration* configuration)
{
    if (CommitFunction real = RealCommit(); real != nullptr)
        real(frame, state, configuration);
    if (Watcher())
        Watcher()(frame);
}

void WatchLibdecorCommits(std::function<void(libdecor_frame*)> watcher)
{
    Watcher() = std::move(watcher);
}

xdg_surface* LibdecorXdgSurface(libdecor_frame* frame)
{
    return frame != nullptr ? libdecor_frame_get_xdg_surface(frame) : nullptr;
}

void LimitLibdecorActions(libdecor_frame* frame, bool minimizable, bool closable)
{
    if (frame == nullptr)
        return;
    int taken = LIBDECOR_ACTION_FULLSCREEN;
    if (!minimizable)
        taken |= LIBDECOR_ACTION_MINIMIZE;
    if (!closable)
        taken |= LIBDECOR_ACTION_CLOSE;
    libdecor_frame_unset_capabilities(frame, libdecor_capabilities(taken));
}

void ReleaseLibdecorFrame(libdecor_frame* frame)
{
    if (frame != nullptr)
        libdecor_frame_unref(frame);
}
