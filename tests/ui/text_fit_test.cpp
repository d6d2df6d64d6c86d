// Every text of every window fits its rectangle, in both languages: the
// layouts were drawn for a 10-pixel plain font, and a text that runs past its
// view is cut off on the screen.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/Message.h"
#include "game_support.h"
#include "interface/Alert.h"
#include "interface/Button.h"
#include "interface/StringView.h"
#include "interface/TextControl.h"
#include "interface/TextView.h"
#include "store/preferences.h"
#include "ui/messages.h"

namespace {

// The ways a text leaves its view, one line each, for every view of the window.
void CollectOverflows(BView* view, std::vector<std::string>& faults)
{
    auto note = [&](const std::string& what) { faults.push_back(what); };
    font_height height;
    view->GetFontHeight(&height);
    const float lineHeight = height.ascent + height.descent;
    const BRect bounds = view->Bounds();
    if (auto* string = dynamic_cast<BStringView*>(view)) {
        const float width = string->StringWidth(string->Text());
        if (width > bounds.Width() + 1)
            note("\"" + std::string(string->Text()) + "\" is " + std::to_string(int(width)) + " px wide in "
                 + std::to_string(int(bounds.Width() + 1)));
        if (string->Text()[0] != '\0' && lineHeight > bounds.Height() + 1)
            note("\"" + std::string(string->Text()) + "\" is " + std::to_string(int(lineHeight)) + " px high in "
                 + std::to_string(int(bounds.Height() + 1)));
    } else if (auto* button = dynamic_cast<BButton*>(view)) {
        const float width = button->StringWidth(button->Label());
        if (width > bounds.Width() - 8)
            note("button \"" + std::string(button->Label()) + "\" is too narrow");
        if (lineHeight > bounds.Height() - 4)
            note("button \"" + std::string(button->Label()) + "\" is too low");
    } else if (auto* text = dynamic_cast<BTextView*>(view)) {
        // A text wraps only where it has a line end of its own.
        int32 ends = 1;
        for (const char* c = text->Text(); *c != '\0'; c++)
            ends += *c == '\n';
        const BRect rect = text->TextRect();
        if (text->CountLines() > ends && dynamic_cast<BAlert*>(view->Window()) == nullptr)
            note("the text of " + std::to_string(ends) + " lines wraps into " + std::to_string(text->CountLines()));
        const float textHeight = text->TextHeight(0, text->CountLines() - 1);
        if (textHeight > rect.Height() + 1)
            note("the text is " + std::to_string(int(textHeight)) + " px high in a "
                 + std::to_string(int(rect.Height() + 1)) + "-px rectangle");
    }
    for (int32 i = 0; i < view->CountChildren(); i++)
        CollectOverflows(view->ChildAt(i), faults);
}

std::vector<std::string> Overflows(BWindow* window)
{
    std::vector<std::string> faults;
    window->Lock();
    for (int32 i = 0; i < window->CountChildren(); i++)
        CollectOverflows(window->ChildAt(i), faults);
    window->Unlock();
    return faults;
}

BWindow* WindowTitled(const char* title)
{
    for (int32 i = 0; i < be_app->CountWindows(); i++) {
        auto* window = dynamic_cast<BWindow*>(be_app->WindowAt(i));
        if (window != nullptr && std::string(window->Title()) == title)
            return window;
    }
    return nullptr;
}

// A full table with the widest texts a result can have: three-digit counts,
// a two-digit day and month, and names as long as the cell takes.
void WriteFullTable()
{
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 11;
    day.tm_mday = 28;
    day.tm_hour = 12;
    const int32 date = int32(mktime(&day));
    TPreferences prefs(kSettingsFileName);
    prefs.SetInt32("Anzahl", 10);
    for (int i = 0; i < 10; i++) {
        const std::string index = std::to_string(i);
        prefs.SetInt32(("P" + index).c_str(), 188);
        prefs.SetInt32(("Z" + index).c_str(), 188);
        prefs.SetInt32(("I" + index).c_str(), date);
        prefs.SetString(("N" + index).c_str(),
                        i % 2 ? "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW" : "Zoë Müller-Lüdenscheidt");
    }
}

TEST(TextFit, EveryWindowInBothLanguages)
{
    for (uint32 language : {kEnglish, kGerman}) {
        SCOPED_TRACE(language == kEnglish ? "English" : "German");
        SettingsFolder settings;
        WriteFullTable();
        GameSession game;
        ASSERT_TRUE(game.Start());
        game.Window()->PostMessage(language);
        ASSERT_TRUE(game.Idle());
        // The status line at its widest: the count of a full board.
        game.Window()->PostMessage(kUndoMove);
        const struct {
            uint32 command;
            const char* title;
        } kWindows[] = {
            {0, "Ruxel-Ti-Bopp"},
            {kShowHallOfFame, "Ruxel-Fame"},
            {B_ABOUT_REQUESTED, "About"},
            {kShowRules, "Info"},
        };
        for (const auto& w : kWindows) {
            SCOPED_TRACE(w.title);
            if (w.command != 0)
                game.Window()->PostMessage(w.command);
            ASSERT_TRUE(game.Idle());
            BWindow* window = WindowTitled(w.title);
            ASSERT_NE(window, nullptr);
            for (const std::string& fault : Overflows(window))
                ADD_FAILURE() << fault;
            if (w.command != 0) {
                game.Display().InjectKey("\n", 0, window->DisplayId());
                ASSERT_TRUE(game.Idle());
            }
        }
    }
}

}  // namespace
