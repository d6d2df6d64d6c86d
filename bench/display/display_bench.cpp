// Runs display programs side by side in the X server of $DISPLAY and compares them
// with the first one named (the bare SDL window):
//   - start to first frame: from just before fork to the program's first present;
//   - peak memory (VmHWM) of a run that presents one frame and is then terminated;
//   - a press injected with XTest (xdotool) until the changed rectangle is on the
//     screen, as the program itself measures it;
//   - CPU clock ticks (utime + stime) used while the window sits idle.
//
// display-bench [--runs=N] [--presses=N] [--idle-seconds=N] NAME=PROGRAM[,ARG...]...
// Each program must accept --report-fd=N and write the lines of report.h there.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "report.h"

namespace {

struct Program {
    std::string name;
    std::vector<std::string> argv;
    int scale = 1;  // pixels per unit, from a --scale=N among its arguments
};

struct Figures {
    std::vector<double> mainMs;
    std::vector<double> startMs;
    std::vector<double> peakKb;
    std::vector<double> latencyUs;
    long idleTicks = -1;
    int failures = 0;
};

// A running program with the read end of its report pipe.
class Child {
public:
    bool Start(const Program& program)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        fStartNs = MonotonicNanoseconds();
        fPid = fork();
        if (fPid < 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (fPid == 0) {
            dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
            std::vector<char*> args;
            for (const std::string& arg : program.argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            std::string fdArg = "--report-fd=3";
            args.push_back(fdArg.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(fds[1]);
        fRead = fds[0];
        return true;
    }

    ~Child()
    {
        if (fPid > 0) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
        if (fRead >= 0)
            close(fRead);
    }

    // The value of the next line called name, or -1 on timeout or end of reports.
    long long Expect(const char* name, int timeoutMs = 10000)
    {
        for (;;) {
            size_t newline = fBuffer.find('\n');
            if (newline != std::string::npos) {
                std::string line = fBuffer.substr(0, newline);
                fBuffer.erase(0, newline + 1);
                size_t space = line.find(' ');
                if (space != std::string::npos && line.compare(0, space, name) == 0)
                    return std::atoll(line.c_str() + space + 1);
                continue;
            }
            pollfd waiting = {fRead, POLLIN, 0};
            if (poll(&waiting, 1, timeoutMs) <= 0)
                return -1;
            char chunk[512];
            ssize_t got = read(fRead, chunk, sizeof chunk);
            if (got <= 0)
                return -1;
            fBuffer.append(chunk, size_t(got));
        }
    }

    // Sends SIGTERM and waits; true when the program ended with status 0.
    bool Terminate()
    {
        kill(fPid, SIGTERM);
        int status = 0;
        pid_t ended = waitpid(fPid, &status, 0);
        fPid = -1;
        return ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // utime + stime so far, in clock ticks; -1 if unreadable.
    long CpuTicks() const
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", int(fPid));
        FILE* file = std::fopen(path, "r");
        if (file == nullptr)
            return -1;
        char text[1024];
        size_t got = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        text[got] = '\0';
        // The command name may hold spaces; the fields start after its last ')'.
        char* rest = std::strrchr(text, ')');
        if (rest == nullptr)
            return -1;
        long utime = 0, stime = 0;
        // Fields 3..13 precede utime (14) and stime (15).
        if (std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime,
                        &stime) != 2)
            return -1;
        return utime + stime;
    }

    int64_t StartNs() const { return fStartNs; }

private:
    pid_t fPid = -1;
    int fRead = -1;
    int64_t fStartNs = 0;
    std::string fBuffer;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The press point: inside the window at (100, 80), 220 x 480 units, away from a
// menu bar; at a scale the window and the point are that many times further out.
void Press(int index, int scale)
{
    char command[128];
    std::snprintf(command, sizeof command, "xdotool mousemove %d %d click 1",
                  scale * (140 + (index % 5) * 30), scale * (200 + (index % 7) * 30));
    if (std::system(command) != 0)
        std::fprintf(stderr, "display-bench: xdotool failed\n");
}

void MeasureStart(const Program& program, Figures& figures)
{
    Child child;
    if (!child.Start(program)) {
        figures.failures++;
        return;
    }
    long long main = child.Expect("main");
    long long firstFrame = child.Expect("first-frame");
    if (main < 0 || firstFrame < 0) {
        figures.failures++;
        return;
    }
    figures.mainMs.push_back(double(main - child.StartNs()) / 1e6);
    figures.startMs.push_back(double(firstFrame - child.StartNs()) / 1e6);
    // Ask for the end; the program reports its peak on the way out.
    if (!child.Terminate())
        figures.failures++;
    long long peak = child.Expect("peak-kb", 2000);
    if (peak > 0)
        figures.peakKb.push_back(double(peak));
}

void MeasurePressesAndIdle(const Program& program, int presses, int idleSeconds, Figures& figures)
{
    Child child;
    if (!child.Start(program) || child.Expect("first-frame") < 0) {
        figures.failures++;
        return;
    }
    for (int i = 0; i < presses; i++) {
        Press(i, program.scale);
        long long latency = child.Expect("latency", 3000);
        if (latency < 0) {
            figures.failures++;
            break;
        }
        figures.latencyUs.push_back(double(latency) / 1e3);
    }
    // Move the pointer off the window, let everything settle, then watch.
    if (std::system("xdotool mousemove 1000 900") != 0)
        figures.failures++;
    usleep(300000);
    long before = child.CpuTicks();
    sleep(unsigned(idleSeconds));
    long after = child.CpuTicks();
    if (before >= 0 && after >= 0)
        figures.idleTicks = after - before;
    if (!child.Terminate())
        figures.failures++;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 10;
    int presses = 40;
    int idleSeconds = 10;
    std::vector<Program> programs;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg.rfind("--runs=", 0) == 0) {
            runs = std::max(1, std::atoi(arg.c_str() + 7));
        } else if (arg.rfind("--presses=", 0) == 0) {
            presses = std::max(1, std::atoi(arg.c_str() + 10));
        } else if (arg.rfind("--idle-seconds=", 0) == 0) {
            idleSeconds = std::max(1, std::atoi(arg.c_str() + 15));
        } else if (size_t equals = arg.find('='); equals != std::string::npos && equals > 0) {
            Program program;
            program.name = arg.substr(0, equals);
            std::string rest = arg.substr(equals + 1);
            size_t from = 0;
            for (;;) {
                size_t comma = rest.find(',', from);
                program.argv.push_back(rest.substr(from, comma - from));
                if (program.argv.back().rfind("--scale=", 0) == 0)
                    program.scale = std::max(1, std::atoi(program.argv.back().c_str() + 8));
                if (comma == std::string::npos)
                    break;
                from = comma + 1;
            }
            programs.push_back(program);
        } else {
            std::fprintf(stderr,
                         "usage: display-bench [--runs=N] [--presses=N] [--idle-seconds=N] "
                         "NAME=PROGRAM[,ARG...]...\n");
            return 2;
        }
    }
    if (programs.empty() || std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "display-bench: name the programs and run under an X server\n");
        return 2;
    }

