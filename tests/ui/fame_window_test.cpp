// The hall of fame in its three forms, opened as the game opens it, pressed
// and typed into as a player does, and read back from its views, its pixels
// and the settings file.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../store/settings_folder.h"
#include "app/Application.h"
#include "app/Message.h"
#include "headless_fixture.h"
#include "interface/Alert.h"
#include "interface/Button.h"
#include "interface/InterfaceDefs.h"
#include "interface/StringView.h"
#include "interface/TextControl.h"
#include "interface/TextView.h"
#include "support/Utf8.h"
#include "ui/fame.h"
#include "ui/messages.h"

namespace {

constexpr BPoint kOrigin(50, 110);  // where the game window would put it
constexpr rgb_color kPanel{216, 216, 216, 255};

// Counts the hall of fame's request for a new game.
class RecordingApp : public BApplication {
public:
    RecordingApp() : BApplication("application/x-vnd.Ruxel-fame-test") {}
    void MessageReceived(BMessage* message) override
    {
        if (message->what == kNextGame)
            newGames++;
        else
            BApplication::MessageReceived(message);
    }
    std::atomic<int> newGames{0};
};

struct Entry {
    int32 remaining;
    int32 clicks;
    int32 date;
    const char* name;
};

// Column x ranges, as the window lays them out.
enum Column { kRank, kRemaining, kClicks, kPlayer, kDate };
constexpr float kColumnLeft[] = {10, 45, 105, 150, 305};

int32 LocalTime(int year, int month, int day)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return static_cast<int32>(mktime(&local));
}

std::string Today()
{
    time_t now = time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900) + "-" + (local.tm_mon < 9 ? "0" : "") + std::to_string(local.tm_mon + 1)
        + "-" + std::to_string(local.tm_mday);
}

class FameTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        auto app = std::make_unique<RecordingApp>();
        fApp = app.get();
        ASSERT_TRUE(Session().Start(std::move(app)));
    }

    void StoreTable(const std::vector<Entry>& entries)
    {
        BMessage record('pref');
        record.AddInt32("Anzahl", static_cast<int32>(entries.size()));
        for (size_t i = 0; i < entries.size(); i++) {
            std::string index = std::to_string(i);
            record.AddInt32(("P" + index).c_str(), entries[i].remaining);
            record.AddInt32(("Z" + index).c_str(), entries[i].clicks);
            record.AddInt32(("I" + index).c_str(), entries[i].date);
            record.AddString(("N" + index).c_str(), entries[i].name);
        }
        fSettings.Write(record);
    }

    // Built in this thread, as the game window builds it in its own, then
    // moved and shown.
    FameWnd* Open(long lang, int remaining, int clicks)
    {
        fWindow = new FameWnd(lang, remaining, clicks);
        fWindow->MoveBy(kOrigin.x, kOrigin.y);
        fWindow->Show();
        EXPECT_TRUE(Idle());
        return fWindow;
    }

    bool IsOpen() const { return HeadlessDisplay::Current()->FindWindow("Ruxel-Fame") != 0; }

    // The view under a point of the window, read with the window locked.
    template <class Function> auto Locked(Function function)
    {
        fWindow->Lock();
        struct Unlock {
            FameWnd* w;
            ~Unlock() { w->Unlock(); }
        } unlock{fWindow};
        return function(fWindow);
    }

    BView* ViewAt(BPoint point)
    {
        return Locked([point](FameWnd* w) { return w->FindView(point); });
    }

    // The text of a cell, or "<no text>" where no string view lies.
    std::string Cell(Column column, int32 row)
    {
        return Locked([&](FameWnd* w) {
            auto* cell = dynamic_cast<BStringView*>(w->FindView(BPoint(kColumnLeft[column] + 2, 15 * row + 16)));
            return cell != nullptr ? std::string(cell->Text()) : std::string("<no text>");
        });
    }

    std::vector<std::string> Row(int32 row)
    {
        return {Cell(kRank, row), Cell(kRemaining, row), Cell(kClicks, row), Cell(kPlayer, row), Cell(kDate, row)};
    }

    bool Press(BPoint inWindow)
    {
        bool taken = Display().InjectPress(kOrigin + inWindow);
        return Idle() && taken;
    }
    bool PressOk() { return Press(BPoint(185, 191)); }
    bool PressReset() { return Press(BPoint(40, 193)); }
    // Reset, then Reset again in the alert that asks first.
    bool ResetTable() { return PressReset() && PressAlertButton(0); }

    // The open alert's text and button labels, or {} without one.
    std::vector<std::string> AlertTexts()
    {
        std::vector<std::string> texts;
        WithAlert([&](BAlert* alert) {
            texts.push_back(alert->TextView()->Text());
            for (int32 i = 0; i < alert->CountButtons(); i++)
                texts.push_back(alert->ButtonAt(i)->Label());
        });
        return texts;
    }
    bool PressAlertButton(int32 index)
    {
        BPoint centre(-1, -1);
        WithAlert([&](BAlert* alert) {
            if (index < alert->CountButtons()) {
                BButton* button = alert->ButtonAt(index);
                centre = button->ConvertToScreen(button->Bounds()).LeftTop() + BPoint(5, 5);
            }
        });
        bool taken = centre.x >= 0 && Display().InjectPress(centre);
        return Idle() && taken;
    }
    uint32 AlertId() const { return HeadlessDisplay::Current()->FindWindow(fAlertTitle.c_str()); }

    template <class Function> void WithAlert(Function function)
    {
        for (int32 i = 0; i < be_app->CountWindows(); i++) {
            if (auto* alert = dynamic_cast<BAlert*>(be_app->WindowAt(i))) {
                alert->Lock();
                fAlertTitle = alert->Title();
                function(alert);
                alert->Unlock();
                return;
            }
        }
    }

    BMessage Stored()
    {
        BMessage record;
        fSettings.Load(&record);
        return record;
    }

    SettingsFolder fSettings;
    std::string fAlertTitle;
    RecordingApp* fApp = nullptr;
    FameWnd* fWindow = nullptr;
};

