#include "headless_session.h"

#include <chrono>
#include <cstdio>

#include "app/Message.h"
#include "interface/InterfaceDefs.h"

namespace {

constexpr bigtime_t kPlayersClickSpeed = 500000;

}  // namespace

// A test presses a window's buttons as soon as it is idle, which for a
// player would be a click in flight; the test of that sets its own time.
HeadlessSession::HeadlessSession() : fDisplay(HeadlessDisplay::InstallNew())
{
    set_click_speed(0);
}

HeadlessSession::~HeadlessSession()
{
    // Quit joins the loop when it ends in time; a loop that hangs is joined here.
    if (fApp != nullptr && fLoop.joinable()) {
        Quit();
        if (fLoop.joinable())
            fLoop.join();
    }
    fApp.reset();
    BLooper::WaitForAllLoopers();
    Display::Install(nullptr);
    set_click_speed(kPlayersClickSpeed);
}

bool HeadlessSession::Start(std::unique_ptr<BApplication> app)
{
    if (fApp != nullptr)
        return false;
    fApp = app != nullptr ? std::move(app) : std::make_unique<BApplication>("application/x-vnd.Ruxel-test");
    BApplication* raw = fApp.get();
    fLoop = std::thread([this, raw] {
        raw->Run();
        std::lock_guard<std::mutex> guard(fMutex);
        fFinished = true;
        fEnded.notify_all();
    });
    if (!fDisplay->WaitForApplicationLoop()) {
        fprintf(stderr, "HeadlessSession: the application's loop did not start\n");
        return false;
    }
    return Idle();
}

bool HeadlessSession::Idle(int32 timeoutMs)
{
    return fDisplay->WaitForIdle(timeoutMs);
}

bool HeadlessSession::Quit(int32 timeoutMs)
{
    if (fApp == nullptr)
        return true;
    if (!Finished())
        fApp->PostMessage(B_QUIT_REQUESTED);
    std::unique_lock<std::mutex> lock(fMutex);
    if (!fEnded.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return fFinished; })) {
        fprintf(stderr, "HeadlessSession: Run did not return %d ms after the quit request\n", int(timeoutMs));
        return false;
    }
    lock.unlock();
    if (fLoop.joinable())
        fLoop.join();
    return true;
}

bool HeadlessSession::Finished() const
{
    std::lock_guard<std::mutex> guard(fMutex);
    return fFinished;
}

void HeadlessSession::DumpWindows(const std::string& prefix) const
{
    int n = 0;
    for (const Display::WindowInfo& info : fDisplay->Windows()) {
        std::string title = info.title.String();
        for (char& c : title) {
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
                c = '_';
        }
        std::string path = prefix + "-" + std::to_string(n++) + "-" + title + ".png";
        if (fDisplay->WritePng(info.id, path.c_str()) == B_OK)
            fprintf(stderr, "window \"%s\" written to %s\n", info.title.String(), path.c_str());
    }
}
