// e2e-wayland: what the end-to-end cases ask of a Wayland compositor.
//   e2e-wayland outputs   connects to the compositor of WAYLAND_DISPLAY and
//                         prints "SCALE WIDTHxHEIGHT" for each output, once the
//                         compositor offers windows (xdg_wm_base); status 1
//                         when it cannot connect, 3 when it offers no windows
//                         or no output yet. A compositor that answers this
//                         way is ready for a client to map a window.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Output {
    wl_output* output = nullptr;
    int scale = 1;
    int width = 0;
    int height = 0;
    bool done = false;
};

struct State {
    bool windows = false;
    std::vector<Output*> outputs;
};

void Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t)
{
}

void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    auto* output = static_cast<Output*>(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        output->width = width;
        output->height = height;
    }
}

void Done(void* data, wl_output*)
{
    static_cast<Output*>(data)->done = true;
}

void Scale(void* data, wl_output*, int32_t factor)
{
    static_cast<Output*>(data)->scale = factor;
}

void Text(void*, wl_output*, const char*)
{
}

const wl_output_listener kOutputListener = {Geometry, Mode, Done, Scale, Text, Text};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* state = static_cast<State*>(data);
    if (std::strcmp(interface, "xdg_wm_base") == 0) {
        state->windows = true;
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
        auto* output = new Output;
        output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
        wl_output_add_listener(output->output, &kOutputListener, output);
        state->outputs.push_back(output);
    }
}

void GlobalRemove(void*, wl_registry*, uint32_t)
{
}

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

int Outputs()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "e2e-wayland: cannot connect to the compositor\n");
        return 1;
    }
    State state;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &state);
    // The globals, then what each output says about itself.
    int status = wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0 ? 1 : 0;
    bool complete = state.windows && !state.outputs.empty();
    for (Output* output : state.outputs) {
        complete = complete && output->done;
        if (status == 0 && output->done)
            std::printf("%d %dx%d\n", output->scale, output->width, output->height);
        wl_output_destroy(output->output);
        delete output;
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (status == 0 && !complete)
        status = 3;
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "outputs") == 0)
        return Outputs();
    std::fprintf(stderr, "usage: e2e-wayland outputs\n");
    return 2;
}
