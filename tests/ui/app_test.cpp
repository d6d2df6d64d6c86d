// The whole program in the headless display: the application object, whole
// games to the hall of fame, the windows it opens, quitting, and what the
// settings file keeps from one run to the next.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/Message.h"
#include "game_support.h"
#include "interface/InterfaceDefs.h"
#include "interface/MenuItem.h"
#include "interface/TextControl.h"
#include "store/preferences.h"
#include "store/score_table.h"
#include "ui/desktop_language.h"
#include "ui/fame.h"
#include "ui/messages.h"
#include "ui/stein.h"

namespace {

bool WaitUntilFinished(HeadlessSession& session)
{
    for (int i = 0; i < 500 && !session.Finished(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return session.Finished();
}

// Presses groups until the game is over; returns the presses made.
int PlayToTheEnd(GameSession& game)
{
    int presses = 0;
    for (BPoint cell = game.AnyGroup(); cell.x >= 0; cell = game.AnyGroup()) {
        EXPECT_TRUE(game.PressTile(int(cell.x), int(cell.y)));
        EXPECT_TRUE(game.Idle());
        presses++;
        if (presses > 200)
            break;
    }
    return presses;
}

BRect FrameOf(HeadlessDisplay& display, const char* title)
{
    return display.WindowFrame(display.FindWindow(title));
}

class AppTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (HasFailure())
            fGame.Session().DumpWindows(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    SettingsFolder fSettings;
    GameSession fGame;
};

TEST_F(AppTest, AFinishedGameAsksForTheNameAndStartsTheNext)
{
    ASSERT_TRUE(fGame.Start());
    const int presses = PlayToTheEnd(fGame);
    const int32_t left = fGame.Board().anzahl;
    ASSERT_GT(presses, 0);

    uint32 fame = fGame.Display().FindWindow("Ruxel-Fame");
    ASSERT_NE(fame, 0u);
    EXPECT_EQ(FrameOf(fGame.Display(), "Ruxel-Fame").LeftTop(), BPoint(50, 130));
    // Modal: the board takes no press meanwhile.
    EXPECT_FALSE(fGame.PressTile(0, 19));

    fGame.Display().InjectText("Zoë", 0, fame);
    fGame.Display().InjectKey("\n", 0, fame);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Display().FindWindow("Ruxel-Fame"), 0u);
    EXPECT_EQ(fGame.Status(), "let's go");
    EXPECT_EQ(fGame.Board().anzahl, 200);

    ScoreTable table;
    table.readScore();
    ASSERT_EQ(table.count, 1);
    EXPECT_STREQ(table.name[0].String(), "Zoë");
    EXPECT_EQ(table.remaining[0], left);
    EXPECT_EQ(table.clicks[0], presses);
}

// The hall of fame opens over the board with its OK button over board
// cells: the second press of a fast double click on the last group lands
// there and must not confirm an empty name.
TEST_F(AppTest, AClickInFlightDoesNotPressTheHallOfFamesButtons)
{
    ASSERT_TRUE(fGame.Start());
    PlayToTheEnd(fGame);
    const uint32 fame = fGame.Display().FindWindow("Ruxel-Fame");
    ASSERT_NE(fame, 0u);
    const BPoint ok = FrameOf(fGame.Display(), "Ruxel-Fame").LeftTop() + BPoint(185, 191);
    ASSERT_NE(fGame.Locked([ok](GameWnd* w) { return w->FindView(ok - w->Frame().LeftTop()); }), nullptr)
        << "OK lies over the game window";

    set_click_speed(10000000);
    fGame.Display().InjectPress(ok);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Display().FindWindow("Ruxel-Fame"), fame) << "the press came too soon after it appeared";
    EXPECT_FALSE(fSettings.FileExists() && [] {
        ScoreTable table;
        table.readScore();
        return table.count > 0;
    }()) << "nothing saved";

    // Once the double-click time has passed, the button takes presses.
    set_click_speed(0);
    fGame.Display().InjectText("Zoë", 0, fame);
    fGame.Display().InjectPress(ok);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Display().FindWindow("Ruxel-Fame"), 0u);
    ScoreTable table;
    table.readScore();
    ASSERT_EQ(table.count, 1);
    EXPECT_STREQ(table.name[0].String(), "Zoë");
}

