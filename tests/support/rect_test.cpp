#include <gtest/gtest.h>

#include "support/Rect.h"

TEST(Rect, IncludesBothEdges)
{
    BRect tile(0, 0, 21, 21);
    EXPECT_EQ(tile.Width(), 21);
    EXPECT_EQ(tile.IntegerWidth(), 21);
    EXPECT_TRUE(tile.Contains(BPoint(21, 21)));
    EXPECT_FALSE(tile.Contains(BPoint(21.5f, 0)));
    // Neighbouring tiles 22 apart with 23-pixel frames share one column.
    EXPECT_TRUE(BRect(0, 0, 22, 22).Intersects(BRect(22, 0, 44, 22)));
    EXPECT_FALSE(BRect(0, 0, 21, 21).Intersects(BRect(22, 0, 43, 21)));
}

TEST(Rect, SetOperations)
{
    struct Case {
        const char* name;
        BRect a, b, intersection, hull;
        bool meet;
    };
    const Case kCases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}, true},
        {"nested", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}, true},
        {"touching edge", {0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, {0, 0, 20, 10}, true},
        {"apart", {0, 0, 10, 10}, {11, 0, 20, 10}, {11, 0, 10, 10}, {0, 0, 20, 10}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.Intersects(c.b), c.meet);
        EXPECT_EQ((c.a & c.b) == c.intersection, true);
        EXPECT_EQ((c.a & c.b).IsValid(), c.meet);
        EXPECT_EQ((c.a | c.b) == c.hull, true);
    }
    EXPECT_TRUE((BRect() | BRect(1, 2, 3, 4)) == BRect(1, 2, 3, 4)) << "an invalid rectangle adds nothing";
}

TEST(Rect, MovesAndInsets)
{
    BRect frame(100, 80, 319, 559);
    EXPECT_TRUE(frame.OffsetToCopy(100, 100) == BRect(100, 100, 319, 579));
    EXPECT_TRUE(frame.InsetByCopy(-4, -4) == BRect(96, 76, 323, 563));
    EXPECT_TRUE(frame.OffsetByCopy(-50, 30).LeftTop() == BPoint(50, 110));
}
