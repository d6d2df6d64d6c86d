#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/Looper.h"

namespace {

constexpr int32 kBounces = 100;  // even

// Two loopers hand one message back and forth; the last hand-over wakes the
// benchmark thread. Each hand-over is a message posted from one looper to
// another until it is handled there.
class Bouncer : public BLooper {
public:
    Bouncer* partner = nullptr;
    void MessageReceived(BMessage* message) override
    {
        int32 left = 0;
        message->FindInt32("left", &left);
        if (left > 0) {
            message->ReplaceInt32("left", left - 1);
            partner->PostMessage(message);
            return;
        }
        std::lock_guard<std::mutex> guard(fMutex);
        ++fFinished;
        fCondition.notify_one();
    }
    void WaitFor(int64_t rounds)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fCondition.wait(lock, [&] { return fFinished >= rounds; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    int64_t fFinished = 0;
};

void BM_PostBetweenLoopers(benchmark::State& state)
{
    Bouncer* first = new Bouncer;
    Bouncer* second = new Bouncer;
    first->partner = second;
    second->partner = first;
    first->Run();
    second->Run();
    // An even count of hand-overs ends back at the first looper.
    BMessage ball('ball');
    ball.AddInt32("left", kBounces);
    int64_t rounds = 0;
    for (auto _ : state) {
        first->PostMessage(&ball);
        first->WaitFor(++rounds);
    }
    // Time per posted and handled message (the first post of a round included).
    state.counters["per_message"] = benchmark::Counter(static_cast<double>(rounds) * (kBounces + 1),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    first->Lock();
    first->Quit();
    second->Lock();
    second->Quit();
    BLooper::WaitForAllLoopers();
}
BENCHMARK(BM_PostBetweenLoopers)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Counts handled messages and lets the benchmark thread wait for them.
class Sink : public BLooper {
public:
    void MessageReceived(BMessage*) override
    {
        std::lock_guard<std::mutex> guard(fMutex);
        ++fHandled;
        fCondition.notify_one();
    }
    void WaitFor(int64_t count)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fCondition.wait(lock, [&] { return fHandled >= count; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    int64_t fHandled = 0;
};

// Posting alone, without waiting: the cost on the sender's side.
void BM_PostOnly(benchmark::State& state)
{
    Sink* sink = new Sink;
    sink->Run();
    BMessage message('data');
    message.AddInt32("value", 1);
    int64_t posted = 0;
    for (auto _ : state) {
        sink->PostMessage(&message);
        ++posted;
    }
    sink->WaitFor(posted);
    sink->Lock();
    sink->Quit();
    BLooper::WaitForAllLoopers();
}
BENCHMARK(BM_PostOnly);

}  // namespace
