#include "PresentQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

BRect Cell(int i)
{
    return BRect(float(i * 10), 0, float(i * 10 + 5), 5);
}

TEST(PresentQueue, KeepsEachWindowApartInTheOrderTheyCame)
{
    PresentQueue queue;
    queue.Add(7, Cell(0));
    queue.Add(3, Cell(1));
    queue.Add(7, std::vector<BRect>{Cell(2), Cell(3)});

    std::vector<PresentQueue::Pending> taken = queue.Take();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].id, 7u);
    EXPECT_EQ(taken[0].rects, (std::vector<BRect>{Cell(0), Cell(2), Cell(3)}));
    EXPECT_EQ(taken[1].id, 3u);
    EXPECT_EQ(taken[1].rects, std::vector<BRect>{Cell(1)});
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(queue.Take().empty());
}

// The cells 0 to last-1 taken together.
BRect Cover(int last)
{
    BRect all = Cell(0);
    for (int i = 1; i < last; i++)
        all = all | Cell(i);
    return all;
}

// Up to the limit every rectangle is kept as it came; the next one turns them
// all into the one that covers them, which then takes rectangles again.
TEST(PresentQueue, OneRectanglePastTheLimitCoversThemAll)
{
    constexpr int kLimit = int(PresentQueue::kMaxRects);
    std::vector<BRect> asCame;
    for (int i = 0; i < kLimit; i++)
        asCame.push_back(Cell(i));
    struct Case {
        const char* name;
        int added;
        std::vector<BRect> kept;
    };
    const Case cases[] = {
        {"at the limit", kLimit, asCame},
        {"one past it", kLimit + 1, {Cover(kLimit + 1)}},
        {"two past it", kLimit + 2, {Cover(kLimit + 1), Cell(kLimit + 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresentQueue queue;
        queue.Add(1, Cell(20));  // another window's are never merged in
        for (int i = 0; i < c.added; i++)
            queue.Add(2, Cell(i));
        std::vector<PresentQueue::Pending> taken = queue.Take();
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(taken[0].rects, std::vector<BRect>{Cell(20)});
        EXPECT_EQ(taken[1].rects, c.kept);
    }
}

TEST(PresentQueue, ClearDropsEverything)
{
    PresentQueue queue;
    queue.Add(1, Cell(0));
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(queue.Take().empty());
}

}  // namespace
