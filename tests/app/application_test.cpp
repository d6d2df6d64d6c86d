#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"

namespace {

const char* const kSignature = "application/x-vnd.Test-Loop";

// Records what reaches the application, in order.
class RecordingApp : public BApplication {
public:
    RecordingApp() : BApplication(kSignature) {}
    std::vector<std::string> events;
    std::function<void()> onReady;
    std::function<void(BMessage*)> onMessage;

    void ReadyToRun() override
    {
        events.push_back("ready");
        if (onReady)
            onReady();
    }
    void AboutRequested() override { events.push_back("about"); }
    void MessageReceived(BMessage* message) override
    {
        events.push_back("message");
        if (onMessage)
            onMessage(message);
        BApplication::MessageReceived(message);
    }
};

// What the stand-in windows report; it outlives them.
struct Tally {
    std::atomic<int> destroyed{0};
    std::atomic<int> asked{0};
    std::atomic<int> askedUnlocked{0};
};

// A plain looper registered as a window, the way a window registers itself.
class StandInWindow : public BLooper {
public:
    enum Answer { kAgree, kRefuseOnce, kRepostAndAgree };

    StandInWindow(Answer answer, Tally* tally) : fAnswer(answer), fTally(tally) { be_app->AddWindow(this); }
    ~StandInWindow() override
    {
        be_app->RemoveWindow(this);
        fTally->destroyed.fetch_add(1);
    }
    bool QuitRequested() override
    {
        ++fAsked;
        fTally->asked.fetch_add(1);
        if (!IsLocked())
            fTally->askedUnlocked.fetch_add(1);
        switch (fAnswer) {
            case kRefuseOnce:
                return fAsked > 1;
            case kRepostAndAgree:
                be_app->PostMessage(B_QUIT_REQUESTED);
                return true;
            case kAgree:
                break;
        }
        return true;
    }

private:
    Answer fAnswer;
    Tally* fTally;
    int fAsked = 0;
};

}  // namespace

TEST(Application, ReadyToRunComesFirstAndOnce)
{
    RecordingApp* app = new RecordingApp;
    EXPECT_EQ(be_app, app);
    EXPECT_STREQ(app->Signature(), kSignature);
    // Posted before Run, still handled after ReadyToRun.
    app->PostMessage('erly');
    app->onReady = [app] {
        app->PostMessage(B_ABOUT_REQUESTED);
        app->PostMessage(B_READY_TO_RUN);
        app->PostMessage(B_QUIT_REQUESTED);
    };
    app->Run();
    EXPECT_EQ(app->events, (std::vector<std::string>{"ready", "message", "about"}));
    delete app;
    EXPECT_EQ(be_app, nullptr);
}

TEST(Application, QuitRequestQuitsAgreeingWindowsAndEndsRun)
{
    Tally tally;
    RecordingApp* app = new RecordingApp;
    StandInWindow* agreeing = new StandInWindow(StandInWindow::kAgree, &tally);
    // The game window's way: post the request again, then agree.
    StandInWindow* reposting = new StandInWindow(StandInWindow::kRepostAndAgree, &tally);
    // Registered but never run, like a window that was never shown.
    new StandInWindow(StandInWindow::kAgree, &tally);
    agreeing->Run();
    reposting->Run();
    EXPECT_EQ(app->CountWindows(), 3);
    EXPECT_EQ(app->WindowAt(3), nullptr);

    app->onReady = [app] { app->PostMessage(B_QUIT_REQUESTED); };
    app->Run();

    EXPECT_EQ(tally.destroyed.load(), 3);
    EXPECT_EQ(tally.asked.load(), 3);
    EXPECT_EQ(tally.askedUnlocked.load(), 0);
    EXPECT_EQ(app->CountWindows(), 0);
    EXPECT_EQ(BLooper::CountRunningLoopers(), 0);
    delete app;
}

TEST(Application, RefusingWindowKeepsTheApplicationRunning)
{
    Tally tally;
    RecordingApp* app = new RecordingApp;
    StandInWindow* window = new StandInWindow(StandInWindow::kRefuseOnce, &tally);
    window->Run();

    int checks = 0;
    int windowsAtCheck = -1;
    app->onReady = [&] {
        app->PostMessage(B_QUIT_REQUESTED);
        app->PostMessage('chck');
    };
    app->onMessage = [&](BMessage* message) {
        if (message->what != 'chck')
            return;
        // Reached only because the refusal kept the loop going.
        ++checks;
        windowsAtCheck = app->CountWindows();
        app->PostMessage(B_QUIT_REQUESTED);
    };
    app->Run();

    EXPECT_EQ(checks, 1);
    EXPECT_EQ(windowsAtCheck, 1);
    EXPECT_EQ(tally.asked.load(), 2);
    EXPECT_EQ(tally.destroyed.load(), 1);
    EXPECT_EQ(BLooper::CountRunningLoopers(), 0);
    delete app;
}

TEST(Application, AppThatRefusesItselfKeepsRunning)
{
    struct Stubborn : RecordingApp {
        int asked = 0;
        bool QuitRequested() override { return ++asked > 1; }
    };
    Stubborn* app = new Stubborn;
    app->onReady = [app] {
        app->PostMessage(B_QUIT_REQUESTED);
        app->PostMessage(B_QUIT_REQUESTED);
    };
    app->Run();
    EXPECT_EQ(app->asked, 2);
    delete app;
}

