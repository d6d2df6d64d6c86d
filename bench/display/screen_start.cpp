// screen-start: how long programs take from fork until their window's pixels
// are on the screen, seen from outside as a player sees it: the screen (the
// root window, as a compositor shows it) is polled where the window's client
// area will be, and the start counts as done once most of a small square
// there is neither what the screen showed before nor black (a window mapped
// before its first frame). Starts alternate between the programs so that a
// window manager's warming up is shared out.
//
//   screen-start RUNS X Y NAME=PROGRAM[,ARG...] ...
//
// X Y is a point inside every program's client area. Each program is ended
// with SIGTERM after its start and awaited; the next start waits for the
// screen under the square to show what it showed before.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench_user.h"

namespace {

constexpr int kSquare = 16;

double NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

std::vector<unsigned long> Grab(Display* display, int x, int y)
{
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, kSquare, kSquare, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int row = 0; row < kSquare; row++)
        for (int column = 0; column < kSquare; column++)
            pixels.push_back(XGetPixel(image, column, row) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

// Most of the square shows something new that is not black.
bool Painted(const std::vector<unsigned long>& before, const std::vector<unsigned long>& now)
{
    if (now.size() != before.size())
        return false;
    size_t painted = 0;
    for (size_t index = 0; index < now.size(); index++)
        painted += now[index] != before[index] && now[index] != 0;
    return painted * 4 >= now.size() * 3;
}

struct Program {
    std::string name;
    std::vector<std::string> argv;
    std::vector<double> startMs;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Milliseconds from fork to the painted square; negative when it never came.
double StartOnce(Display* display, const Program& program, int x, int y, const std::vector<unsigned long>& before)
{
    std::vector<char*> argv;
    for (const std::string& arg : program.argv)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    static const BenchUser user = ReadBenchUser();
    double start = NowMs();
    pid_t child = fork();
    if (child == 0) {
        if (!BecomeBenchUser(user))
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    double done = -1;
    while (NowMs() - start < 10000) {
        if (Painted(before, Grab(display, x, y))) {
            done = NowMs() - start;
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            child = -1;
            break;
        }
        usleep(200);
    }
    if (child > 0) {
        // SDL's own loop may sleep through SIGTERM (bare-window's does).
        kill(child, SIGTERM);
        int waited = 0;
        while (waitpid(child, nullptr, WNOHANG) != child) {
            if (++waited == 30)
                kill(child, SIGKILL);
            usleep(10000);
        }
    }
    // The window gone from the screen before the next start.
    for (int tries = 0; tries < 500 && Grab(display, x, y) != before; tries++)
        usleep(10000);
    return done;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: screen-start RUNS X Y NAME=PROGRAM[,ARG...] ...\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    int x = std::atoi(argv[2]);
    int y = std::atoi(argv[3]);
    std::vector<Program> programs;
    for (int index = 4; index < argc; index++) {
        std::string argument = argv[index];
        size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "screen-start: '%s' is not NAME=PROGRAM\n", argv[index]);
            return 2;
        }
        Program program;
        program.name = argument.substr(0, equals);
        std::string rest = argument.substr(equals + 1);
        for (size_t from = 0;;) {
            size_t comma = rest.find(',', from);
            program.argv.push_back(rest.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        programs.push_back(program);
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen-start: no X display\n");
        return 1;
    }
    // What the screen shows there once it has settled (a compositor paints its
    // background only after it starts).
    std::vector<unsigned long> before = Grab(display, x, y);
    for (int tries = 0, same = 0; tries < 50 && same < 5; tries++) {
        usleep(100000);
        std::vector<unsigned long> now = Grab(display, x, y);
        bool black = std::all_of(now.begin(), now.end(), [](unsigned long pixel) { return pixel == 0; });
        // A compositor's stage is black until its first frame, for a second or so.
        same = now == before && (!black || tries >= 30) ? same + 1 : 0;
        before = now;
    }
    // One start each to warm the caches and the window manager, not counted.
    for (Program& program : programs)
        StartOnce(display, program, x, y, before);
    for (int run = 0; run < runs; run++) {
        for (Program& program : programs) {
            double ms = StartOnce(display, program, x, y, before);
            if (ms < 0) {
                std::fprintf(stderr, "screen-start: %s showed nothing at %d,%d\n", program.name.c_str(), x, y);
                return 1;
            }
            program.startMs.push_back(ms);
            if (std::getenv("SCREEN_START_EACH") != nullptr)
                std::fprintf(stderr, "%s %.1f\n", program.name.c_str(), ms);
        }
    }
    double base = Median(programs[0].startMs);
    for (const Program& program : programs)
        std::printf("%-12s %10.1f ms %8.2fx\n",
                    program.name.c_str(),
                    Median(program.startMs),
                    base > 0 ? Median(program.startMs) / base : 0.0);
    std::printf("(fork until the screen shows the window; medians of %d starts)\n", runs);
    XCloseDisplay(display);
    return 0;
}