using Cells = std::vector<std::string>;

int32 Int32(const BMessage& record, const char* name, int32 otherwise)
{
    int32 value = otherwise;
    record.FindInt32(name, &value);
    return value;
}

const char* String(const BMessage& record, const char* name, const char* otherwise)
{
    const char* value = otherwise;
    record.FindString(name, &value);
    return value;
}

TEST_F(FameTest, HeadersAndResetLabelInBothLanguagesOverAnEmptyTable)
{
    struct Case {
        long lang;
        Cells header;
        const char* reset;
    };
    const Case kCases[] = {
        {1, {"rank", "remaining", "clicks", "player", "date"}, "Reset"},
        {0, {"Platz", "Reststeine", "Züge", "Spieler", "Datum"}, "löschen"},
        {7, {"rank", "remaining", "clicks", "player", "date"}, "Reset"},  // any nonzero flag is English
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("lang " + std::to_string(c.lang));
        Open(c.lang, -1, -1);
        EXPECT_STREQ(fWindow->Title(), "Ruxel-Fame");
        EXPECT_EQ(fWindow->Frame(), BRect(50, 110, 420, 320));
        EXPECT_TRUE(fWindow->IsModal());
        EXPECT_EQ(Row(0), c.header);
        // Only the rank numbers below the header.
        for (int32 row = 1; row <= 10; row++)
            EXPECT_EQ(Row(row), (Cells{std::to_string(row), "", "", "", ""})) << "row " << row;
        Locked([&](FameWnd* w) {
            auto* ok = dynamic_cast<BButton*>(w->FindView(BPoint(185, 191)));
            auto* reset = dynamic_cast<BButton*>(w->FindView(BPoint(40, 193)));
            EXPECT_EQ(w->NameField(), nullptr);
            EXPECT_TRUE(ok != nullptr && ok->Frame() == BRect(155, 181, 215, 201) && ok->IsDefault()
                        && w->CurrentFocus() == ok && std::string(ok->Label()) == "OK");
            EXPECT_TRUE(reset != nullptr && reset->Frame() == BRect(10, 183, 70, 203) && !reset->IsDefault()
                        && std::string(reset->Label()) == c.reset);
            return 0;
        });
        // The headers are drawn: dark pixels inside the remaining-blocks header.
        Surface pixels = Display().Snapshot(fWindow->DisplayId());
        int dark = 0;
        for (int32 x = 45; x <= 100; x++)
            for (int32 y = 10; y <= 23; y++)
                dark += pixels.PixelAt(x, y).red < 100;
        EXPECT_GT(dark, 10);

        ASSERT_TRUE(PressOk());
        EXPECT_FALSE(IsOpen());
    }
    EXPECT_EQ(fApp->newGames, 0) << "viewing never asks for a new game";
    EXPECT_FALSE(Stored().HasInt32("Anzahl")) << "OK without a new entry saves nothing";
}

