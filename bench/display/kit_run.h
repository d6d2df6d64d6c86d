#pragma once

// How the two programs on our toolkit (kit_window.cpp, game_window.cpp) report
// what the display presents and run their application on it, so that both
// measure the same way.
#include <cstdint>
#include <memory>
#include <utility>

#include "display/Display.h"

#include "report.h"

// The display's present observer: the first present, then every press's
// latency.
class PresentReport {
public:
    explicit PresentReport(const Report& report) : fReport(report) {}

    void Presented(int64_t sincePressNs)
    {
        if (fFirst) {
            fFirst = false;
            fReport.Line("first-frame", MonotonicNanoseconds());
        }
        if (sincePressNs >= 0)
            fReport.Line("latency", sincePressNs);
    }

private:
    const Report& fReport;
    bool fFirst = true;
};

// Installs the display, runs the application to its end and reports the peak
// memory once the display is gone.
template <typename RunApplication>
void RunOnDisplay(const Report& report, std::unique_ptr<Display> display, RunApplication run)
{
    Display::Install(std::move(display));
    run();
    Display::Install(nullptr);
    report.Line("peak-kb", PeakKilobytes());
}