TEST_F(AppTest, EscapeLeavesEveryDialogAsItsOkDoes)
{
    ASSERT_TRUE(fGame.Start());
    const char kEscape[] = {char(B_ESCAPE), '\0'};
    struct Case {
        const char* shortcut;
        const char* title;
    };
    const Case kCases[] = {{"r", "Info"}, {"b", "About"}, {"l", "Ruxel-Fame"}};
    const Felder dealt = fGame.Board();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.title);
        fGame.Display().InjectKey(c.shortcut, B_COMMAND_KEY);
        ASSERT_TRUE(fGame.Idle());
        ASSERT_NE(fGame.Display().FindWindow(c.title), 0u);
        // A held Escape leaves once; its repeats reach the game, which ignores them.
        fGame.Display().InjectKey(kEscape);
        fGame.Display().InjectKey(kEscape, 0, 0, 1);
        ASSERT_TRUE(fGame.Idle());
        EXPECT_EQ(fGame.Display().FindWindow(c.title), 0u);
        EXPECT_EQ(fGame.Board().anzahl, dealt.anzahl) << "no new game from a window opened for viewing";
    }
    // At the end of a game, Escape keeps the name as typed and deals anew.
    PlayToTheEnd(fGame);
    const uint32 fame = fGame.Display().FindWindow("Ruxel-Fame");
    ASSERT_NE(fame, 0u);
    fGame.Display().InjectText("Zoë", 0, fame);
    fGame.Display().InjectKey(kEscape, 0, fame);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Display().FindWindow("Ruxel-Fame"), 0u);
    EXPECT_EQ(fGame.Board().anzahl, 200);
    ScoreTable table;
    table.readScore();
    ASSERT_EQ(table.count, 1);
    EXPECT_STREQ(table.name[0].String(), "Zoë");
}

TEST_F(AppTest, AResultThatDoesNotEnterStillStartsTheNextGame)
{
    {
        TPreferences prefs(kSettingsFileName);
        prefs.SetInt32("Anzahl", 10);
        for (int i = 0; i < 10; i++) {
            prefs.SetInt32(("P" + std::to_string(i)).c_str(), 0);
            prefs.SetInt32(("Z" + std::to_string(i)).c_str(), 1);
            prefs.SetString(("N" + std::to_string(i)).c_str(), "best");
        }
    }
    ASSERT_TRUE(fGame.Start());
    PlayToTheEnd(fGame);
    uint32 fame = fGame.Display().FindWindow("Ruxel-Fame");
    ASSERT_NE(fame, 0u);
    fGame.Display().InjectKey("\n", 0, fame);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Status(), "let's go");
    ScoreTable table;
    table.readScore();
    EXPECT_EQ(table.count, 10);
    EXPECT_STREQ(table.name[9].String(), "best");
}

TEST_F(AppTest, ViewingTheHighscoresLeavesTheGameAsItIs)
{
    ASSERT_TRUE(fGame.Start());
    BPoint cell = fGame.AnyGroup();
    ASSERT_TRUE(fGame.PressTile(int(cell.x), int(cell.y)));
    ASSERT_TRUE(fGame.Idle());
    const std::string status = fGame.Status();

    fGame.Display().InjectKey("l", B_COMMAND_KEY);
    ASSERT_TRUE(fGame.Idle());
    uint32 fame = fGame.Display().FindWindow("Ruxel-Fame");
    ASSERT_NE(fame, 0u);
    fGame.Display().InjectKey("\n", 0, fame);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Display().FindWindow("Ruxel-Fame"), 0u);
    EXPECT_EQ(fGame.Status(), status);
    EXPECT_EQ(fGame.Locked([](GameWnd* w) { return w->flow.clicks; }), 1);
}

TEST_F(AppTest, TheAboutWindowOpensBesideTheGame)
{
    ASSERT_TRUE(fGame.Start());
    fGame.Display().InjectKey("b", B_COMMAND_KEY);
    ASSERT_TRUE(fGame.Idle());
    ASSERT_NE(fGame.Display().FindWindow("About"), 0u);
    EXPECT_EQ(FrameOf(fGame.Display(), "About").LeftTop(), BPoint(130, 130));
    fGame.Display().InjectKey("\n", 0, fGame.Display().FindWindow("About"));
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Display().FindWindow("About"), 0u);
}

TEST_F(AppTest, TheApplicationForwardsOnlyTheEndOfAHallOfFame)
{
    ASSERT_TRUE(fGame.Start());
    BPoint cell = fGame.AnyGroup();
    ASSERT_TRUE(fGame.PressTile(int(cell.x), int(cell.y)));
    ASSERT_TRUE(fGame.Idle());
    const int32_t left = fGame.Board().anzahl;

    // An about request to the application, or any other code, changes nothing.
    fGame.App()->PostMessage(B_ABOUT_REQUESTED);
    fGame.App()->PostMessage(kNewGame);
    fGame.App()->PostMessage('xyzw');
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Board().anzahl, left);
    EXPECT_EQ(fGame.Display().Windows().size(), 1u);

    fGame.App()->PostMessage(kNextGame);
    ASSERT_TRUE(fGame.Idle());
    EXPECT_EQ(fGame.Board().anzahl, 200);
    EXPECT_EQ(fGame.Status(), "let's go");
    EXPECT_FALSE(fGame.Locked([](GameWnd* w) { return w->undoItem->IsEnabled(); }));
}