TEST_F(FameTest, AStoredTableIsShownWithItsDates)
{
    StoreTable({{0, 40, LocalTime(2021, 7, 4), "Anna"},
                {3, 25, LocalTime(1999, 12, 31), "Zoë"},
                {3, 31, 0, ""},
                {17, 88, LocalTime(2030, 1, 9), "Bert"}});
    Open(1, -1, -1);
    EXPECT_EQ(Row(1), (Cells{"1", "0", "40", "Anna", "2021-07-4"}));
    EXPECT_EQ(Row(2), (Cells{"2", "3", "25", "Zoë", "1999-12-31"}));
    EXPECT_EQ(Row(3), (Cells{"3", "3", "31", "", ""})) << "date 0 is an empty cell";
    EXPECT_EQ(Row(4), (Cells{"4", "17", "88", "Bert", "2030-01-9"}));
    EXPECT_EQ(Row(5), (Cells{"5", "", "", "", ""}));
}

TEST_F(FameTest, AQualifyingResultTakesTheTypedNameIntoTheSettingsFile)
{
    struct Case {
        const char* name;
        const char* typed;
        const char* stored;
    };
    const Case kCases[] = {
        {"a name with a two-byte letter", "Zoë", "Zoë"},
        {"edited with Backspace", "Zoex\b", "Zoe"},
        {"nothing typed", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        StoreTable({{2, 30, LocalTime(2020, 5, 1), "Anna"}, {9, 12, LocalTime(2020, 5, 2), "Bert"}});
        Open(1, 5, 41);  // between the two
        EXPECT_EQ(Row(1), (Cells{"1", "2", "30", "Anna", "2020-05-1"}));
        EXPECT_EQ(Cell(kRemaining, 2), "5");
        EXPECT_EQ(Cell(kClicks, 2), "41");
        EXPECT_EQ(Cell(kDate, 2), Today()) << "dated when the window was built";
        EXPECT_EQ(Row(3), (Cells{"3", "9", "12", "Bert", "2020-05-2"}));
        Locked([](FameWnd* w) {
            BTextControl* field = w->NameField();
            EXPECT_TRUE(field != nullptr && field->Frame() == BRect(148, 38, 298, 51));
            EXPECT_EQ(w->FindView(BPoint(160, 45)), field) << "the field stands in the new row's player cell";
            EXPECT_EQ(w->CurrentFocus(), field);
            EXPECT_STREQ(field->Text(), "");
            EXPECT_EQ(w->FindView(BPoint(40, 193)), w->ChildAt(0)) << "no reset button";
            return 0;
        });

        Display().InjectText(c.typed);
        ASSERT_TRUE(Idle());
        EXPECT_TRUE(IsOpen()) << "typing does not confirm";
        EXPECT_FALSE(Stored().HasInt32("P2")) << "nothing saved before OK";
        Display().InjectKey("\n");  // Enter presses OK
        ASSERT_TRUE(Idle());
        EXPECT_FALSE(IsOpen());

        BMessage stored = Stored();
        EXPECT_EQ(Int32(stored, "Anzahl", -1), 3);
        EXPECT_EQ(Int32(stored, "P1", -1), 5);
        EXPECT_EQ(Int32(stored, "Z1", -1), 41);
        EXPECT_NEAR(Int32(stored, "I1", 0), time(nullptr), 60);
        EXPECT_STREQ(String(stored, "N1", "<none>"), c.stored);
        EXPECT_STREQ(String(stored, "N0", "<none>"), "Anna");
        EXPECT_STREQ(String(stored, "N2", "<none>"), "Bert");
    }
    EXPECT_EQ(fApp->newGames, 3);
}

// Without a new entry the window has OK and reset; what they do depends on
// why it was opened.
TEST_F(FameTest, OkAndResetWithoutANewEntry)
{
    struct Case {
        const char* name;
        int remaining;  // -1 for viewing
        bool reset;     // else OK
        int newGames;
        int32 storedCount;
    };
    const Case kCases[] = {
        {"viewing, OK", -1, false, 0, 10},
        {"viewing, reset", -1, true, 0, 0},
        {"finished game behind a full table, OK", 30, false, 1, 10},
        {"finished game equal to the last entry, OK", 10, false, 1, 10},
        {"finished game behind a full table, reset", 30, true, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<Entry> full;
        for (int32 i = 0; i < 10; i++)
            full.push_back({i + 1, 10, LocalTime(2022, 3, i + 1), "P"});
        StoreTable(full);
        fApp->newGames = 0;
        Open(0, c.remaining, 10);
        EXPECT_EQ(fWindow->NameField(), nullptr);
        EXPECT_EQ(Row(10), (Cells{"10", "10", "10", "P", "2022-03-10"})) << "the table as stored";
        ASSERT_TRUE(c.reset ? ResetTable() : PressOk());
        EXPECT_FALSE(IsOpen());
        EXPECT_EQ(fApp->newGames, c.newGames);
        BMessage stored = Stored();
        EXPECT_EQ(Int32(stored, "Anzahl", -1), c.storedCount);
        // Emptying leaves the old entry keys behind; nothing was ranked in.
        EXPECT_EQ(Int32(stored, "P9", -1), 10);
    }
    // The next window shows what was saved last: an empty table.
    Open(1, -1, -1);
    EXPECT_EQ(Row(1), (Cells{"1", "", "", "", ""}));
}

// Reset asks first, and every way but its own button keeps the table: Enter
// and Escape press Cancel, the default, as a stray Tab and Space would.
TEST_F(FameTest, ResetAsksFirstWithCancelAsTheDefault)
{
    struct Case {
        const char* name;
        long lang;
        const char* answer;  // a key for the alert, or nullptr to press Cancel
    };
    const Case kCases[] = {
        {"Enter", 1, "\n"},
        {"Escape", 0, "\x1b"},
        {"Space", 1, " "},
        {"a press on Cancel", 0, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        StoreTable({{2, 30, LocalTime(2020, 5, 1), "Anna"}});
        Open(c.lang, -1, -1);
        // From the keyboard: Tab brings the focus from OK to Reset, Space presses it.
        Display().InjectKey("\t");
        Display().InjectKey(" ");
        ASSERT_TRUE(Idle());
        const std::vector<std::string> texts = AlertTexts();
        ASSERT_EQ(texts.size(), 3u) << "an alert with two buttons asks";
        if (c.lang != 0)
            EXPECT_EQ(texts, (Cells{"Empty the hall of fame? Its results cannot be brought back.", "Reset", "Cancel"}));
        else
            EXPECT_EQ(texts,
                      (Cells{"Die Bestenliste leeren? Ihre Ergebnisse lassen sich nicht zurückholen.",
                             "löschen",
                             "Abbrechen"}));
        EXPECT_EQ(Int32(Stored(), "Anzahl", -1), 1) << "nothing emptied while it asks";
        if (c.answer != nullptr) {
            Display().InjectKey(c.answer, 0, AlertId());
            ASSERT_TRUE(Idle());
        } else {
            ASSERT_TRUE(PressAlertButton(1));
        }
        EXPECT_TRUE(AlertTexts().empty());
        EXPECT_TRUE(IsOpen()) << "the hall of fame stays";
        EXPECT_EQ(Row(1), (Cells{"1", "2", "30", "Anna", "2020-05-1"}));
        EXPECT_EQ(Int32(Stored(), "Anzahl", -1), 1);
        ASSERT_TRUE(PressOk());
        EXPECT_EQ(Int32(Stored(), "Anzahl", -1), 1);
    }
}

// A folder where the settings file belongs: no save can keep the table. The
// player is told once, the hall of fame shows the results until the program
// ends, and the first save that works after the fault is gone keeps them all.
TEST_F(FameTest, AFailedSaveIsToldOnceAndItsResultKeptUntilASaveWorks)
{
    std::filesystem::create_directories(fSettings.File());
    Open(1, 5, 41);
    Display().InjectText("Zoë");
    Display().InjectKey("\n");
    ASSERT_TRUE(Idle());
    std::vector<std::string> texts = AlertTexts();
    ASSERT_EQ(texts.size(), 2u) << "an alert tells of the failed save";
    EXPECT_EQ(texts[0],
              "The hall of fame could not be saved to “" + fSettings.File()
                  + "”: a folder stands where the file belongs.\n\nThe result is kept until the game "
                    "quits, and every later save tries again.");
    Display().InjectKey("\n", 0, AlertId());
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(fApp->newGames, 1);

    // Another failure, in German: nothing more is said.
    Open(0, 7, 10);
    Display().InjectText("Bert");
    Display().InjectKey("\n");
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(AlertTexts().empty()) << "told once";
    EXPECT_FALSE(IsOpen());

    Open(1, -1, -1);
    EXPECT_EQ(Row(1), (Cells{"1", "5", "41", "Zoë", Today()})) << "kept in memory";
    EXPECT_EQ(Row(2), (Cells{"2", "7", "10", "Bert", Today()}));
    ASSERT_TRUE(PressOk());

    std::filesystem::remove(fSettings.File());
    Open(0, 9, 1);
    Display().InjectText("Cleo");
    Display().InjectKey("\n");
    ASSERT_TRUE(Idle());
    texts = AlertTexts();
    ASSERT_EQ(texts.size(), 2u) << "an alert tells that the save caught up";
    EXPECT_EQ(texts[0], "Die Bestenliste ist jetzt in „" + fSettings.File() + "“ gespeichert.");
    Display().InjectKey("\n", 0, AlertId());
    ASSERT_TRUE(Idle());
    BMessage stored = Stored();
    EXPECT_EQ(Int32(stored, "Anzahl", -1), 3);
    EXPECT_STREQ(String(stored, "N0", ""), "Zoë");
    EXPECT_STREQ(String(stored, "N1", ""), "Bert");
    EXPECT_STREQ(String(stored, "N2", ""), "Cleo");
}

// A logout, a signal or a lost display reaches the window as the
// application's quit request: the result it waits for is kept under the name
// typed so far, and nothing else is saved.
TEST_F(FameTest, TheSessionsEndKeepsTheResultUnderTheNameTypedSoFar)
{
    Open(1, 12, 34);
    Display().InjectText("Zo");
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Session().Quit());
    EXPECT_EQ(fApp->newGames, 0) << "no new game at the end";
    BMessage stored = Stored();
    EXPECT_EQ(Int32(stored, "Anzahl", -1), 1);
    EXPECT_EQ(Int32(stored, "P0", -1), 12);
    EXPECT_EQ(Int32(stored, "Z0", -1), 34);
    EXPECT_STREQ(String(stored, "N0", "<none>"), "Zo");
}

TEST_F(FameTest, StoredNamesTooWideForTheirCellAreCutWithAnEllipsis)
{
    const std::string kWide(60, 'W');
    std::string umlauts;
    for (int i = 0; i < 40; i++)
        umlauts += "Ü";
    const std::string kMalformed(80, '\xff');
    const std::string kExact = "Anna";
    StoreTable({{1, 1, 0, kExact.c_str()},
                {2, 2, 0, kWide.c_str()},
                {3, 3, 0, umlauts.c_str()},
                {4, 4, 0, kMalformed.c_str()}});
    Open(1, -1, -1);
    EXPECT_EQ(Cell(kPlayer, 1), kExact) << "a name that fits is shown as stored";

    const std::string kEllipsis = "…";
    const std::string stored[] = {kWide, umlauts, kMalformed};
    for (int32 row = 2; row <= 4; row++) {
        SCOPED_TRACE("row " + std::to_string(row));
        std::string shown = Cell(kPlayer, row);
        ASSERT_GT(shown.size(), kEllipsis.size());
        ASSERT_EQ(shown.substr(shown.size() - kEllipsis.size()), kEllipsis);
        std::string kept = shown.substr(0, shown.size() - kEllipsis.size());
        const std::string& name = stored[row - 2];
        EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << "a prefix of the stored name";
        EXPECT_EQ(utf8::CountChars(kept), utf8::CountChars(name.substr(0, kept.size())));
        if (row < 4) {
            EXPECT_TRUE(utf8::IsValid(kept)) << "cut at a character boundary";
        }
        // As much as fits, and no more.
        float width
            = Locked([&](FameWnd* w) { return w->FindView(BPoint(152, 15 * row + 16))->StringWidth(shown.c_str()); });
        EXPECT_LE(std::ceil(width), 151);
        std::string longer = name.substr(0, utf8::Next(name, kept.size())) + kEllipsis;
        float wider
            = Locked([&](FameWnd* w) { return w->FindView(BPoint(152, 15 * row + 16))->StringWidth(longer.c_str()); });
        EXPECT_GT(std::ceil(wider), 151);
        // Nothing of it is drawn between the player and the date cells.
        Surface pixels = Display().Snapshot(fWindow->DisplayId());
        for (int32 x = 301; x <= 304; x++)
            for (int32 y = 15 * row + 10; y <= 15 * row + 23; y++)
                ASSERT_EQ(pixels.PixelAt(x, y), kPanel) << x << ", " << y;
    }
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(std::string(String(Stored(), "N1", "")), kWide) << "the stored name is never cut";
}

TEST_F(FameTest, TheNameFieldKeepsAHundredCharacters)
{
    Open(1, 0, 1);
    Display().InjectText(std::string(98, 'a').c_str());
    Display().InjectText("ëëë");  // the third is one too many
    ASSERT_TRUE(Idle());
    const std::string full = std::string(98, 'a') + "ëë";
    auto text = [this] { return Locked([](FameWnd* w) { return std::string(w->NameField()->Text()); }); };
    EXPECT_EQ(text(), full);

    // Typing in the middle of a full field changes nothing; a paste is cut to
    // what is left.
    Display().InjectKey("\x01");  // Home
    Display().InjectText("Q");
    Display().SetClipboardText("xyz");
    Display().InjectKey("v", B_COMMAND_KEY);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(text(), full);
    Display().InjectKey("\x04");  // End
    Display().InjectKey("\b");
    Display().InjectKey("\b");
    Display().InjectKey("v", B_COMMAND_KEY);
    Display().InjectText("!");
    ASSERT_TRUE(Idle());
    const std::string pasted = std::string(98, 'a') + "xy";
    EXPECT_EQ(text(), pasted);
    EXPECT_EQ(Locked([](FameWnd* w) { return w->NameField()->CaretOffset(); }), 100) << "the caret behind the paste";

    Display().InjectKey("\n");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(std::string(String(Stored(), "N0", "")), pasted);
}

// The layout is drawn for the plain font: with a full table, the widest
// numbers and dates and both languages, every text fits its cell.
TEST_F(FameTest, EveryTextFitsItsCell)
{
    std::vector<Entry> full;
    for (int32 i = 0; i < 10; i++)
        full.push_back({200 + i, 1000 + i, LocalTime(2037, 12, 28), "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"});
    StoreTable(full);
    for (long lang : {1L, 0L}) {
        SCOPED_TRACE(lang != 0 ? "English" : "German");
        Open(lang, -1, -1);
        EXPECT_EQ(Cell(kDate, 1), "2037-12-28");
        Locked([](FameWnd* w) {
            BView* background = w->ChildAt(0);
            int32 cells = 0;
            for (int32 i = 0; i < background->CountChildren(); i++) {
                auto* cell = dynamic_cast<BStringView*>(background->ChildAt(i));
                if (cell == nullptr)
                    continue;
                cells++;
                BFont font;
                cell->GetFont(&font);
                font_height height{};
                font.GetHeight(&height);
                EXPECT_LE(std::ceil(font.StringWidth(cell->Text())), cell->Bounds().Width() + 1) << cell->Text();
                EXPECT_LE(std::ceil(height.ascent) + std::ceil(height.descent), cell->Bounds().Height() + 1);
            }
            EXPECT_EQ(cells, 11 * 5);
            return 0;
        });
        ASSERT_TRUE(PressOk());
    }
}

}  // namespace
