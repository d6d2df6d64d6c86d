// Input routing in a window: presses to the view under the point, releases to the
// pressed view, keys to focus, Tab order, Enter, shortcuts, and the modal rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Message.h"
#include "headless_fixture.h"
#include "interface/Button.h"
#include "interface/InterfaceDefs.h"
#include "interface/View.h"
#include "interface/Window.h"

namespace {

// Writes what happens to it into a shared log, as "name:event".
class LogView : public BView {
public:
    LogView(BRect frame, const char* name, uint32 flags, std::vector<std::string>* log)
        : BView(frame, name, B_FOLLOW_NONE, flags),
          fLog(log)
    {
    }
    void MouseDown(BPoint where) override { Note("down", where); }
    void MouseUp(BPoint where) override { Note("up", where); }
    void KeyDown(const char* bytes, int32 numBytes) override
    {
        std::string key(bytes, size_t(numBytes));
        if (key == "\t")
            key = "tab";
        else if (key == "\n")
            key = "enter";
        else if (key == "\x1b")
            key = "escape";
        fLog->push_back(std::string(Name()) + ":key " + key);
    }
    bool HandleShortcut(char letter) override
    {
        if (letter != 'N')
            return false;
        fLog->push_back(std::string(Name()) + ":shortcut N");
        return true;
    }

private:
    void Note(const char* what, BPoint where)
    {
        fLog->push_back(std::string(Name()) + ":" + what + " " + std::to_string(int(where.x)) + ","
                        + std::to_string(int(where.y)));
    }
    std::vector<std::string>* fLog;
};

// Logs the commands it receives, as "window:<code>".
class LogWindow : public BWindow {
public:
    LogWindow(std::vector<std::string>* log)
        : BWindow(BRect(100, 100, 299, 199), "input", B_TITLED_WINDOW, 0),
          fLog(log)
    {
    }
    void MessageReceived(BMessage* message) override
    {
        const char* bytes = nullptr;
        if (message->what == 'okay')
            fLog->push_back("window:okay");
        else if (message->what == B_KEY_DOWN && message->FindString("bytes", &bytes) == B_OK)
            fLog->push_back(std::string("window:key ") + (bytes[0] == '\n' ? "enter" : bytes));
        else
            BWindow::MessageReceived(message);
    }

private:
    std::vector<std::string>* fLog;
};

class Input : public HeadlessTest {
protected:
    // A window at (100, 100): "a" (10, 10)-(59, 59) holding "a1" (5, 5)-(24, 24)
    // and "a2" (25, 5)-(44, 24); "b" (70, 10)-(119, 59); "ok" a stand-in button;
    // navigable views: a1, a2, b, the button "ok" in that order (depth first).
    BWindow* Build()
    {
        window = new LogWindow(&log);
        a = new LogView(BRect(10, 10, 59, 59), "a", 0, &log);
        a1 = new LogView(BRect(5, 5, 24, 24), "a1", B_NAVIGABLE, &log);
        a2 = new LogView(BRect(25, 5, 44, 24), "a2", B_NAVIGABLE, &log);
        b = new LogView(BRect(70, 10, 119, 59), "b", B_NAVIGABLE | B_NAVIGABLE_JUMP, &log);
        jump = new LogView(BRect(130, 10, 139, 19), "jump", B_NAVIGABLE_JUMP, &log);
        ok = new BButton(BRect(150, 70, 189, 89), "ok", "OK", new BMessage('okay'));
        menu = new LogView(BRect(0, 0, 199, 4), "menu", 0, &log);
        window->AddChild(a);
        a->AddChild(a1);
        a->AddChild(a2);
        window->AddChild(b);
        window->AddChild(jump);
        window->AddChild(ok);
        window->AddChild(menu);
        return window;
    }
    std::vector<std::string> Take()
    {
        EXPECT_TRUE(Idle());
        window->Lock();
        std::vector<std::string> taken;
        taken.swap(log);
        window->Unlock();
        return taken;
    }

    BWindow* window = nullptr;
    LogView *a, *a1, *a2, *b, *jump, *menu;
    BButton* ok;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(Input, PressGoesToTheViewUnderItAndReleaseToThePressedView)
{
    Build()->Show();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Display().InjectPress(BPoint(100 + 16, 100 + 17)));
    EXPECT_EQ(Take(), (Log{"a1:down 1,2", "a1:up 1,2"}));

    // Released over another view, and then outside the window altogether.
    Display().InjectMouseDown(BPoint(100 + 36, 100 + 16));
    Display().InjectMouseUp(BPoint(100 + 80, 100 + 20));
    EXPECT_EQ(Take(), (Log{"a2:down 1,1", "a2:up 45,5"}));
    Display().InjectMouseDown(BPoint(100 + 75, 100 + 15));
    Display().InjectMouseUp(BPoint(20, 20));
    EXPECT_EQ(Take(), (Log{"b:down 5,5", "b:up -150,-90"}));

