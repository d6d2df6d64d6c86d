#include <gtest/gtest.h>

#include <string>

#include "support/String.h"
#include "support/Utf8.h"

TEST(Utf8, StepsByWholeCharacters)
{
    const std::string text = "aü…😀";  // 1, 2, 3 and 4 bytes
    const size_t forward[] = {0, 1, 3, 6, 10};
    size_t offset = 0;
    for (size_t i = 1; i < std::size(forward); i++) {
        offset = utf8::Next(text, offset);
        EXPECT_EQ(offset, forward[i]);
    }
    for (size_t i = std::size(forward) - 1; i > 0; i--) {
        offset = utf8::Previous(text, offset);
        EXPECT_EQ(offset, forward[i - 1]);
    }
    EXPECT_EQ(utf8::CountChars(text), 4);
    EXPECT_EQ(utf8::Decode(text, 3), U'…');
}

TEST(Utf8, MalformedBytesCountAsOneEach)
{
    struct Case {
        const char* name;
        std::string text;
        int chars;
    };
    const Case kCases[] = {
        {"lone continuation",
         "\x80"
         "a",
         2},
        {"truncated sequence", "a\xE2\x80", 3},
        {"overlong slash", "\xC0\xAF", 2},
        {"surrogate", "\xED\xA0\x80", 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8::CountChars(c.text), c.chars);
        EXPECT_FALSE(utf8::IsValid(c.text));
        EXPECT_EQ(utf8::Previous(c.text, c.text.size()), c.text.size() - 1);
    }
}

TEST(String, CountsBytesAndCharacters)
{
    BString name("Zug zurücknehmen");
    EXPECT_EQ(name.Length(), 17);
    EXPECT_EQ(name.CountChars(), 16);
    EXPECT_TRUE(BString(nullptr) == "");
    EXPECT_TRUE(BString("abcdef", 3) == "abc");
    EXPECT_TRUE(BString("ab", 5) == "ab");
    // A length bounds the read: bytes without a terminating NUL are fine.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_TRUE(BString(unterminated, 3) == "xyz");
    EXPECT_TRUE(BString().SetTo(unterminated, 2) == "xy");
    EXPECT_LT(BString("a").Compare(BString("b")), 0);
}