// Each way out ends the program and saves the position and the language.
TEST(AppQuit, EveryWayOutSaves)
{
    enum Way { kShortcut, kMenuCommand, kCloseBox, kApplication };
    const struct {
        const char* name;
        Way way;
    } kCases[] = {
        {"Ctrl+Q", kShortcut},
        {"the Quit command", kMenuCommand},
        {"the close box", kCloseBox},
        {"the application's quit request", kApplication},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SettingsFolder settings;
        GameSession game;
        ASSERT_TRUE(game.Start());
        game.Window()->PostMessage(kGerman);
        game.Window()->Lock();
        game.Window()->MoveTo(250, 120);
        game.Window()->Unlock();
        ASSERT_TRUE(game.Idle());
        switch (c.way) {
            case kShortcut:
                game.Display().InjectKey("q", B_COMMAND_KEY);
                break;
            case kMenuCommand:
                game.Window()->PostMessage(kQuitGame);
                break;
            case kCloseBox:
                game.Display().InjectClose(game.WindowId());
                break;
            case kApplication:
                game.App()->PostMessage(B_QUIT_REQUESTED);
                break;
        }
        ASSERT_TRUE(WaitUntilFinished(game.Session()));
        BMessage saved;
        ASSERT_EQ(settings.Load(&saved), B_OK);
        float left = 0, top = 0;
        int32 lang = -1;
        EXPECT_EQ(saved.FindFloat("wndleft", &left), B_OK);
        EXPECT_EQ(saved.FindFloat("wndtop", &top), B_OK);
        EXPECT_EQ(saved.FindInt32("lang", &lang), B_OK);
        EXPECT_EQ(BPoint(left, top), BPoint(250, 120));
        EXPECT_EQ(lang, 0);
    }
}

// Two runs of the program in one test: where the window was, the language,
// and a result with a typed name survive the first run's end.
TEST(AppLifetimes, TheNextStartComesBackAsTheLastEnded)
{
    SettingsFolder settings;
    {
        GameSession first;
        ASSERT_TRUE(first.Start());
        first.Window()->PostMessage(kGerman);
        first.Window()->Lock();
        first.Window()->MoveTo(300, 150);
        first.Window()->Unlock();
        PlayToTheEnd(first);
        uint32 fame = first.Display().FindWindow("Ruxel-Fame");
        ASSERT_NE(fame, 0u);
        EXPECT_EQ(FrameOf(first.Display(), "Ruxel-Fame").LeftTop(), BPoint(250, 180));
        first.Display().InjectText("Zoë", 0, fame);
        first.Display().InjectKey("\n", 0, fame);
        ASSERT_TRUE(first.Idle());
        ASSERT_TRUE(first.Session().Quit());
    }
    {
        GameSession second;
        ASSERT_TRUE(second.Start());
        EXPECT_EQ(second.Window()->Frame().LeftTop(), BPoint(300, 150));
        EXPECT_EQ(second.Status(), "auf geht's");
        EXPECT_STREQ(second.Locked([](GameWnd* w) { return w->newGameItem->Label(); }), "Neues Spiel");
        second.Display().InjectKey("l", B_COMMAND_KEY);
        ASSERT_TRUE(second.Idle());
        ASSERT_NE(second.Display().FindWindow("Ruxel-Fame"), 0u);
        ScoreTable table;
        table.readScore();
        ASSERT_EQ(table.count, 1);
        EXPECT_STREQ(table.name[0].String(), "Zoë");
    }
}

