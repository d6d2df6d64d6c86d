#pragma once

#include "app/Looper.h"

// What the application's loop waits on besides its own queue. A display plugs
// one in before the application is created: the loop then sleeps in the display's
// wait, and posting to the application wakes it, so nothing polls.
class AppEventSource {
public:
    virtual ~AppEventSource() = default;

    // Main thread only: blocks until Wake() has been called or native events are
    // pending, handles those events (turning input into posted messages), returns.
    virtual void WaitAndDispatch() = 0;
    // Main thread only, inside a handler: the application waits for another
    // thread (a window's lock or its end) and serves the source meanwhile. The
    // loop is busy then, not idle; by default the wait is WaitAndDispatch.
    virtual void WaitAndDispatchInHandler() { WaitAndDispatch(); }
    // Any thread: makes the current or the next wait return soon.
    virtual void Wake() = 0;
};

class BApplication : public BLooper {
public:
    explicit BApplication(const char* signature);
    ~BApplication() override;

    // Runs the loop in the calling thread; returns once the application has quit
    // and every looper thread has ended (windows still registered then are quit
    // without being asked).
    thread_id Run() override;
    // Ends the loop after the current message; from another thread it returns
    // at once. The application object is never deleted by its loop.
    void Quit() override;

    // Called once, in the loop's thread, when the loop is ready.
    virtual void ReadyToRun();
    virtual void AboutRequested();

    // B_READY_TO_RUN calls ReadyToRun (once), B_ABOUT_REQUESTED AboutRequested.
    // B_QUIT_REQUESTED asks every window's QuitRequested (with the window locked),
    // quits those that agree, and, when none is left, ends Run if the
    // application's own QuitRequested agrees. Meanwhile the application's lock is
    // not held, and the event source is served while a window's lock is awaited.
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    const char* Signature() const;

    // Windows register themselves so that a quit request reaches them.
    void AddWindow(BLooper* window);
    void RemoveWindow(BLooper* window);
    int32 CountWindows() const;
    BLooper* WindowAt(int32 index) const;

    static void SetEventSource(AppEventSource* source);
    static AppEventSource* EventSource();

private:
    struct Private;
    Private* fPrivate;

    // Asks (or, when the loop has ended, simply tells) every window to quit;
    // returns whether none is left.
    enum class QuitMode { kAsk, kForce };
    bool QuitWindows(QuitMode mode);
    bool IsWindow(BLooper* window) const;
};

extern BApplication* be_app;
