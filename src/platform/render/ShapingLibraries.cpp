#include "render/ShapingLibraries.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

// The stable names of the libraries' interfaces, not their development links.
constexpr const char* kHarfBuzz = "libharfbuzz.so.0";
constexpr const char* kFriBidi = "libfribidi.so.0";

void* Open(const char* name, std::string& reason)
{
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        reason = error != nullptr ? error : std::string("cannot open ") + name;
    }
    return handle;
}

// Function pointers come back from dlsym as data pointers; POSIX makes the two
// the same size so that this cast is defined.
template <typename Function> bool Resolve(void* handle, const char* name, Function& function, std::string& reason)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr && reason.empty())
        reason = std::string("no ") + name + " in its library";
    return function != nullptr;
}

}  // namespace

bool ShapingLibraries::Load(const char* harfbuzz, const char* fribidi, std::string& reason)
{
    *this = ShapingLibraries();
    reason.clear();
    void* shaper = Open(harfbuzz, reason);
    void* bidi = shaper != nullptr ? Open(fribidi, reason) : nullptr;
    if (bidi == nullptr)
        return false;
    bool ok = true;
#define RUXEL_SHAPING_RESOLVE(name) ok = Resolve(shaper, #name, this->name, reason) && ok;
    RUXEL_SHAPING_FUNCTIONS(RUXEL_SHAPING_RESOLVE)
#undef RUXEL_SHAPING_RESOLVE
#define RUXEL_SHAPING_RESOLVE(name) ok = Resolve(bidi, #name, this->name, reason) && ok;
    RUXEL_BIDI_FUNCTIONS(RUXEL_SHAPING_RESOLVE)
#undef RUXEL_SHAPING_RESOLVE
    // A table with holes is never handed out: every caller would have to ask.
    if (!ok)
        *this = ShapingLibraries();
    return ok;
}

const ShapingLibraries* ShapingLibraries::Get()
{
    // A static local's initialisation runs once, the other threads waiting.
    static const ShapingLibraries* const loaded = []() -> const ShapingLibraries* {
        static ShapingLibraries libraries;
        std::string reason;
        if (libraries.Load(kHarfBuzz, kFriBidi, reason))
            return &libraries;
        std::fprintf(stderr, "Ruxel-Ti-Bopp: text is drawn unshaped, left to right: %s\n", reason.c_str());
        std::fflush(stderr);
        return nullptr;
    }();
    return loaded;
}
