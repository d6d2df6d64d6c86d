#pragma once

// What the display benchmark's programs tell the runner (display_bench.cpp): one
// "name value" line per figure, written to the descriptor named by --report-fd=N:
//   main <CLOCK_MONOTONIC ns when main began>
//   first-frame <CLOCK_MONOTONIC ns after the first present>
//   latency <ns from dequeuing a press to the presented change>
//   peak-kb <VmHWM at exit>
// Without that option nothing is written.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

inline int64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The peak resident set of this process (VmHWM), in kB; 0 if unreadable.
inline long PeakKilobytes()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kilobytes = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kilobytes;
}

class Report {
public:
    Report(int argc, char** argv)
    {
        for (int i = 1; i < argc; i++) {
            if (std::strncmp(argv[i], "--report-fd=", 12) == 0) {
                char* end = nullptr;
                long fd = std::strtol(argv[i] + 12, &end, 10);
                if (end != argv[i] + 12 && *end == '\0' && fd > 2 && fd < 1024)
                    fFd = int(fd);
            }
        }
        // What loading the program cost before main ran: libraries, relocations,
        // static constructors.
        Line("main", MonotonicNanoseconds());
    }

    bool Enabled() const { return fFd >= 0; }

    // One write per line, so lines from two threads never interleave.
    void Line(const char* name, long long value) const
    {
        if (fFd < 0)
            return;
        char text[96];
        int length = std::snprintf(text, sizeof text, "%s %lld\n", name, value);
        if (length > 0 && write(fFd, text, size_t(length)) < 0) {
            // The runner went away; there is no one left to tell.
        }
    }

private:
    int fFd = -1;
};
