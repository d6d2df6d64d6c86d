// What the record reader allocates for the worst records of the largest
// size it accepts (1 MiB): the peak of heap bytes asked for while one record
// is read from the settings file, and what the message keeps afterwards.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

#include "app/Message.h"
#include "storage/File.h"

namespace {

std::atomic<size_t> gCurrent{0};
std::atomic<size_t> gPeak{0};

// Counted as the allocator hands them out, so the figures are the heap's own.
void* Allocate(size_t size)
{
    void* block = malloc(size);
    if (block == nullptr)
        throw std::bad_alloc();
    size_t now = gCurrent.fetch_add(malloc_usable_size(block)) + malloc_usable_size(block);
    size_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {}
    return block;
}

void Release(void* block)
{
    if (block == nullptr)
        return;
    gCurrent.fetch_sub(malloc_usable_size(block));
    free(block);
}

constexpr size_t kLimit = 1 << 20;
constexpr size_t kFrame = 24;  // header and checksum

// The four shapes that cost the most per byte of record.
enum Shape { kEmptyStrings, kTinyFields, kInt32Values, kFullSettings };

BMessage Hostile(Shape shape)
{
    BMessage message('pref');
    switch (shape) {
        case kEmptyStrings: {
            // One field "s": 4 + 2 + 1 + 4 bytes, then 4 bytes per empty string.
            size_t strings = (kLimit - kFrame - 11) / 4;
            for (size_t index = 0; index < strings; index++)
                message.AddString("s", "");
            break;
        }
        case kTinyFields: {
            // Bool fields with names of one to three bytes: 12 to 14 bytes each.
            std::string name;
            size_t size = kFrame;
            for (unsigned index = 0;; index++) {
                name.clear();
                unsigned value = index;
                do {
                    name += static_cast<char>(1 + value % 255);
                    value /= 255;
                } while (value > 0);
                size_t field = 4 + 2 + name.size() + 4 + 1;
                if (size + field > kLimit)
                    break;
                size += field;
                message.AddBool(name.c_str(), true);
            }
            break;
        }
        case kInt32Values: {
            size_t values = (kLimit - kFrame - 11) / 4;
            for (size_t index = 0; index < values; index++)
                message.AddInt32("i", static_cast<int32>(index));
            break;
        }
        case kFullSettings:
            message.AddFloat("wndleft", 240);
            message.AddInt32("Anzahl", 10);
            for (const char* key : {"N0", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9"})
                message.AddString(key, "Jördis Quell");
            break;
    }
    return message;
}

void ReaderMemory(benchmark::State& state)
{
    Shape shape = static_cast<Shape>(state.range(0));
    char folder[] = "/tmp/bench-reader-memory-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string path = std::string(folder) + "/record";
    size_t recordSize = 0;
    {
        BMessage message = Hostile(shape);
        recordSize = static_cast<size_t>(message.FlattenedSize());
        BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        if (message.Flatten(&file) != B_OK) {
            state.SkipWithError("the record does not flatten");
            return;
        }
    }
    size_t peak = 0;
    size_t kept = 0;
    size_t heap = 0;
    for (auto _ : state) {
        BMessage message;
        BFile file(path.c_str(), B_READ_ONLY);
        size_t before = gCurrent.load();
        size_t heapBefore = mallinfo2().uordblks;
        gPeak.store(before);
        if (message.Unflatten(&file) != B_OK) {
            state.SkipWithError("the record is refused");
            break;
        }
        peak = gPeak.load() - before;
        kept = gCurrent.load() - before;
        heap = mallinfo2().uordblks - heapBefore;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    constexpr double kMB = 1e6;
    state.counters["record_MB"] = static_cast<double>(recordSize) / kMB;
    state.counters["peak_MB"] = static_cast<double>(peak) / kMB;
    state.counters["kept_MB"] = static_cast<double>(kept) / kMB;
    state.counters["heap_MB"] = static_cast<double>(heap) / kMB;
}
BENCHMARK(ReaderMemory)
    ->ArgName("shape")
    ->Arg(kEmptyStrings)
    ->Arg(kTinyFields)
    ->Arg(kInt32Values)
    ->Arg(kFullSettings)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

void* operator new(size_t size)
{
    return Allocate(size);
}

void* operator new[](size_t size)
{
    return Allocate(size);
}

void operator delete(void* pointer) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer) noexcept
{
    Release(pointer);
}

void operator delete(void* pointer, size_t) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer, size_t) noexcept
{
    Release(pointer);
}
