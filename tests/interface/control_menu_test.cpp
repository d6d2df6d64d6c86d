// Menus in a window: a press opens a menu below its title, a choice posts the
// item's message to the window, disabled items send nothing, shortcuts send
// without opening, relabelling and marks show.
#include <gtest/gtest.h>

#include "control_support.h"
#include "headless_fixture.h"
#include "interface/InterfaceDefs.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "render/Surface.h"

namespace {

constexpr BPoint kOrigin(100, 100);

class Menus : public HeadlessTest {
protected:
    void Build()
    {
        window = new RecordingWindow(BRect(kOrigin.x, kOrigin.y, kOrigin.x + 219, kOrigin.y + 239));
        bar = new BMenuBar(window->Bounds(), "menu_bar");
        file = new BMenu("");
        newGame = new BMenuItem("New Game", new BMessage('MNGa'), 'N');
        undo = new BMenuItem("Undo Move", new BMessage('MZzu'), 'Z');
        english = new BMenuItem("English", new BMessage('MEng'));
        quit = new BMenuItem("Quit", new BMessage('MFqu'), 'Q');
        file->AddItem(newGame);
        file->AddItem(undo);
        file->AddSeparatorItem();
        file->AddItem(english);
        file->AddItem(new BSeparatorItem);
        file->AddItem(quit);
        bar->AddItem(file);
        help = new BMenu("Help");
        help->AddItem(new BMenuItem("Rules…", new BMessage('MReg'), 'R'));
        bar->AddItem(help);
        file->Superitem()->SetLabel("File");
        undo->SetEnabled(false);
        english->SetMarked(true);
        window->AddChild(bar);
        board = new BView(BRect(0, 20, 219, 239), "board", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        board->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        window->AddChild(board);
        window->Show();
        ASSERT_TRUE(Idle());
    }

    // The centre of a rectangle of a view, in screen coordinates (window locked).
    BPoint Centre(BView* view, BRect rect)
    {
        window->Lock();
        BPoint point = view->ConvertToScreen(BPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
        window->Unlock();
        return point;
    }
    BPoint TitleOf(BMenu* menu)
    {
        window->Lock();
        BRect frame = menu->Superitem()->Frame();
        window->Unlock();
        return Centre(bar, frame);
    }
    BPoint ItemOf(BMenuItem* item)
    {
        window->Lock();
        BRect frame = item->Frame();
        window->Unlock();
        return Centre(item->Menu(), frame);
    }
    bool IsOpen(BMenu* menu)
    {
        window->Lock();
        bool open = menu->IsOpen();
        window->Unlock();
        return open;
    }
    void Press(BPoint screenPoint)
    {
        Display().InjectPress(screenPoint);
        ASSERT_TRUE(Idle());
    }

    RecordingWindow* window = nullptr;
    BMenuBar* bar;
    BMenu *file, *help;
    BMenuItem *newGame, *undo, *english, *quit;
    BView* board;
};

}  // namespace

TEST_F(Menus, APressOpensTheMenuBelowItsTitleAndAChoiceSendsToTheWindow)
{
    Build();
    window->Lock();
    EXPECT_EQ(bar->Bounds().bottom, 19) << "the board starts at row 20";
    window->Unlock();

    Press(TitleOf(file));
    ASSERT_TRUE(IsOpen(file));
    window->Lock();
    EXPECT_EQ(file->Frame().LeftTop(), BPoint(file->Superitem()->Frame().left, 20));
    BPoint inside = file->ConvertToWindow(BPoint(3, 3));
    window->Unlock();
    EXPECT_EQ(Display().PixelAt(window->DisplayId(), int32(inside.x), int32(inside.y)), (rgb_color{219, 219, 219, 255}))
        << "the open menu is drawn over the board";
    EXPECT_EQ(window->Take(), Codes{}) << "opening sends nothing";

    Press(ItemOf(newGame));
    EXPECT_EQ(window->Take(), Codes{'MNGa'});
    EXPECT_FALSE(IsOpen(file));
    EXPECT_EQ(Display().PixelAt(window->DisplayId(), int32(inside.x), int32(inside.y)), (rgb_color{216, 216, 216, 255}))
        << "the board shows again where the menu was";

    // Disabled items and separators neither send nor close; a press outside and
    // Escape close without sending.
    Press(TitleOf(file));
    Press(ItemOf(undo));
    Press(ItemOf(file->ItemAt(2)));
    EXPECT_TRUE(IsOpen(file));
    Press(kOrigin + BPoint(200, 200));
    EXPECT_FALSE(IsOpen(file));
    Press(TitleOf(file));
    Display().InjectKey("\x1b");
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(IsOpen(file));
    EXPECT_EQ(window->Take(), Codes{});

    // A press on the other title switches menus; a disabled menu does not open.
    Press(TitleOf(file));
    Press(TitleOf(help));
    EXPECT_FALSE(IsOpen(file));
    EXPECT_TRUE(IsOpen(help));
    Press(TitleOf(help));
    EXPECT_FALSE(IsOpen(help));
    window->Lock();
    help->SetEnabled(false);
    window->Unlock();
    Press(TitleOf(help));
    EXPECT_FALSE(IsOpen(help));

    // The window quits with a menu open: every view and menu is deleted once.
    Press(TitleOf(file));
    ASSERT_TRUE(IsOpen(file));
    window->Lock();
    window->Quit();
}

TEST_F(Menus, ShortcutsSendWithoutOpeningAndOnlyWhenEnabled)
{
    Build();
    struct Case {
        const char* name;
        const char* key;
        uint32 modifiers;
        Codes sent;
    };
    const Case kCases[] = {
        {"Ctrl+N", "n", B_COMMAND_KEY, {'MNGa'}},
        {"upper case works too", "N", B_COMMAND_KEY, {'MNGa'}},
        {"Ctrl+Q", "q", B_COMMAND_KEY, {'MFqu'}},
        {"disabled Undo", "z", B_COMMAND_KEY, {}},
        {"no item has X", "x", B_COMMAND_KEY, {}},
        {"Shift changes the shortcut", "n", B_COMMAND_KEY | B_SHIFT_KEY, {}},
        {"without Ctrl it is a plain key", "n", 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Display().InjectKey(c.key, c.modifiers);
        ASSERT_TRUE(Idle());
        EXPECT_EQ(window->Take(), c.sent);
        EXPECT_FALSE(IsOpen(file));
    }
    // With the menu open, a shortcut closes it and still sends.
    Press(TitleOf(file));
    Display().InjectKey("n", B_COMMAND_KEY);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(window->Take(), Codes{'MNGa'});
    EXPECT_FALSE(IsOpen(file));
    window->Lock();
    window->Quit();
}

TEST_F(Menus, RelabellingTheSuperitemRedrawsTheBarAndMarksShow)
{
    Build();
    window->Lock();
    float helpLeft = help->Superitem()->Frame().left;
    file->Superitem()->SetLabel("Datei und mehr");
    EXPECT_STREQ(file->Superitem()->Label(), "Datei und mehr");
    EXPECT_GT(help->Superitem()->Frame().left, helpLeft) << "the entries after it move right";
    BRect title = file->Superitem()->Frame();
    window->Unlock();
    ASSERT_TRUE(Idle());
    Surface relabelled = Display().Snapshot(window->DisplayId());

    window->Lock();
    file->Superitem()->SetLabel("File");
    window->Unlock();
    ASSERT_TRUE(Idle());
    EXPECT_GT(Display().Snapshot(window->DisplayId()).CountDifferences(relabelled, title), 0);

    // The tick left of a marked item's label: dark pixels that go with the mark.
    auto darkInMargin = [&] {
        Press(TitleOf(file));
        window->Lock();
        BRect margin = file->ConvertToWindow(english->Frame());
        window->Unlock();
        margin.right = margin.left + 16;
        Surface surface = Display().Snapshot(window->DisplayId());
        int32 dark = 0;
        for (int32 y = int32(margin.top); y <= int32(margin.bottom); y++)
            for (int32 x = int32(margin.left); x <= int32(margin.right); x++)
                dark += surface.PixelAt(x, y).red < 100;
        Display().InjectKey("\x1b");
        EXPECT_TRUE(Idle());
        return dark;
    };
    EXPECT_GT(darkInMargin(), 6);
    window->Lock();
    english->SetMarked(false);
    EXPECT_FALSE(english->IsMarked());
    window->Unlock();
    EXPECT_EQ(darkInMargin(), 0);
    window->Lock();
    window->Quit();
}