    std::vector<Figures> figures(programs.size());
    // Alternate the programs so that a disturbance on the machine hits them alike.
    for (int run = 0; run < runs; run++)
        for (size_t p = 0; p < programs.size(); p++)
            MeasureStart(programs[p], figures[p]);
    for (size_t p = 0; p < programs.size(); p++)
        MeasurePressesAndIdle(programs[p], presses, idleSeconds, figures[p]);

    std::printf("%-12s %14s %14s %12s %18s %12s\n", "program", "to main", "first frame", "peak",
                "press->screen", "idle ticks");
    const Figures& base = figures[0];
    double baseStart = Median(base.startMs);
    double basePeak = Median(base.peakKb);
    double baseLatency = Median(base.latencyUs);
    int failures = 0;
    for (size_t p = 0; p < programs.size(); p++) {
        const Figures& f = figures[p];
        double start = Median(f.startMs), peak = Median(f.peakKb), latency = Median(f.latencyUs);
        std::printf("%-12s %11.2f ms %11.2f ms %9.2f MB %15.1f us %12ld\n", programs[p].name.c_str(),
                    Median(f.mainMs), start, peak / 1024, latency, f.idleTicks);
        if (p > 0)
            std::printf("%-12s %14s %13.2fx %11.2fx %17.2fx\n", "  ratio", "", start / baseStart,
                        peak / basePeak, latency / baseLatency);
        // A program at a scale is also held against the same program at scale 1.
        for (size_t q = 0; q < programs.size() && programs[p].scale > 1; q++) {
            if (programs[q].scale != 1 || programs[q].argv[0] != programs[p].argv[0])
                continue;
            const Figures& one = figures[q];
            std::printf("%-12s %14s %13.2fx %11.2fx %17.2fx\n", ("  vs " + programs[q].name).c_str(), "",
                        start / Median(one.startMs), peak / Median(one.peakKb),
                        latency / Median(one.latencyUs));
            break;
        }
        failures += f.failures;
    }
    std::printf("(medians of %d starts and %d presses; idle over %d s)\n", runs, presses, idleSeconds);
    if (failures > 0) {
        std::fprintf(stderr, "display-bench: %d runs failed (no report, or exit status not 0)\n",
                     failures);
        return 1;
    }
    return 0;
}
