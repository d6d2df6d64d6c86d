#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/wayland/WaylandDisplay.h"
#include "display/x11/X11Display.h"
#include "interface/AppIcon.h"
#include "storage/Resources.h"
#include "ui/ruxel.h"

namespace {

const char kUsage[] = "usage: ruxel-ti-bopp [--help] [--version]\n"
                      "Clear a board of coloured blocks, one group at a time.\n"
                      "  -h, --help     print this help and exit\n"
                      "  -V, --version  print the version and exit\n";

// The long info of the application's version record (resources/version.txt),
// "1.1"; a version record is five 32-bit numbers, a 64-byte short info and a
// 256-byte long info.
std::string VersionText()
{
    BResources resources;
    size_t size = 0;
    const char* record = static_cast<const char*>(resources.LoadResource('APPV', 1, &size));
    constexpr size_t kLongInfo = 5 * 4 + 64;
    if (record == nullptr || size < kLongInfo + 256)
        return "";
    return std::string(record + kLongInfo, strnlen(record + kLongInfo, 256));
}

// Which of standard input, output and error were closed when the program
// started, bit by descriptor.
unsigned sClosedAtStart = 0;

// A launcher may start the game with descriptors 0 to 2 closed. The next file
// opened would then take one of them, and the X connection on descriptor 2
// would receive every line meant for standard error as protocol bytes, which
// leaves the game hanging in Xlib. /dev/null takes their place first.
void FillClosedStandardDescriptors()
{
    for (int descriptor = 0; descriptor <= 2; descriptor++) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        sClosedAtStart |= 1u << descriptor;
        const int opened = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (opened >= 0 && opened != descriptor) {
            // Cannot happen while the lower ones are open, but a descriptor
            // past 2 must not stay open in the game's place.
            dup2(opened, descriptor);
            close(opened);
        } else if (opened == descriptor) {
            // Standard descriptors stay open across an exec, as ever.
            fcntl(descriptor, F_SETFD, 0);
        }
    }
}

// For --help and --version: the text must have reached standard output, as
// the GNU tools insist, so that a script learns of a closed or full output.
int FinishOutput()
{
    const bool closed = (sClosedAtStart & 2u) != 0;
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!closed && !failed)
        return 0;
    const char* reason = closed ? std::strerror(EBADF) : std::strerror(errno);
    std::fprintf(stderr, "ruxel-ti-bopp: write error: %s\n", reason);
    return 1;
}

// -1 when the program goes on to open its window, else the exit status.
int ReadCommandLine(int argc, char** argv)
{
    static const option kOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    // The messages are ours: one line naming the option, then the usage.
    opterr = 0;
    for (;;) {
        const int previous = optind;
        const int found = getopt_long(argc, argv, "hV", kOptions, nullptr);
        if (found == -1)
            break;
        switch (found) {
            case 'h':
                std::fputs(kUsage, stdout);
                return FinishOutput();
            case 'V':
                std::printf("Ruxel-Ti-Bopp %s\n", VersionText().c_str());
                return FinishOutput();
            default: {
                // getopt_long moved on past the word it refused, or stays in it
                // for a letter among several ("-hx").
                const char* word = previous < argc ? argv[previous] : "";
                if (optopt != 0 && word[0] == '-' && word[1] != '-')
                    std::fprintf(stderr, "ruxel-ti-bopp: unknown option '-%c'\n%s", optopt, kUsage);
                else
                    std::fprintf(stderr, "ruxel-ti-bopp: unknown option '%s'\n%s", word, kUsage);
                return 2;
            }
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "ruxel-ti-bopp: unexpected argument '%s'\n%s", argv[optind], kUsage);
        return 2;
    }
    return -1;
}

// Our own Wayland display where the session is a Wayland one and its
// compositor answers, the X11 one otherwise (ChooseWayland).
std::unique_ptr<Display> OpenDisplay()
{
    const WaylandChoice choice = ChooseWayland();
    if (choice != WaylandChoice::kNever) {
        if (std::unique_ptr<WaylandDisplay> wayland
            = CreateWaylandDisplay("Ruxel-Ti-Bopp", 0, choice == WaylandChoice::kOnly))
            return wayland;
        if (choice == WaylandChoice::kOnly)
            return nullptr;
    }
    std::unique_ptr<X11Display> display = CreateX11Display();
    if (display == nullptr)
        return nullptr;
    std::vector<X11Display::IconPicture> icons;
    for (IconImage& image : AppIconSizes())
        icons.push_back(X11Display::IconPicture{image.side, std::move(image.pixels)});
    display->SetWindowIcons(std::move(icons));
    return display;
}

}  // namespace

int main(int argc, char** argv)
{
    FillClosedStandardDescriptors();
    // Before the display, so that they work in a terminal without one.
    if (int status = ReadCommandLine(argc, argv); status >= 0)
        return status;

    // The display comes first: without one there is nothing to show, and the
    // program says so and fails instead of running unseen.
    std::unique_ptr<Display> display = OpenDisplay();
    if (display == nullptr)
        return 1;
    Display::Install(std::move(display));

    new TApp;
    be_app->Run();
    delete be_app;

    Display::Install(nullptr);
    return 0;
}
