// Quitting: the application's quit request, a window quitting from its own
// handler, a window that refuses, and the close box.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "app/Message.h"
#include "headless_fixture.h"
#include "interface/View.h"
#include "interface/Window.h"

namespace {

std::atomic<int> gDestroyed{0};

std::atomic<int> gAsked{0};

class Closable : public BWindow {
public:
    Closable(const char* title, BRect frame, bool agrees = true, window_type type = B_TITLED_WINDOW, uint32 flags = 0)
        : BWindow(frame, title, type, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | flags),
          fAgrees(agrees)
    {
        AddChild(new BView(Bounds(), "content", B_FOLLOW_ALL_SIDES, B_WILL_DRAW));
    }
    ~Closable() override { gDestroyed.fetch_add(1); }
    bool QuitRequested() override
    {
        gAsked.fetch_add(1);
        return fAgrees.load();
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->what == 'shut') {
            Quit();
            // Still alive here: the window is deleted only after this handler.
            fAfterQuit = FindView("content") != nullptr;
            return;
        }
        if (message->what == 'agre') {
            fAgrees.store(true);
            return;
        }
        BWindow::MessageReceived(message);
    }
    std::atomic<bool> fAgrees;
    bool fAfterQuit = false;
};

}  // namespace

TEST(WindowQuit, QuitRequestClosesEveryWindowAndRunReturnsWithNoThreadLeft)
{
    gDestroyed = 0;
    {
        HeadlessSession session;
        ASSERT_TRUE(session.Start());
        (new Closable("one", BRect(10, 10, 109, 109)))->Show();
        (new Closable("two", BRect(200, 10, 299, 109)))->Show();
        new Closable("never shown", BRect(0, 0, 9, 9));
        ASSERT_TRUE(session.Idle());
        EXPECT_EQ(session.Display().Windows().size(), 3u);
        EXPECT_EQ(BLooper::CountRunningLoopers(), 2);

        ASSERT_TRUE(session.Quit());
        EXPECT_EQ(gDestroyed.load(), 3);
        EXPECT_EQ(BLooper::CountRunningLoopers(), 0);
        EXPECT_TRUE(session.Display().Windows().empty());
    }
}

TEST(WindowQuit, RefusingWindowKeepsTheApplicationRunningUntilItAgrees)
{
    gDestroyed = 0;
    HeadlessSession session;
    ASSERT_TRUE(session.Start());
    Closable* stubborn = new Closable("stubborn", BRect(10, 10, 109, 109), false);
    stubborn->Show();
    (new Closable("willing", BRect(200, 10, 299, 109)))->Show();
    ASSERT_TRUE(session.Idle());

    session.App()->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(session.Idle());
    EXPECT_FALSE(session.Finished());
    EXPECT_EQ(gDestroyed.load(), 1) << "the willing window went";
    ASSERT_EQ(session.Display().Windows().size(), 1u);
    EXPECT_EQ(session.Display().Windows()[0].title, "stubborn");

    // The close box asks the same question.
    EXPECT_TRUE(session.Display().InjectClose(stubborn->DisplayId()));
    ASSERT_TRUE(session.Idle());
    EXPECT_EQ(gDestroyed.load(), 1);
    stubborn->PostMessage('agre');
    ASSERT_TRUE(session.Idle());
    EXPECT_TRUE(session.Display().InjectClose(stubborn->DisplayId()));
    ASSERT_TRUE(session.Idle());
    EXPECT_EQ(gDestroyed.load(), 2);
    EXPECT_TRUE(session.Display().Windows().empty());
    EXPECT_TRUE(session.Quit());
}

