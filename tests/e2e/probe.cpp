// e2e-probe: a small program on our kit for the end-to-end tests in a real X server.
// It writes what reaches it as lines on standard output:
//   screen L T R B            BScreen's frame, once at start
//   down X Y BUTTONS CLICKS   MouseDown of the press view, in view coordinates
//   modal-down X Y            MouseDown of the modal window's view
//   text <TEXT>               the text control's text (menu item Ctrl+T)
//   moved X Y                 Frame().LeftTop() after the Move item (Ctrl+J)
//   snapshot                  the window's surface is in the --png file (Ctrl+S)
//   quit-requested            the window was asked to close
// Its windows carry a 16 x 16 icon.
//
// e2e-probe [--at=X,Y] [--modal] [--quit-when-shown] [--png=PATH]
// The window "e2e probe" is 300 x 200 with its client area at X,Y (100,80 unless
// told): menu bar rows 0-19, the press view rows 20-99, the text control below.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Application.h"
#include "display/x11/X11Display.h"
#include "interface/InterfaceDefs.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/Screen.h"
#include "interface/TextControl.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "render/Surface.h"

namespace {

struct Options {
    float x = 100;
    float y = 80;
    bool modal = false;
    bool quitWhenShown = false;
    std::string png;
};

enum : uint32 {
    kSnapshot = 'Snap',
    kSnapshotAfterUpdate = 'Snp2',
    kReportText = 'Text',
    kMove = 'Move',
};

// Several threads log; one stdio call per line keeps lines whole.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::fprintf(stdout, "%s\n", line);
    std::fflush(stdout);
}

class PressView : public BView {
public:
    PressView(BRect frame, const char* name, const char* prefix, rgb_color color, bool quitWhenDrawn)
        : BView(frame, name, B_FOLLOW_ALL, B_WILL_DRAW),
          fPrefix(prefix),
          fQuitWhenDrawn(quitWhenDrawn)
    {
        SetViewColor(color);
    }

    void MouseDown(BPoint where) override
    {
        int32 buttons = 0, clicks = 0;
        if (BMessage* message = Window()->CurrentMessage()) {
            message->FindInt32("buttons", &buttons);
            message->FindInt32("clicks", &clicks);
        }
        Log("%s %g %g %d %d", fPrefix, where.x, where.y, int(buttons), int(clicks));
    }

    void Draw(BRect) override
    {
        if (fQuitWhenDrawn) {
            fQuitWhenDrawn = false;
            be_app->PostMessage(B_QUIT_REQUESTED);
        }
    }

private:
    const char* fPrefix;
    bool fQuitWhenDrawn;
};

class ModalWindow : public BWindow {
public:
    explicit ModalWindow(BPoint leftTop)
        : BWindow(BRect(leftTop.x, leftTop.y, leftTop.x + 179, leftTop.y + 99), "e2e modal", B_MODAL_WINDOW,
                  B_NOT_RESIZABLE | B_NOT_ZOOMABLE)
    {
        AddChild(new PressView(Bounds(), "modal-press", "modal-down", rgb_color{200, 120, 60, 255}, false));
    }
};

class ProbeWindow : public BWindow {
public:
    explicit ProbeWindow(const Options& options)
        : BWindow(BRect(options.x, options.y, options.x + 299, options.y + 199), "e2e probe", B_TITLED_WINDOW,
                  B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
          fPng(options.png)
    {
        BMenuBar* bar = new BMenuBar(BRect(0, 0, 299, 19), "menu");
        BMenu* menu = new BMenu("Probe");
        menu->AddItem(new BMenuItem("Snapshot", new BMessage(kSnapshot), 'S'));
        menu->AddItem(new BMenuItem("Report Text", new BMessage(kReportText), 'T'));
        menu->AddItem(new BMenuItem("Move", new BMessage(kMove), 'J'));
        bar->AddItem(menu);
        AddChild(bar);
        AddChild(
            new PressView(BRect(0, 20, 299, 99), "press", "down", rgb_color{90, 140, 200, 255}, options.quitWhenShown));
        BView* panel = new BView(BRect(0, 100, 299, 199), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
        panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        fText = new BTextControl(BRect(10, 10, 289, 34), "text", nullptr, "", nullptr);
        panel->AddChild(fText);
        AddChild(panel);
        fText->MakeFocus(true);
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
            case kSnapshot:
                // Written after this message's update pass, so the file holds what
                // went to the screen.
                PostMessage(kSnapshotAfterUpdate);
                break;
            case kSnapshotAfterUpdate: {
                std::shared_ptr<Surface> surface = WindowSurface();
                std::lock_guard<std::mutex> guard(surface->Mutex());
                if (!fPng.empty() && surface->WritePng(fPng.c_str()) == B_OK)
                    Log("snapshot");
                else
                    Log("snapshot-failed");
                break;
            }
            case kReportText:
                Log("text %s", fText->Text());
                break;
            case kMove:
                MoveBy(15, 25);
                Log("moved %g %g", Frame().left, Frame().top);
                break;
            default:
                BWindow::MessageReceived(message);
                break;
        }
    }

    bool QuitRequested() override
    {
        Log("quit-requested");
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }

private:
    std::string fPng;
    BTextControl* fText;
};

class ProbeApp : public BApplication {
public:
    explicit ProbeApp(const Options& options) : BApplication("application/x-vnd.Ruxel-e2e-probe"), fOptions(options) {}

    void ReadyToRun() override
    {
        BRect screen = BScreen().Frame();
        Log("screen %g %g %g %g", screen.left, screen.top, screen.right, screen.bottom);
        ProbeWindow* window = new ProbeWindow(fOptions);
        window->Show();
        if (fOptions.modal) {
            ModalWindow* modal = new ModalWindow(BPoint(fOptions.x + 60, fOptions.y + 60));
            modal->Show();
        }
    }

private:
    Options fOptions;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--at=", 5) == 0) {
            if (std::sscanf(arg + 5, "%f,%f", &options.x, &options.y) != 2)
                return false;
        } else if (std::strcmp(arg, "--modal") == 0) {
            options.modal = true;
        } else if (std::strcmp(arg, "--quit-when-shown") == 0) {
            options.quitWhenShown = true;
        } else if (std::strncmp(arg, "--png=", 6) == 0) {
            options.png = arg + 6;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: e2e-probe [--at=X,Y] [--modal] [--quit-when-shown] [--png=PATH]\n");
        return 2;
    }
    std::unique_ptr<X11Display> display = CreateX11Display();
    if (display == nullptr)
        return 1;
    // A 16 x 16 icon: a red square with a transparent rim.
    std::vector<uint32> icon(16 * 16, 0);
    for (int y = 2; y < 14; y++)
        for (int x = 2; x < 14; x++)
            icon[size_t(y * 16 + x)] = 0xffd02020;
    display->SetWindowIcon(icon.data(), 16, 16);
    Display::Install(std::move(display));
    {
        ProbeApp app(options);
        app.Run();
    }
    Display::Install(nullptr);
    return 0;
}
