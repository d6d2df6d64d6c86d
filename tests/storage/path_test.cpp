/*
 * Checks BPath as plain text handling: joining, splitting off the leaf or parent, and the unset
 * state. The paths in the tables need not exist on disk, and each case starts from a new object.
 */
#include <gtest/gtest.h>

#include "storage/Path.h"

namespace {

TEST(Path, AppendJoinsWithOneSlashAndNeverNormalises)
{
    struct Case {
        const char* base;
        const char* leaf;
        status_t status;
        const char* result;
    };
    const Case cases[] = {
        {"/home/u/.config", "Ruxel-Ti-Bopp_prefs", B_OK, "/home/u/.config/Ruxel-Ti-Bopp_prefs"},
        {"/home/u/.config/", "file", B_OK, "/home/u/.config/file"},
        {"/", "file", B_OK, "/file"},
        {"/a", "b/../c", B_OK, "/a/b/../c"},
        {"/a", "./b", B_OK, "/a/./b"},
        {"/a", "", B_OK, "/a"},
        {"/a", "/etc/passwd", B_BAD_VALUE, "/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " + " << c.leaf);
        BPath path(c.base);
        ASSERT_EQ(path.InitCheck(), B_OK);
        EXPECT_EQ(path.Append(c.leaf), c.status);
        // The text is compared after a refusal as well: "/a" with "/etc/passwd" gives B_BAD_VALUE
        // and the path stays "/a".
        EXPECT_STREQ(path.Path(), c.result);
    }
}

TEST(Path, UnsetPathRefusesEverything)
{
    BPath path;
    EXPECT_EQ(path.InitCheck(), B_NO_INIT);
    EXPECT_EQ(path.Path(), nullptr);
    EXPECT_EQ(path.Append("file"), B_NO_INIT);
    EXPECT_EQ(path.Path(), nullptr);
    EXPECT_EQ(path.SetTo(nullptr), B_BAD_VALUE);
    EXPECT_EQ(path.SetTo(""), B_BAD_VALUE);
    EXPECT_EQ(path.Path(), nullptr);
    // An absolute leaf fails the whole call, so the valid base "/a" is not kept either.
    EXPECT_EQ(path.SetTo("/a", "/b"), B_BAD_VALUE);
    EXPECT_EQ(path.Path(), nullptr);

    path.SetTo("/a", "b");
    EXPECT_STREQ(path.Path(), "/a/b");
    path.Unset();
    EXPECT_EQ(path.InitCheck(), B_NO_INIT);
}

TEST(Path, LeafAndParent)
{
    struct Case {
        const char* path;
        const char* leaf;
        const char* parent;
    };
    // The parent loses all slashes before the leaf, so "/a//b" gives "/a", but the root keeps its
    // own. A name without a slash has "." as its parent.
    const Case cases[] = {
        {"/home/u/.config/prefs", "prefs", "/home/u/.config"},
        {"/prefs", "prefs", "/"},
        {"/a//b", "b", "/a"},
        {"relative", "relative", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BPath path(c.path);
        EXPECT_STREQ(path.Leaf(), c.leaf);
        BPath parent;
        ASSERT_EQ(path.GetParent(&parent), B_OK);
        EXPECT_STREQ(parent.Path(), c.parent);
    }
    BPath root("/");
    BPath parent;
    // The root is the one path here without a parent, and that is an error, not "/" again.
    EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
}

}  // namespace