TEST(WindowQuit, WindowQuittingFromItsHandlerIsDeletedAfterTheHandler)
{
    gDestroyed = 0;
    HeadlessSession session;
    ASSERT_TRUE(session.Start());
    Closable* window = new Closable("self", BRect(10, 10, 109, 109));
    window->Show();
    ASSERT_TRUE(session.Idle());
    // Input aimed at the window while it goes must be harmless.
    Display::WindowId id = window->DisplayId();
    window->PostMessage('shut');
    for (int i = 0; i < 50; ++i)
        session.Display().InjectPress(BPoint(50, 50));
    ASSERT_TRUE(session.Idle());
    EXPECT_EQ(gDestroyed.load(), 1);
    EXPECT_FALSE(session.Display().InjectClose(id));
    EXPECT_EQ(session.App()->CountWindows(), 0);
    EXPECT_TRUE(session.Quit());
}

TEST(WindowQuit, QuitQueuedBeforeTheFirstShowLeavesShowNothingToTouch)
{
    // The quit is handled as soon as Show starts the thread; Show must be done
    // with the window by then (ASan and TSan see it otherwise).
    gDestroyed = 0;
    HeadlessSession session;
    ASSERT_TRUE(session.Start());
    constexpr int kWindows = 100;
    for (int i = 0; i < kWindows; ++i) {
        Closable* window = new Closable("early quit", BRect(10, 10, 49, 49));
        window->PostMessage(B_QUIT_REQUESTED);
        window->Show();
    }
    ASSERT_TRUE(session.Idle());
    EXPECT_EQ(gDestroyed.load(), kWindows);
    EXPECT_EQ(session.App()->CountWindows(), 0);
    EXPECT_TRUE(session.Quit());
}

TEST(WindowQuit, QuitRequestMeetingWindowsThatQuitThemselvesSkipsTheGoneOnes)
{
    // A dialog's OK quits its window while the application's quit request walks
    // the windows: each is either asked or found gone, never locked after it went.
    gDestroyed = 0;
    HeadlessSession session;
    ASSERT_TRUE(session.Start());
    constexpr int kWindows = 40;
    std::vector<Closable*> windows;
    for (int i = 0; i < kWindows; ++i) {
        windows.push_back(new Closable("dialog", BRect(10, 10, 49, 49)));
        windows.back()->Show();
    }
    ASSERT_TRUE(session.Idle());
    // Every other window quits itself while the quit request walks the list; no
    // pointer of ours is used after the request, a window may be gone by then.
    for (int i = 0; i < kWindows; i += 2)
        windows[i]->PostMessage('shut');
    ASSERT_TRUE(session.Quit());
    EXPECT_EQ(gDestroyed.load(), kWindows);
    EXPECT_EQ(BLooper::CountRunningLoopers(), 0);
}

TEST(WindowQuit, WindowsWithoutACloseBoxIgnoreCloseRequestsAndGoWithTheApplication)
{
    struct Case {
        const char* name;
        window_type type;
        uint32 flags;
    };
    const Case kCases[] = {
        {"modal window", B_MODAL_WINDOW, 0},
        {"titled window that is not closable", B_TITLED_WINDOW, B_NOT_CLOSABLE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        gDestroyed = 0;
        gAsked = 0;
        HeadlessSession session;
        ASSERT_TRUE(session.Start());
        Closable* owner = new Closable("owner", BRect(10, 10, 209, 209));
        owner->Show();
        Closable* dialog = new Closable("dialog", BRect(50, 50, 149, 149), true, c.type, c.flags);
        dialog->Show();
        ASSERT_TRUE(session.Idle());

        EXPECT_FALSE(session.Display().InjectClose(dialog->DisplayId()));
        ASSERT_TRUE(session.Idle());
        EXPECT_EQ(gAsked.load(), 0) << "the close request never reached the window";
        EXPECT_EQ(gDestroyed.load(), 0);
        EXPECT_NE(session.Display().FindWindow("dialog"), 0u);

        // The application's own quit request still closes it, asking it first.
        ASSERT_TRUE(session.Quit());
        EXPECT_EQ(gDestroyed.load(), 2);
        EXPECT_EQ(gAsked.load(), 2);
    }
}
