#include "interface/ColorMap.h"

#include "interface/InterfaceDefs.h"

namespace {

constexpr int kGreyCount = 39;
constexpr int kCubeStart = kGreyCount;
constexpr int kCubeLevel = 51;

// Computed by the compiler, so the map costs nothing at start-up and no thread
// can see it half made.
constexpr color_map MakeSystemColors()
{
    color_map map{};
    for (int i = 0; i < kGreyCount; i++) {
        // Rounded to the nearest: grey i is 255 · i / 38.
        uint8 value = uint8((255 * i + (kGreyCount - 1) / 2) / (kGreyCount - 1));
        map.color_list[i] = rgb_color{value, value, value, 255};
    }
    for (int r = 0; r < 6; r++) {
        for (int g = 0; g < 6; g++) {
            for (int b = 0; b < 6; b++) {
                map.color_list[kCubeStart + 36 * r + 6 * g + b]
                    = rgb_color{uint8(kCubeLevel * r), uint8(kCubeLevel * g), uint8(kCubeLevel * b), 255};
            }
        }
    }
    map.color_list[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_COLOR;
    return map;
}

constexpr color_map kSystemColors = MakeSystemColors();

static_assert(kCubeStart + 216 == B_TRANSPARENT_MAGIC_CMAP8, "greys, cube and transparent fill the map");

}  // namespace

const color_map* system_colors()
{
    return &kSystemColors;
}
