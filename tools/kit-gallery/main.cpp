// kit-gallery [output.png] [--open-menu | --alert]
// kit-gallery --window
// Builds one window with every control, renders it headless and writes a PNG
// (kit-gallery.png by default). --open-menu shows the File menu open, --alert
// writes an alert with a few lines of text instead. --window
// shows it in a real window on the desktop instead, to press, type and open menus;
// closing it (or File > Quit) ends the program.
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/Application.h"
#include "app/Looper.h"
#include "display/headless/HeadlessDisplay.h"
#include "display/x11/X11Display.h"
#include "gallery.h"
#include "interface/Alert.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/Window.h"
#include "render/Surface.h"

namespace {

const char kAlertText[] = "An alert wraps its text to the width of the alert and puts its buttons "
                          "below it; the last button is the default one.\n\n"
                          "Umlaute und Zeichen: äöü ß € …";

int RenderHeadless(const char* output, bool openMenu, bool alert)
{
    HeadlessDisplay* display = HeadlessDisplay::InstallNew();
    BWindow* window = alert ? new BAlert("Kit gallery", kAlertText, "Cancel", "OK") : BuildGalleryWindow();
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

// Ends the application when the gallery window goes, however it went.
class QuitWhenDetached : public BView {
public:
    QuitWhenDetached() : BView(BRect(0, 0, -1, -1), "quit-when-detached", 0, 0) {}
    void DetachedFromWindow() override
    {
        if (be_app != nullptr)
            be_app->PostMessage(B_QUIT_REQUESTED);
    }
};

class GalleryApp : public BApplication {
public:
    GalleryApp() : BApplication("application/x-vnd.Ruxel-kit-gallery") {}

    void ReadyToRun() override
    {
        BWindow* window = BuildGalleryWindow();
        window->AddChild(new QuitWhenDetached);
        // File > Quit closes the window the way its close box does.
        if (auto* bar = dynamic_cast<BMenuBar*>(window->FindView("menu_bar"))) {
            for (int32 i = 0; i < bar->CountItems(); i++) {
                BMenu* menu = bar->ItemAt(i)->Submenu();
                if (BMenuItem* quit = menu != nullptr ? menu->FindItem(uint32('MFqu')) : nullptr)
                    quit->SetMessage(new BMessage(B_QUIT_REQUESTED));
            }
        }
        window->Show();
    }
};

int RunInWindow()
{
    std::unique_ptr<X11Display> display = CreateX11Display("kit-gallery");
    if (display == nullptr)
        return 1;
    Display::Install(std::move(display));
    {
        GalleryApp app;
        app.Run();
    }
    Display::Install(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* output = "kit-gallery.png";
    bool openMenu = false;
    bool alert = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--open-menu") == 0) {
            openMenu = true;
        } else if (std::strcmp(argv[i], "--alert") == 0) {
            alert = true;
        } else if (std::strcmp(argv[i], "--window") == 0) {
            return RunInWindow();
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: kit-gallery [output.png] [--open-menu | --alert] | kit-gallery --window\n");
            return 2;
        } else {
            output = argv[i];
        }
    }
    return RenderHeadless(output, openMenu && !alert, alert);
}
