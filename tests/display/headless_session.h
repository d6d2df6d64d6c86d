#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/Application.h"
#include "display/headless/HeadlessDisplay.h"

// A headless world for window tests and benchmarks: installs a HeadlessDisplay,
// runs an application's loop on a thread of its own (standing in for the main
// thread), and ends it cleanly.
//
//   HeadlessSession session;                       // display first
//   session.Start(std::make_unique<TApp>());       // returns after ReadyToRun
//   session.Display().InjectPress(BPoint(110, 200));
//   session.Idle();                                // everything handled and painted
//   session.Quit();                                // quit request, Run returned
class HeadlessSession {
public:
    HeadlessSession();
    // Quits a running application, waits for every looper thread, removes the display.
    ~HeadlessSession();

    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    HeadlessDisplay& Display() { return *fDisplay; }

    // Runs app->Run() on a new thread; returns true once ReadyToRun has run and the
    // loop sleeps. Without an argument a plain application is started.
    bool Start(std::unique_ptr<BApplication> app = nullptr);
    BApplication* App() const { return fApp.get(); }

    // Waits until everything is handled and painted (HeadlessDisplay::WaitForIdle).
    bool Idle(int32 timeoutMs = 10000);

    // Posts B_QUIT_REQUESTED to the application and waits until Run has returned;
    // false (and a message) when it did not within timeoutMs.
    bool Quit(int32 timeoutMs = 10000);
    // Whether Run has returned.
    bool Finished() const;

    // Writes a PNG of every window to <prefix>-<n>-<title>.png in the working
    // directory (for a failing test) and prints the paths.
    void DumpWindows(const std::string& prefix) const;

private:
    HeadlessDisplay* fDisplay;
    std::unique_ptr<BApplication> fApp;
    std::thread fLoop;
    mutable std::mutex fMutex;
    std::condition_variable fEnded;
    bool fFinished = false;
};
