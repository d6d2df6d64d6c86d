#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "WakeSignal.h"

namespace {

// Window threads queue requests and wake the display's main thread, which takes
// the wake-up and then the requests. However the two interleave, a request is
// never left waiting with nobody coming for it.
TEST(WakeSignal, NoRequestIsLeftWithoutAWakeUp)
{
    WakeSignal wake;
    ASSERT_TRUE(wake.Open());
    constexpr int kThreads = 4;
    constexpr int kRequestsEach = 100000;
    std::atomic<int> queued{0};
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRequestsEach; i++) {
                queued.fetch_add(1);
                if (wake.Claim())
                    wake.Send();
            }
            running.fetch_sub(1);
        });
    }
    int taken = 0;
    bool stranded = false;
    while (taken < kThreads * kRequestsEach) {
        pollfd waiting{wake.Descriptor(), POLLIN, 0};
        // A deadline for a wake-up that never comes, not a measure of speed.
        if (poll(&waiting, 1, 5000) == 0) {
            stranded = true;
            break;
        }
        wake.Take();
        taken += queued.exchange(0);
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(stranded) << taken << " requests taken, " << queued.load() << " left waiting";
    EXPECT_EQ(running.load(), 0);
}

TEST(WakeSignal, OneWakeUpOnItsWayAbsorbsTheNext)
{
    WakeSignal wake;
    ASSERT_TRUE(wake.Open());
    EXPECT_TRUE(wake.Claim());
    EXPECT_FALSE(wake.Claim());
    EXPECT_TRUE(wake.Pending());
    wake.Send();
    wake.Take();
    EXPECT_FALSE(wake.Pending());
    pollfd waiting{wake.Descriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&waiting, 1, 0), 0) << "the wake-up was taken";
    EXPECT_TRUE(wake.Claim());
    EXPECT_TRUE(wake.TakePending());
    EXPECT_FALSE(wake.TakePending());
}

}  // namespace
