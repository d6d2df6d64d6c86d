/*
 * Pins down how a BMessage holds named, typed fields in memory: what the add, find, has, replace
 * and remove calls return, and what they leave behind when they refuse. Each test builds its own
 * message, so the tests share no state and can run in any order. Results are read back through the
 * finders, which report a status and write the value through a pointer. A refused call is followed
 * by a look at the output variables or at CountNames, to show that nothing changed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/Message.h"

namespace {

TEST(MessageFields, EachTypeRoundTripsAndCounts)
{
    BMessage message('test');
    ASSERT_EQ(message.AddInt32("i", -7), B_OK);
    ASSERT_EQ(message.AddFloat("f", 2.5f), B_OK);
    ASSERT_EQ(message.AddBool("b", true), B_OK);
    ASSERT_EQ(message.AddString("s", "Grün…"), B_OK);
    ASSERT_EQ(message.AddPoint("p", BPoint(3, 4)), B_OK);
    EXPECT_EQ(message.what, uint32('test'));
    EXPECT_EQ(message.CountNames(), 5);

    // The outputs start with values other than the stored ones, 0 against -7 for instance, so a
    // finder that returned B_OK without writing would still fail.
    int32 i = 0;
    float f = 0;
    bool b = false;
    const char* s = nullptr;
    BString string;
    BPoint p;
    EXPECT_EQ(message.FindInt32("i", &i), B_OK);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(message.FindFloat("f", &f), B_OK);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(message.FindBool("b", &b), B_OK);
    EXPECT_TRUE(b);
    // FindString has two forms: one hands out a pointer to the characters, the other fills a
    // BString.
    EXPECT_EQ(message.FindString("s", &s), B_OK);
    EXPECT_STREQ(s, "Grün…");
    EXPECT_EQ(message.FindString("s", &string), B_OK);
    EXPECT_EQ(string, "Grün…");
    EXPECT_EQ(message.FindPoint("p", &p), B_OK);
    EXPECT_EQ(p, BPoint(3, 4));
}

// Each field holds one type: every other finder, tester and replacer refuses it.
TEST(MessageFields, TypeMismatchAndMissingFieldFail)
{
    BMessage message;
    message.AddInt32("key", 5);

    // These values differ from anything the message holds; they are compared again after the
    // failed finds to prove that a refusal writes nothing.
    float f = 1.5f;
    bool b = true;
    const char* s = "untouched";
    BString string("untouched");
    BPoint p(9, 9);
    EXPECT_EQ(message.FindFloat("key", &f), B_BAD_TYPE);
    EXPECT_EQ(message.FindBool("key", &b), B_BAD_TYPE);
    EXPECT_EQ(message.FindString("key", &s), B_BAD_TYPE);
    EXPECT_EQ(message.FindString("key", &string), B_BAD_TYPE);
    EXPECT_EQ(message.FindPoint("key", &p), B_BAD_TYPE);
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(b);
    EXPECT_STREQ(s, "untouched");
    EXPECT_EQ(string, "untouched");
    EXPECT_EQ(p, BPoint(9, 9));

    EXPECT_TRUE(message.HasInt32("key"));
    EXPECT_FALSE(message.HasFloat("key"));
    EXPECT_FALSE(message.HasString("key"));
    // The field holds one value, at index 0, so index 1 is already past its end.
    EXPECT_FALSE(message.HasInt32("key", 1));
    EXPECT_FALSE(message.HasInt32("other"));

    // A name cannot carry a second type: the add is refused instead of starting another field, and
    // CountNames stays at 1.
    EXPECT_EQ(message.AddFloat("key", 1.0f), B_BAD_TYPE);
    EXPECT_EQ(message.ReplaceFloat("key", 1.0f), B_BAD_TYPE);
    EXPECT_EQ(message.ReplaceInt32("other", 1), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.CountNames(), 1);

    int32 i = 42;
    EXPECT_EQ(message.FindInt32("other", &i), B_NAME_NOT_FOUND);
    // The field exists here, so a bad index gives B_BAD_VALUE; B_NAME_NOT_FOUND is kept for an
    // unknown name.
    EXPECT_EQ(message.FindInt32("key", 1, &i), B_BAD_VALUE);
    EXPECT_EQ(message.FindInt32("key", -1, &i), B_BAD_VALUE);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(message.FindInt32(nullptr, &i), B_BAD_VALUE);
    EXPECT_EQ(message.FindInt32("key", static_cast<int32*>(nullptr)), B_BAD_VALUE);
    EXPECT_EQ(message.AddInt32(nullptr, 1), B_BAD_VALUE);
    EXPECT_EQ(message.AddInt32("", 1), B_BAD_VALUE);
    // A refused add must not leave an empty field "s" behind, hence the count of 1 below.
    EXPECT_EQ(message.AddString("s", static_cast<const char*>(nullptr)), B_BAD_VALUE);
    EXPECT_EQ(message.CountNames(), 1);
}

TEST(MessageFields, AddAppendsAndReplaceChangesOneIndex)
{
    BMessage message;
    message.AddInt32("n", 1);
    message.AddInt32("n", 2);
    message.AddInt32("n", 3);
    EXPECT_EQ(message.CountNames(), 1);
    // Without an index, Replace changes value 0. The list 1, 2, 3 becomes 10, 2, 30; index 3
    // equals the count and is refused, not appended.
    EXPECT_EQ(message.ReplaceInt32("n", 10), B_OK);
    EXPECT_EQ(message.ReplaceInt32("n", 2, 30), B_OK);
    EXPECT_EQ(message.ReplaceInt32("n", 3, 40), B_BAD_VALUE);

    int32 values[3] = {};
    for (int32 index = 0; index < 3; index++)
        EXPECT_EQ(message.FindInt32("n", index, &values[index]), B_OK);
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 30);
    EXPECT_TRUE(message.HasInt32("n", 2));
    EXPECT_FALSE(message.HasInt32("n", 3));

    message.AddString("s", "old");
    EXPECT_EQ(message.ReplaceString("s", "new"), B_OK);
    BString string;
    message.FindString("s", &string);
    EXPECT_EQ(string, "new");
    EXPECT_EQ(message.ReplaceBool("b", true), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.ReplacePoint("s", BPoint()), B_BAD_TYPE);
}

// Short strings live inside the string object; a pointer handed out must not
// move when more values join the same field or other fields are added.
TEST(MessageFields, FoundStringSurvivesLaterAdds)
{
    BMessage message;
    message.AddString("name", "Ada");
    const char* first = nullptr;
    ASSERT_EQ(message.FindString("name", &first), B_OK);
    // The rounds bring the field to 101 values and the message to 101 names, growth that would
    // move strings kept in one contiguous block.
    for (int index = 0; index < 100; index++) {
        message.AddString("name", "more");
        message.AddInt32(("k" + std::to_string(index)).c_str(), index);
    }
    EXPECT_STREQ(first, "Ada");
}

TEST(MessageFields, CopiesAreIndependent)
{
    BMessage original('orig');
    original.AddString("s", "one");
    original.AddInt32("i", 1);

    BMessage copy(original);
    // The copy is changed in four ways: a string, a number, a new field and the code. None may
    // show in the original.
    copy.ReplaceString("s", "two");
    copy.ReplaceInt32("i", 2);
    copy.AddBool("b", true);
    copy.what = 'copy';

    const char* s = nullptr;
    int32 i = 0;
    original.FindString("s", &s);
    original.FindInt32("i", &i);
    EXPECT_STREQ(s, "one");
    EXPECT_EQ(i, 1);
    EXPECT_EQ(original.CountNames(), 2);
    EXPECT_EQ(original.what, uint32('orig'));

    BMessage assigned;
    // Assignment replaces the fields and does not merge them: "gone" must vanish, leaving the
    // copy's s, i and b.
    assigned.AddInt32("gone", 0);
    assigned = copy;
    EXPECT_EQ(assigned.CountNames(), 3);
    EXPECT_FALSE(assigned.HasInt32("gone"));
    // Through a second name, so that Clang does not take the self-assignment
    // for a slip.
    const BMessage& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.CountNames(), 3);

    BMessage moved(std::move(assigned));
    EXPECT_EQ(moved.CountNames(), 3);
    // After the move nothing is read from the source until it has been assigned again.
    assigned = BMessage();
    EXPECT_TRUE(assigned.IsEmpty());
}

TEST(MessageFields, RemoveAndMakeEmpty)
{
    BMessage message('keep');
    message.AddInt32("a", 1);
    message.AddInt32("b", 2);
    EXPECT_EQ(message.RemoveName("a"), B_OK);
    EXPECT_EQ(message.RemoveName("a"), B_NAME_NOT_FOUND);
    EXPECT_FALSE(message.HasInt32("a"));
    EXPECT_TRUE(message.HasInt32("b"));
    EXPECT_EQ(message.MakeEmpty(), B_OK);
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(message.CountNames(), 0);
    EXPECT_EQ(message.what, uint32('keep'));
    // The name held an int32 before; its type went with the field, so a float is accepted now.
    EXPECT_EQ(message.AddFloat("a", 1.0f), B_OK);
}

}  // namespace
