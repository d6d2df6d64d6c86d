#pragma once

#include <cstddef>
#include <vector>

#include "support/SupportDefs.h"

// Colour-map indices (one byte a pixel) to 0xAARRGGBB through the system colour
// map; the transparent index 255 becomes alpha 0.
void IconToArgb(const uint8* indices, size_t count, uint32* argb);

// The executable's large icon ('ICON' 101, 32 × 32) as 0xAARRGGBB pixels, row
// by row from the top, for a window icon. False, with the outputs emptied,
// when the executable carries no icon of the right size.
bool AppIconArgb(std::vector<uint32>& pixels, int32& width, int32& height);

// The sizes a desktop picks a window icon from (task bar, switcher): 16 and 48
// from the mini icon ('MICN' 101), 32 and 64 from the large one, enlarged by
// whole numbers so every pixel stays a square block, as the desktop's icon
// files are made. A picture the executable lacks leaves its sizes out.
struct IconImage {
    int32 side = 0;
    std::vector<uint32> pixels;  // 0xAARRGGBB, row by row from the top
};
std::vector<IconImage> AppIconSizes();
