#include "display/wayland/WaylandKeys.h"
#include "display/wayland/WaylandRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Message.h"
#include "support/KeyCodes.h"

namespace {

using wayland::KeyFields;
using wayland::KeyMessages;
using wayland::KeyPress;

// The keysyms of the cases, as xkbcommon-keysyms.h names them.
enum : uint32_t {
    XK_Return = 0xff0d,
    XK_KP_Enter = 0xff8d,
    XK_Escape = 0xff1b,
    XK_ISO_Left_Tab = 0xfe20,
    XK_Left = 0xff51,
    XK_KP_Left = 0xff96,
    XK_Page_Down = 0xff56,
    XK_Delete = 0xffff,
    XK_F1 = 0xffbe,
    XK_F12 = 0xffc9,
    XK_Shift_L = 0xffe1,
    XK_dead_acute = 0xfe51,
    XK_Cyrillic_a = 0x6c1,
};

TEST(WaylandKeys, KeysBecomeTheMessagesOfTheDisplayContract)
{
    struct Case {
        const char* name;
        KeyPress press;
        // One "bytes|modifiers|raw_char|key" per message.
        std::vector<std::string> messages;
    };
    auto press = [](uint32_t keysym,
                    uint32_t base,
                    const char* text,
                    bool shift = false,
                    bool control = false,
                    bool alt = false,
                    bool caps = false) {
        KeyPress made;
        made.keysym = keysym;
        made.baseKeysym = base;
        made.text = text;
        made.shift = shift;
        made.control = control;
        made.alt = alt;
        made.capsLock = caps;
        return made;
    };
    const std::string enter(1, char(B_ENTER));
    const Case cases[] = {
        {"a letter types itself", press('a', 'a', "a"), {"a|0|97|0"}},
        {"Shift types the capital, raw_char stays the key's", press('A', 'a', "A", true), {"A|1|97|0"}},
        {"Caps Lock is reported", press('A', 'a', "A", false, false, false, true), {"A|8|97|0"}},
        {"Return is B_ENTER, not its carriage return", press(XK_Return, XK_Return, "\r"), {enter + "|0|10|0"}},
        {"the keypad's Enter too", press(XK_KP_Enter, XK_KP_Enter, "\r"), {enter + "|0|10|0"}},
        {"Escape", press(XK_Escape, XK_Escape, "\x1b"), {"\x1b|0|27|0"}},
        {"Shift+Tab is a tab with Shift", press(XK_ISO_Left_Tab, 0xff09, "\t", true), {"\t|1|9|0"}},
        {"an arrow", press(XK_Left, XK_Left, ""), {"\x1c|0|28|0"}},
        {"the keypad's arrow without Num Lock", press(XK_KP_Left, XK_KP_Left, ""), {"\x1c|0|28|0"}},
        {"Page Down", press(XK_Page_Down, XK_Page_Down, ""), {"\x0c|0|12|0"}},
        {"Delete", press(XK_Delete, XK_Delete, "\x7f"), {"\x7f|0|127|0"}},
        {"F1 is a function key", press(XK_F1, XK_F1, ""), {"\x10|0|16|2"}},
        {"F12 too", press(XK_F12, XK_F12, ""), {"\x10|0|16|13"}},
        {"Ctrl+letter is the letter with the command key", press('l', 'l', "\x0c", false, true), {"l|2|108|0"}},
        {"Ctrl+Shift+z names the unshifted key", press('Z', 'z', "\x1a", true, true), {"z|3|122|0"}},
        {"Ctrl+digit is a shortcut, not a typed digit", press('1', '1', "1", false, true), {"1|2|49|0"}},
        {"Ctrl+Alt (AltGr) types", press('@', 'q', "@", false, true, true), {"@|66|113|0"}},
        {"Ctrl on a Cyrillic key types nothing", press(XK_Cyrillic_a, XK_Cyrillic_a, "\x01", false, true), {}},
        {"a Cyrillic letter types itself", press(XK_Cyrillic_a, XK_Cyrillic_a, "\xd0\xb0"), {"\xd0\xb0|0|0|0"}},
        {"a composed letter keeps its key's raw_char", press(0xe9, 'e', "\xc3\xa9"), {"\xc3\xa9|0|101|0"}},
        {"a lone modifier types nothing", press(XK_Shift_L, XK_Shift_L, ""), {}},
        {"a dead key alone types nothing", press(XK_dead_acute, XK_dead_acute, ""), {}},
        {"text of two characters is two messages",
         press(0x20ac, 'e', "\xe2\x82\xac!"),
         {"\xe2\x82\xac|0|101|0", "!|0|101|0"}},
        {"control characters and broken bytes are dropped",
         press('x',
               'x',
               "\x02\xff"
               "x"),
         {"x|0|120|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const KeyFields& fields : KeyMessages(c.press))
            got.push_back(fields.bytes + "|" + std::to_string(fields.modifiers) + "|" + std::to_string(fields.rawChar)
                          + "|" + std::to_string(fields.functionKey));
        EXPECT_EQ(got, c.messages);
    }
}

TEST(WaylandKeys, AnInputMethodsTextTypesEachCharacterOnce)
{
    struct Case {
        const char* name;
        const char* text;
        uint32 modifiers;
        // One "bytes|modifiers|raw_char" per message.
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"nothing", "", 0, {}},
        {"one letter", "a", 0, {"a|0|97"}},
        {"a capital keeps raw_char lowered", "A", B_SHIFT_KEY, {"A|1|97"}},
        {"a word is one message per character",
         "\xe6\x97\xa5\xe6\x9c\xac"
         "a",
         0,
         {"\xe6\x97\xa5|0|0", "\xe6\x9c\xac|0|0", "a|0|97"}},
        {"a character beyond the basic plane", "\xf0\x9f\x99\x82", 0, {"\xf0\x9f\x99\x82|0|0"}},
        {"Ctrl and Alt held make no shortcut of it", "v", B_COMMAND_KEY | B_OPTION_KEY | B_SHIFT_KEY, {"v|1|118"}},
        {"control characters are dropped",
         "a\r\n\t\x1b\x7f"
         "b",
         0,
         {"a|0|97", "b|0|98"}},
        {"so are C1 controls, not the letters past them",
         "\xc2\x85\xc2\xa0\xc3\xa9",
         0,
         {"\xc2\xa0|0|0", "\xc3\xa9|0|0"}},
        {"a stray continuation byte",
         "\x80"
         "x",
         0,
         {"x|0|120"}},
        {"a sequence cut short", "x\xe2\x82", 0, {"x|0|120"}},
        {"an overlong slash", "\xc0\xaf/", 0, {"/|0|47"}},
        {"an encoded surrogate",
         "\xed\xa0\x80"
         "z",
         0,
         {"z|0|122"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const KeyFields& fields : wayland::CommittedText(c.text, c.modifiers)) {
            EXPECT_EQ(fields.functionKey, 0);
            got.push_back(fields.bytes + "|" + std::to_string(fields.modifiers) + "|" + std::to_string(fields.rawChar));
        }
        EXPECT_EQ(got, c.messages);
    }
}

TEST(WaylandKeys, TheMessageCarriesTheRepeatCountAndTheFunctionKey)
{
    KeyPress press;
    press.keysym = press.baseKeysym = XK_F1 + 4;
    std::vector<KeyFields> fields = KeyMessages(press);
    ASSERT_EQ(fields.size(), 1u);
    BMessage message = wayland::KeyMessage(fields[0], 3);
    EXPECT_EQ(message.what, uint32(B_KEY_DOWN));
    int32 repeat = 0, key = 0;
    const char* bytes = nullptr;
    ASSERT_EQ(message.FindInt32("be:key_repeat", &repeat), B_OK);
    ASSERT_EQ(message.FindInt32("key", &key), B_OK);
    ASSERT_EQ(message.FindString("bytes", &bytes), B_OK);
    EXPECT_EQ(repeat, 3);
    EXPECT_EQ(key, B_F5_KEY);
    EXPECT_STREQ(bytes, "\x10");
}

TEST(WaylandRules, TheWindowsTakeTheLargestOutputScale)
{
    using wayland::OutputReport;
    struct Case {
        const char* name;
        std::vector<OutputReport> outputs;
        int32_t scale;
    };
    const Case cases[] = {
        {"no output yet", {}, 1},
        {"one plain output", {{0, 0, 1920, 1080, 1, false}}, 1},
        {"one at scale 2", {{0, 0, 2560, 1600, 2, false}}, 2},
        {"a plain and a dense one side by side", {{0, 0, 1920, 1080, 1, false}, {1920, 0, 3840, 2160, 2, false}}, 2},
        {"a scale past the toolkit's is cut", {{0, 0, 7680, 4320, 6, false}}, 4},
        {"nonsense is cut to 1", {{0, 0, 640, 480, -3, false}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wayland::WindowScale(c.outputs, 4), c.scale);
    }
}

TEST(WaylandRules, OutputsBecomeScreensInUnits)
{
    using wayland::OutputReport;
    const std::vector<OutputReport> outputs = {
        {0, 0, 2048, 1536, 2, false},     // 1024 x 768 units
        {1024, 0, 1280, 1024, 1, false},  // beside it
        {0, 768, 1080, 1920, 1, true},    // turned on its side: 1920 wide pixels are its height
        {0, 0, 0, 0, 1, false},           // no mode yet: left out
        {2304, 0, 1281, 721, 2, false},   // an odd pixel belongs to no whole unit
    };
    const std::vector<BRect> expected = {
        BRect(0, 0, 1023, 767),
        BRect(1024, 0, 2303, 1023),
        BRect(0, 768, 1919, 1847),
        BRect(2304, 0, 2943, 359),
    };
    EXPECT_EQ(wayland::OutputFrames(outputs), expected);
}

TEST(WaylandRules, TheCompositorsFrameComesFirstThenLibdecors)
{
    using wayland::Decoration;
    EXPECT_EQ(wayland::ChooseDecoration(true, false), Decoration::kServer);
    EXPECT_EQ(wayland::ChooseDecoration(true, true), Decoration::kServer);
    EXPECT_EQ(wayland::ChooseDecoration(false, true), Decoration::kLibdecor);
    EXPECT_EQ(wayland::ChooseDecoration(false, false), Decoration::kNone);
}

TEST(WaylandRules, PressesCountAsClicksOnlyNearAndSoonOnTheSameWindowAndButton)
{
    struct Press {
        uint32_t window, button;
        float x, y;
        int64_t atMs;
        int32_t clicks;
    };
    const Press presses[] = {
        {1, 0x110, 10, 10, 1000, 1},
        {1, 0x110, 11, 9, 1200, 2},  // a double click
        {1, 0x110, 11, 9, 1400, 3},  // and a triple one
        {1, 0x110, 11, 9, 2000, 1},  // too late
        {2, 0x110, 11, 9, 2100, 1},  // another window
        {2, 0x111, 11, 9, 2200, 1},  // another button
        {2, 0x111, 30, 9, 2300, 1},  // too far
        {2, 0x111, 30, 9, 2250, 1},  // a clock that went back
    };
    wayland::ClickCounter counter;
    for (const Press& press : presses) {
        SCOPED_TRACE(press.atMs);
        EXPECT_EQ(counter.Press(press.window, press.button, press.x, press.y, press.atMs), press.clicks);
    }
}

}  // namespace