// The symbols are off in a file an older version wrote (no key), switched on
// by their File menu item, which shows a check mark, and on again at the next
// start.
TEST(AppSettings, SymbolsAreOffInAnOlderFileAndKeptOnceChosen)
{
    SettingsFolder settings;
    {
        TPreferences prefs(kSettingsFileName);
        prefs.SetInt32("lang", 0);
    }
    auto symbolsShown = [](GameSession& game) {
        return game.Locked([](GameWnd* w) {
            int shown = 0;
            for (Stein* stein : w->steine)
                shown += stein->symbol;
            return shown;
        });
    };
    {
        GameSession game;
        ASSERT_TRUE(game.Start());
        EXPECT_EQ(symbolsShown(game), 0);
        EXPECT_FALSE(game.Locked([](GameWnd* w) { return w->symbolsItem->IsMarked(); }));
        EXPECT_STREQ(game.Locked([](GameWnd* w) { return w->symbolsItem->Label(); }), "Symbole");
        game.Window()->PostMessage('MSym');
        ASSERT_TRUE(game.Idle());
        EXPECT_EQ(symbolsShown(game), 200);
        EXPECT_TRUE(game.Locked([](GameWnd* w) { return w->symbolsItem->IsMarked(); }));
        ASSERT_TRUE(game.Session().Quit());
    }
    BMessage saved;
    ASSERT_EQ(settings.Load(&saved), B_OK);
    int32 symbols = -1;
    EXPECT_EQ(saved.FindInt32("symbols", &symbols), B_OK);
    EXPECT_EQ(symbols, 1);
    {
        GameSession game;
        ASSERT_TRUE(game.Start());
        EXPECT_EQ(symbolsShown(game), 200);
        EXPECT_TRUE(game.Locked([](GameWnd* w) { return w->symbolsItem->IsMarked(); }));
        game.Window()->PostMessage('MEng');
        game.Window()->PostMessage('MSym');
        ASSERT_TRUE(game.Idle());
        EXPECT_STREQ(game.Locked([](GameWnd* w) { return w->symbolsItem->Label(); }), "Symbols");
        EXPECT_EQ(symbolsShown(game), 0);
        ASSERT_TRUE(game.Session().Quit());
    }
}

TEST(AppSettings, AFirstStartSpeaksTheDesktopsLanguage)
{
    struct Case {
        const char* name;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int32 language;
    };
    const Case kCases[] = {
        {"nothing set", nullptr, nullptr, nullptr, 1},
        {"LANG German", nullptr, nullptr, "de_DE.UTF-8", 0},
        {"LANG Austrian with a modifier", nullptr, nullptr, "de_AT@euro", 0},
        {"LANG just the language", nullptr, nullptr, "de", 0},
        {"LANG English", nullptr, nullptr, "en_GB.UTF-8", 1},
        {"LANG the C locale", nullptr, nullptr, "C.UTF-8", 1},
        {"LANG Danish, not German", nullptr, nullptr, "da_DK.UTF-8", 1},
        {"LANG a language named from de", nullptr, nullptr, "dex", 1},
        {"LC_MESSAGES before LANG", nullptr, "de_CH.UTF-8", "en_US.UTF-8", 0},
        {"LC_MESSAGES English before LANG German", nullptr, "en_US.UTF-8", "de_DE.UTF-8", 1},
        {"LC_ALL before both", "en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", 1},
        {"LC_ALL German", "de_DE.UTF-8", "C", nullptr, 0},
        {"an empty LC_ALL counts as unset", "", nullptr, "de_DE.UTF-8", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.language);
    }

    // The game: German with no file and with a file without the key; a stored
    // language wins.
    SettingsFolder settings;
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        if (round == 1) {
            std::filesystem::remove(settings.File());
            TPreferences prefs(kSettingsFileName);
            prefs.SetFloat("wndleft", 120);
        } else if (round == 2) {
            TPreferences prefs(kSettingsFileName);
            prefs.SetInt32("lang", 1);
        }
        GameSession game;
        game.SetLocale(nullptr, nullptr, "de_DE.UTF-8");
        ASSERT_TRUE(game.Start());
        EXPECT_EQ(game.Status(), round < 2 ? "auf geht's" : "let's go");
        ASSERT_TRUE(game.Session().Quit());
    }
}

// A language value other than 0 and 1 counts as English and is kept.
TEST(AppSettings, AnOddLanguageFlagIsEnglishAndKept)
{
    SettingsFolder settings;
    {
        TPreferences prefs(kSettingsFileName);
        prefs.SetInt32("lang", 7);
        prefs.SetFloat("wndleft", 2000);
        prefs.SetFloat("wndtop", 50);
    }
    GameSession game;
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(game.Status(), "let's go");
    // Off the screen: the window stays where it was built.
    EXPECT_EQ(game.Window()->Frame().LeftTop(), BPoint(100, 80));
    ASSERT_TRUE(game.Session().Quit());
    BMessage saved;
    ASSERT_EQ(settings.Load(&saved), B_OK);
    int32 lang = -1;
    saved.FindInt32("lang", &lang);
    EXPECT_EQ(lang, 7);
}

}  // namespace
