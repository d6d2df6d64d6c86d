#include "app/Application.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/Roster.h"

BApplication* be_app = nullptr;

struct BApplication::Private {
    BString signature;
    // A mutex of its own, never the application's lock: a window that leaves
    // while the application waits for it must not need that lock.
    mutable std::mutex windowsMutex;
    std::vector<BLooper*> windows;
    bool readyToRunDone = false;
};

BApplication::BApplication(const char* signature) : BLooper("application"), fPrivate(new Private)
{
    if (signature == nullptr || strncmp(signature, "application/", 12) != 0)
        fprintf(stderr,
                "BApplication: \"%s\" is not an application signature\n",
                signature != nullptr ? signature : "(null)");
    fPrivate->signature.SetTo(signature);
    MarkAsApplication();
    if (be_app != nullptr)
        fprintf(stderr, "BApplication: a second application object replaces the first\n");
    be_app = this;
}

BApplication::~BApplication()
{
    if (be_app == this)
        be_app = nullptr;
    // Children started through the roster are not waited for past this point.
    BRoster::StopReaping();
    delete fPrivate;
}

thread_id BApplication::Run()
{
    // Ready-to-run comes first, before anything posted ahead of Run.
    thread_id id = BeginLoopHere(B_READY_TO_RUN);
    if (id < 0)
        return B_ERROR;
    MarkApplicationThread(true);
    Loop();

    // Quit without a quit request (or a window that appeared meanwhile) may
    // leave windows behind; they go now, asked nothing.
    QuitWindows(QuitMode::kForce);
    WaitForAllLoopers();
    MarkApplicationThread(false);
    EndLoopHere();
    return id;
}

void BApplication::Quit()
{
    // The application is deleted by whoever created it, never by its loop.
    SetQuitting();
}

void BApplication::ReadyToRun()
{
}

void BApplication::AboutRequested()
{
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (handler == nullptr || handler == this) {
        switch (message->what) {
            case B_READY_TO_RUN:
                if (!fPrivate->readyToRunDone) {
                    fPrivate->readyToRunDone = true;
                    ReadyToRun();
                }
                return;
            case B_QUIT_REQUESTED: {
                // The application's lock is not held while it waits for windows:
                // a window thread that needs it (or needs this thread) can go on.
                int32 held = ReleaseAllLocks();
                bool noneLeft = QuitWindows(QuitMode::kAsk);
                ReacquireLocks(held);
                if (noneLeft && QuitRequested())
                    Quit();
                return;
            }
            case B_ABOUT_REQUESTED:
                AboutRequested();
                return;
            default:
                break;
        }
    }
    BLooper::DispatchMessage(message, handler);
}

void BApplication::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

bool BApplication::QuitRequested()
{
    return true;
}

const char* BApplication::Signature() const
{
    return fPrivate->signature.String();
}

void BApplication::AddWindow(BLooper* window)
{
    if (window == nullptr || window == this)
        return;
    std::lock_guard<std::mutex> guard(fPrivate->windowsMutex);
    if (std::find(fPrivate->windows.begin(), fPrivate->windows.end(), window) == fPrivate->windows.end())
        fPrivate->windows.push_back(window);
}

void BApplication::RemoveWindow(BLooper* window)
{
    {
        std::lock_guard<std::mutex> guard(fPrivate->windowsMutex);
        auto found = std::find(fPrivate->windows.begin(), fPrivate->windows.end(), window);
        if (found == fPrivate->windows.end())
            return;
        fPrivate->windows.erase(found);
    }
    NotifyWaiters();
}

int32 BApplication::CountWindows() const
{
    std::lock_guard<std::mutex> guard(fPrivate->windowsMutex);
    return static_cast<int32>(fPrivate->windows.size());
}

BLooper* BApplication::WindowAt(int32 index) const
{
    std::lock_guard<std::mutex> guard(fPrivate->windowsMutex);
    if (index < 0 || index >= static_cast<int32>(fPrivate->windows.size()))
        return nullptr;
    return fPrivate->windows[index];
}

bool BApplication::IsWindow(BLooper* window) const
{
    return std::find(fPrivate->windows.begin(), fPrivate->windows.end(), window) != fPrivate->windows.end();
}

bool BApplication::QuitWindows(QuitMode mode)
{
    std::vector<BLooper*> windows;
    {
        std::lock_guard<std::mutex> guard(fPrivate->windowsMutex);
        windows = fPrivate->windows;
    }

    struct Attempt {
        BApplication* application;
        BLooper* window;
        bool gone;
        bool locked;
    };
    // Newest first: an alert or a modal window is newer than the window that
    // waits for it, and that window can only be quit once it has been answered.
    for (auto each = windows.rbegin(); each != windows.rend(); ++each) {
        BLooper* window = *each;
        Attempt attempt{this, window, false, false};
        // Only try the window's lock, under the list's mutex: a window cannot be
        // freed while it is listed, and a window thread busy in a handler that
        // waits for this thread (an alert waiting for display input) gets that
        // input served while the attempt waits.
        WaitUntil(
            [](void* context) {
                Attempt* a = static_cast<Attempt*>(context);
                std::lock_guard<std::mutex> guard(a->application->fPrivate->windowsMutex);
                if (!a->application->IsWindow(a->window)) {
                    a->gone = true;
                    return true;
                }
                a->locked = a->window->TryLock();
                return a->locked;
            },
            &attempt);
        if (attempt.gone)
            continue;
        if (window->IsQuitting()) {
            // It quit by itself and only waits for its lock to delete itself.
            window->ReleaseAllLocks();
            attempt.locked = false;
            WaitUntil(
                [](void* context) {
                    Attempt* a = static_cast<Attempt*>(context);
                    std::lock_guard<std::mutex> guard(a->application->fPrivate->windowsMutex);
                    return !a->application->IsWindow(a->window);
                },
                &attempt);
            continue;
        }
        if (mode == QuitMode::kForce || window->QuitRequested())
            window->Quit();
        else
            window->Unlock();
    }
    return CountWindows() == 0;
}

void BApplication::SetEventSource(AppEventSource* source)
{
    SetSource(source);
}

AppEventSource* BApplication::EventSource()
{
    return Source();
}
