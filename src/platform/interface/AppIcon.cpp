#include "interface/AppIcon.h"

#include "interface/ColorMap.h"
#include "storage/Resources.h"

void icon_to_argb(const uint8* indices, size_t count, uint32* argb)
{
    const rgb_color* colors = system_colors()->color_list;
    for (size_t i = 0; i < count; i++) {
        rgb_color color = colors[indices[i]];
        argb[i] = (uint32(color.alpha) << 24) | (uint32(color.red) << 16) | (uint32(color.green) << 8)
            | uint32(color.blue);
    }
}

bool app_icon_argb(std::vector<uint32>& pixels, int32& width, int32& height)
{
    constexpr int32 kSide = 32;
    pixels.clear();
    width = 0;
    height = 0;
    BResources resources;
    size_t size = 0;
    const void* icon = resources.LoadResource('ICON', 101, &size);
    if (icon == nullptr || size != size_t(kSide) * kSide)
        return false;
    pixels.resize(size);
    icon_to_argb(static_cast<const uint8*>(icon), size, pixels.data());
    width = kSide;
    height = kSide;
    return true;
}
