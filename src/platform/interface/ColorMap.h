#pragma once

#include "support/GraphicsDefs.h"
#include "support/SupportDefs.h"

// The system colour map: the 256 colours that an 8-bit picture (the
// executable's icons) indexes. docs/resources.md shows how it is made:
//   0 to 38     a grey ramp from black to white,
//   39 to 254   a 6 × 6 × 6 colour cube, 39 + 36·r + 6·g + b, each level 51 apart,
//   255         transparent (B_TRANSPARENT_COLOR, alpha 0).
inline constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 255;

struct color_map {
    rgb_color color_list[256];
};

const color_map* system_colors();
