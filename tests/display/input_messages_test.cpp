// The key and mouse messages every display posts, as Display.h describes them.

#include <gtest/gtest.h>

#include "app/Message.h"
#include "display/InputMessages.h"
#include "support/KeyCodes.h"

namespace {

int32 Int(const BMessage& message, const char* name)
{
    int32 value = -1;
    return message.FindInt32(name, &value) == B_OK ? value : -1;
}

const char* Text(const BMessage& message, const char* name)
{
    const char* value = nullptr;
    return message.FindString(name, &value) == B_OK ? value : "";
}

TEST(InputMessagesTest, KeyDownCarriesTheContractsFields)
{
    struct Case {
        const char* name;
        const char* bytes;
        int32 rawChar;
        int32 wantRaw;
    };
    const Case kCases[] = {
        {"a letter is its own raw byte", "a", -1, 'a'},
        {"a capital is lowered", "N", -1, 'n'},
        {"a control byte is its own raw byte", "\n", -1, B_ENTER},
        {"the key's own byte wins over the text", "\xc3\xa9", 'e', 'e'},
        {"the key's own capital is lowered too", "Q", 'Q', 'q'},
        {"a display that knows no raw byte says 0", "\xc3\xa9", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BMessage message = KeyDownMessage(c.bytes, B_SHIFT_KEY, 2, c.rawChar);
        EXPECT_EQ(message.what, uint32(B_KEY_DOWN));
        EXPECT_STREQ(Text(message, "bytes"), c.bytes);
        EXPECT_EQ(Int(message, "modifiers"), int32(B_SHIFT_KEY));
        EXPECT_EQ(Int(message, "raw_char"), c.wantRaw);
        EXPECT_EQ(Int(message, "be:key_repeat"), 2);
        EXPECT_FALSE(message.HasInt32("key"));
    }
}

TEST(InputMessagesTest, FunctionKeyComesAsItsByteWithTheKey)
{
    BMessage message = FunctionKeyMessage(B_F10_KEY, B_COMMAND_KEY);
    EXPECT_STREQ(Text(message, "bytes"), "\x10");
    EXPECT_EQ(Int(message, "raw_char"), int32(B_FUNCTION_KEY));
    EXPECT_EQ(Int(message, "key"), int32(B_F10_KEY));
    EXPECT_EQ(Int(message, "modifiers"), int32(B_COMMAND_KEY));
    EXPECT_EQ(Int(message, "be:key_repeat"), 0);
}

TEST(InputMessagesTest, OnlyAPressCountsClicks)
{
    for (uint32 what : {uint32(B_MOUSE_DOWN), uint32(B_MOUSE_UP), uint32(B_MOUSE_MOVED)}) {
        BMessage message = MouseMessage(what, BPoint(3, 4), B_PRIMARY_MOUSE_BUTTON, 0, 2);
        EXPECT_EQ(message.what, what);
        BPoint where;
        EXPECT_EQ(message.FindPoint("where", &where), B_OK);
        EXPECT_EQ(where, BPoint(3, 4));
        EXPECT_EQ(Int(message, "buttons"), int32(B_PRIMARY_MOUSE_BUTTON));
        EXPECT_EQ(message.HasInt32("clicks"), what == B_MOUSE_DOWN);
    }
}

}  // namespace
