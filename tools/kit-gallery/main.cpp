// kit-gallery [output.png] [--open-menu]
// Builds one window with every control, renders it headless and writes a PNG
// (kit-gallery.png by default). --open-menu shows the File menu open.
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/Looper.h"
#include "display/headless/HeadlessDisplay.h"
#include "gallery.h"
#include "interface/MenuBar.h"
#include "interface/Window.h"
#include "render/Surface.h"

namespace {

int RenderHeadless(const char* output, bool openMenu)
{
    HeadlessDisplay* display = HeadlessDisplay::InstallNew();
    BWindow* window = BuildGalleryWindow();
    window->Show();
    display->WaitForIdle();
    if (openMenu) {
        BPoint title = window->Frame().LeftTop() + BPoint(20, 10);
        display->InjectPress(title);
        display->WaitForIdle();
    }
    status_t written = display->WritePng(window->DisplayId(), output);

    window->Lock();
    window->Quit();
    BLooper::WaitForAllLoopers();
    Display::Install(nullptr);
    if (written != B_OK) {
        std::fprintf(stderr, "kit-gallery: cannot write %s\n", output);
        return 1;
    }
    std::printf("%s\n", output);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* output = "kit-gallery.png";
    bool openMenu = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--open-menu") == 0) {
            openMenu = true;
        } else if (std::strcmp(argv[i], "--window") == 0) {
            // The SDL display plugs in here: install it instead of the headless one,
            // build the same window and run the application's loop.
            std::fprintf(stderr, "kit-gallery: --window needs the SDL display, which is not built in yet\n");
            return 1;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: kit-gallery [output.png] [--open-menu]\n");
            return 2;
        } else {
            output = argv[i];
        }
    }
    return RenderHeadless(output, openMenu);
}