    // A press on the window where no view lies goes nowhere.
    EXPECT_TRUE(Display().InjectPress(BPoint(100 + 5, 100 + 90)));
    EXPECT_EQ(Take(), Log{});

    window->Lock();
    window->Quit();
}

TEST_F(Input, KeysFollowFocusTabOrderDefaultButtonAndShortcuts)
{
    Build()->Show();
    ASSERT_TRUE(Idle());
    auto focus = [&] {
        window->Lock();
        BView* view = window->CurrentFocus();
        std::string name = view != nullptr ? view->Name() : "(none)";
        window->Unlock();
        return name;
    };
    EXPECT_EQ(focus(), "(none)");
    Display().InjectKey("x");
    EXPECT_EQ(Take(), (Log{"window:key x"})) << "no focus view: the window takes the key";

    // Tab walks the navigable views in the order added, depth first, and wraps;
    // a view that is only B_NAVIGABLE_JUMP is skipped.
    const char* kForward[] = {"a1", "a2", "b", "ok", "a1"};
    for (const char* expected : kForward) {
        Display().InjectKey("\t");
        ASSERT_TRUE(Idle());
        EXPECT_EQ(focus(), expected);
    }
    Display().InjectKey("\t", B_SHIFT_KEY);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(focus(), "ok") << "Shift+Tab goes back, wrapping";
    window->Lock();
    b->MakeFocus();
    EXPECT_TRUE(b->IsFocus());
    EXPECT_FALSE(ok->IsFocus());
    window->Unlock();

    // Escape and ordinary characters go to the focus view; without a default
    // button Enter does too.
    Display().InjectKey("\x1b");
    Display().InjectText("é1");
    Display().InjectKey("\n");
    EXPECT_EQ(Take(), (Log{"b:key escape", "b:key é", "b:key 1", "b:key enter"}));

    // With a default button, Enter presses it wherever the focus is.
    window->Lock();
    window->SetDefaultButton(ok);
    EXPECT_EQ(window->DefaultButton(), ok);
    window->Unlock();
    Display().InjectKey("\n");
    EXPECT_EQ(Take(), (Log{"window:okay"}));

    // Ctrl + letter: the key menu bar first; what it refuses goes to the focus view.
    Display().InjectKey("n", B_COMMAND_KEY);
    EXPECT_EQ(Take(), (Log{"b:key n"})) << "no key menu bar yet";
    window->Lock();
    window->SetKeyMenuBar(menu);
    window->Unlock();
    Display().InjectKey("n", B_COMMAND_KEY);
    Display().InjectKey("v", B_COMMAND_KEY);
    EXPECT_EQ(Take(), (Log{"menu:shortcut N", "b:key v"}));

    // Removing views clears the window's pointers to them.
    window->Lock();
    window->RemoveChild(ok);
    EXPECT_EQ(window->DefaultButton(), nullptr);
    window->RemoveChild(b);
    EXPECT_EQ(window->CurrentFocus(), nullptr);
    window->RemoveChild(menu);
    EXPECT_EQ(window->KeyMenuBar(), nullptr);
    window->Unlock();
    delete ok;
    delete b;
    delete menu;
    Display().InjectKey("n", B_COMMAND_KEY);
    Display().InjectKey("\n");
    EXPECT_EQ(Take(), (Log{"window:key n", "window:key enter"}));

    window->Lock();
    window->Quit();
}

TEST_F(Input, WhileAModalWindowIsShownTheOthersGetNoInput)
{
    Build()->Show();
    ASSERT_TRUE(Idle());
    window->Lock();
    a1->MakeFocus();
    window->Unlock();

    std::vector<std::string> modalLog;
    BWindow* modal = new BWindow(BRect(400, 100, 499, 199), "modal", 3, B_NOT_RESIZABLE);
    EXPECT_TRUE(modal->IsModal());
    LogView* inModal = new LogView(BRect(0, 0, 99, 99), "m", 0, &modalLog);
    modal->AddChild(inModal);
    inModal->MakeFocus();
    modal->Show();
    ASSERT_TRUE(Idle());

    EXPECT_FALSE(Display().InjectPress(BPoint(116, 117)));
    EXPECT_FALSE(Display().InjectKey("x", 0, window->DisplayId()));
    EXPECT_FALSE(Display().InjectClose(window->DisplayId()));
    EXPECT_TRUE(Display().InjectPress(BPoint(410, 110)));
    EXPECT_TRUE(Display().InjectKey("y"));
    EXPECT_EQ(Take(), Log{});
    modal->Lock();
    EXPECT_EQ(modalLog, (Log{"m:down 10,10", "m:up 10,10", "m:key y"}));
    modal->Quit();
    ASSERT_TRUE(Idle());

    // With the modal window gone, input flows again.
    EXPECT_TRUE(Display().InjectPress(BPoint(116, 117)));
    EXPECT_TRUE(Display().InjectKey("z", 0, window->DisplayId()));
    EXPECT_EQ(Take(), (Log{"a1:down 1,2", "a1:up 1,2", "a1:key z"}));
    window->Lock();
    window->Quit();
}
