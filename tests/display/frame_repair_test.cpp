// What a window shows again once the compositor reports a frame drawn: each
// frame's rectangles exactly once, for every frame up to the serial answered,
// never for a repair, and a bounded list when the compositor stops answering.
#include <gtest/gtest.h>

#include "FrameRepair.h"

namespace {

const RepairRect kBoard{0, 20, 220, 440};
const RepairRect kStatus{0, 460, 220, 20};
const RepairRect kGroup{22, 64, 44, 22};

TEST(FrameRepair, AnswersEachFrameOnceUpToTheSerial)
{
    struct Case {
        const char* what;
        std::vector<uint64_t> drawn;                    // serials answered, in order
        std::vector<std::vector<RepairRect>> expected;  // what each answer shows again
    };
    // Frames 2 (board), 4 (group and status), 6 (status).
    const Case cases[] = {
        {"in order", {2, 4, 6}, {{kBoard}, {kGroup, kStatus}, {kStatus}}},
        {"one answer for all", {6}, {{kBoard, kGroup, kStatus}}},
        {"an older answer after a newer one", {4, 2, 6}, {{kBoard, kGroup, kStatus}, {}, {kStatus}}},
        {"an answer for no frame of ours", {1, 3}, {{}, {kBoard}}},
        {"repeated", {4, 4}, {{kBoard, kGroup, kStatus}, {}}},
    };
    for (const Case& c : cases) {
        FrameRepair repair;
        repair.Shown(2, {kBoard}, false);
        repair.Shown(4, {kGroup, kStatus}, false);
        repair.Shown(6, {kStatus}, false);
        for (size_t index = 0; index < c.drawn.size(); index++)
            EXPECT_EQ(repair.Drawn(c.drawn[index]), c.expected[index]) << c.what << ", answer " << index;
    }
}

TEST(FrameRepair, ARepairAsksForNone)
{
    FrameRepair repair;
    repair.Shown(2, {kGroup}, false);
    EXPECT_EQ(repair.Drawn(2), std::vector<RepairRect>{kGroup});
    repair.Shown(4, {kGroup}, true);
    EXPECT_TRUE(repair.Drawn(4).empty());
    repair.Shown(6, {}, false);
    EXPECT_TRUE(repair.Drawn(6).empty());
}

TEST(FrameRepair, ACompositorThatStopsAnsweringLeavesABoundedList)
{
    FrameRepair repair;
    // Many frames, none answered: at most 8 wait, the oldest merged into one
    // rectangle that still covers every one of them.
    for (int frame = 0; frame < 100; frame++)
        repair.Shown(uint64_t(2 * frame + 2), {RepairRect{frame, 2 * frame, 1, 1}}, false);
    std::vector<RepairRect> again = repair.Drawn(1000);
    ASSERT_FALSE(again.empty());
    EXPECT_LE(again.size(), 8u);
    for (int frame = 0; frame < 100; frame++) {
        bool covered = false;
        for (const RepairRect& rect : again)
            covered = covered
                || (rect.x <= frame && frame < rect.x + rect.w && rect.y <= 2 * frame && 2 * frame < rect.y + rect.h);
        EXPECT_TRUE(covered) << "frame " << frame;
    }
    EXPECT_TRUE(repair.Drawn(1000).empty());
}

}  // namespace