namespace {

// Stands in for a display: the loop sleeps here, Wake ends the sleep. When a
// window asks for input, the next wait delivers it, as the main thread would.
class FakeSource : public AppEventSource {
public:
    void WaitAndDispatch() override
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fSleeping = true;
        fCondition.notify_all();
        fCondition.wait(lock, [&] { return fWoken || fInputWanted; });
        fSleeping = false;
        fWoken = false;
        if (fInputWanted) {
            fInputWanted = false;
            fInputDelivered = true;
            fCondition.notify_all();
        }
        waits.fetch_add(1);
    }
    void Wake() override
    {
        std::lock_guard<std::mutex> guard(fMutex);
        fWoken = true;
        wakes.fetch_add(1);
        fCondition.notify_all();
    }
    // Any thread: blocks until the loop sleeps here, so only a Wake can end it.
    void WaitUntilSleeping()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fCondition.wait(lock, [&] { return fSleeping; });
    }
    // Any thread: blocks until the main thread has served the request.
    void WaitForInput()
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fInputWanted = true;
        fCondition.notify_all();
        fCondition.wait(lock, [&] { return fInputDelivered; });
    }

    std::atomic<int> wakes{0};
    std::atomic<int> waits{0};

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    bool fWoken = false;
    bool fSleeping = false;
    bool fInputWanted = false;
    bool fInputDelivered = false;
};

}  // namespace

TEST(Application, PostingFromAnotherThreadWakesTheEventSource)
{
    FakeSource source;
    BApplication::SetEventSource(&source);
    RecordingApp* app = new RecordingApp;
    std::thread poster;
    app->onReady = [&] {
        poster = std::thread([app, &source] {
            source.WaitUntilSleeping();
            app->PostMessage('ping');
        });
    };
    app->onMessage = [app](BMessage* message) {
        if (message->what == 'ping')
            app->PostMessage(B_QUIT_REQUESTED);
    };
    app->Run();
    poster.join();

    EXPECT_EQ(app->events, (std::vector<std::string>{"ready", "message"}));
    EXPECT_GE(source.wakes.load(), 1);
    delete app;
    BApplication::SetEventSource(nullptr);
}

TEST(Application, QuitWhileAWindowWaitsForDisplayInputDoesNotDeadlock)
{
    // The window's handler blocks until the main thread serves display input,
    // and it asks the application to quit meanwhile. The application must keep
    // serving the source while it waits for that window's lock.
    struct ModalWindow : StandInWindow {
        FakeSource* source;
        ModalWindow(FakeSource* s, Tally* tally) : StandInWindow(kAgree, tally), source(s) {}
        void MessageReceived(BMessage* message) override
        {
            if (message->what != 'modl')
                return;
            be_app->PostMessage(B_QUIT_REQUESTED);
            source->WaitForInput();
        }
    };

    FakeSource source;
    BApplication::SetEventSource(&source);
    Tally tally;
    RecordingApp* app = new RecordingApp;
    ModalWindow* window = new ModalWindow(&source, &tally);
    window->Run();
    app->onReady = [window] { window->PostMessage('modl'); };
    app->Run();

    EXPECT_EQ(tally.destroyed.load(), 1);
    EXPECT_EQ(tally.asked.load(), 1);
    delete app;
    BApplication::SetEventSource(nullptr);
}

TEST(Application, QuitAsksNewerWindowsFirstSoAnOwnerWaitingForItsAlertIsFreed)
{
    // The owner's handler waits until the newer window (its alert) is gone, the
    // way a window waits in an alert's Go. Asking the owner first would wait for
    // it for ever; asking the alert first ends the wait.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool alertGone = false;
    };
    struct AlertWindow : StandInWindow {
        Gate* gate;
        AlertWindow(Gate* g, Tally* tally) : StandInWindow(kAgree, tally), gate(g) {}
        ~AlertWindow() override
        {
            std::lock_guard<std::mutex> lock(gate->mutex);
            gate->alertGone = true;
            gate->changed.notify_all();
        }
    };
    struct OwnerWindow : StandInWindow {
        Gate* gate;
        OwnerWindow(Gate* g, Tally* tally) : StandInWindow(kAgree, tally), gate(g) {}
        void MessageReceived(BMessage* message) override
        {
            if (message->what != 'wait')
                return;
            be_app->PostMessage(B_QUIT_REQUESTED);
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->changed.wait(lock, [this] { return gate->alertGone; });
        }
    };

    Gate gate;
    Tally tally;
    RecordingApp* app = new RecordingApp;
    OwnerWindow* owner = new OwnerWindow(&gate, &tally);
    AlertWindow* alert = new AlertWindow(&gate, &tally);
    owner->Run();
    alert->Run();
    app->onReady = [owner] { owner->PostMessage('wait'); };
    app->Run();

    EXPECT_EQ(tally.destroyed.load(), 2);
    EXPECT_EQ(BLooper::CountRunningLoopers(), 0);
    delete app;
}
