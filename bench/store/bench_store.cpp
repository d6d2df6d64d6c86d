#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Message.h"
#include "store/preferences.h"

namespace {

// What the settings file holds after a while: the window keys and a full
// hall of fame.
BMessage FullSettings()
{
    BMessage message('pref');
    message.AddFloat("wndleft", 240);
    message.AddFloat("wndtop", 130);
    message.AddInt32("lang", 0);
    message.AddInt32("Anzahl", 10);
    for (int entry = 0; entry < 10; entry++) {
        std::string index = std::to_string(entry);
        message.AddInt32(("P" + index).c_str(), entry);
        message.AddInt32(("Z" + index).c_str(), 30 + entry);
        message.AddInt32(("I" + index).c_str(), 1700000000 + entry);
        message.AddString(("N" + index).c_str(), "Jördis Quell");
    }
    return message;
}

void FlattenUnflattenSettings(benchmark::State& state)
{
    const BMessage settings = FullSettings();
    std::vector<char> buffer;
    BMessage loaded;
    for (auto _ : state) {
        settings.Flatten(&buffer);
        loaded.Unflatten(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(loaded.CountNames());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(FlattenUnflattenSettings);

// Load with the lock, then save with the flush to the disk, in a folder under
// /tmp; under /dev/shm (shape 1) the flush costs nothing, which leaves what
// the store itself costs without the disk's noise.
void PreferencesOpenClose(benchmark::State& state)
{
    std::string pattern = state.range(0) == 1 ? "/dev/shm/bench-store-XXXXXX" : "/tmp/bench-store-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    {
        TPreferences preferences(kSettingsFileName);
        static_cast<BMessage&>(preferences) = FullSettings();
    }
    for (auto _ : state) {
        TPreferences preferences(kSettingsFileName);
        benchmark::DoNotOptimize(preferences.GetInt32("lang", 1));
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}
BENCHMARK(PreferencesOpenClose)->ArgName("memory")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
