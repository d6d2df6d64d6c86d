#include "interface/AppIcon.h"

#include "interface/ColorMap.h"
#include "storage/Resources.h"

void IconToArgb(const uint8* indices, size_t count, uint32* argb)
{
    const rgb_color* colors = system_colors()->color_list;
    for (size_t i = 0; i < count; i++) {
        rgb_color color = colors[indices[i]];
        argb[i]
            = (uint32(color.alpha) << 24) | (uint32(color.red) << 16) | (uint32(color.green) << 8) | uint32(color.blue);
    }
}

namespace {

// The picture of the given type and side, enlarged factor times.
bool AddIconImage(BResources& resources, type_code type, int32 side, int32 factor, std::vector<IconImage>& images)
{
    size_t size = 0;
    const void* icon = resources.LoadResource(type, 101, &size);
    if (icon == nullptr || size != size_t(side) * size_t(side))
        return false;
    std::vector<uint32> source(size);
    IconToArgb(static_cast<const uint8*>(icon), size, source.data());
    IconImage image;
    image.side = side * factor;
    image.pixels.resize(size_t(image.side) * size_t(image.side));
    for (int32 y = 0; y < image.side; y++) {
        for (int32 x = 0; x < image.side; x++)
            image.pixels[size_t(y) * size_t(image.side) + size_t(x)]
                = source[size_t(y / factor) * size_t(side) + size_t(x / factor)];
    }
    images.push_back(std::move(image));
    return true;
}

}  // namespace

std::vector<IconImage> AppIconSizes()
{
    BResources resources;
    std::vector<IconImage> images;
    AddIconImage(resources, 'MICN', 16, 1, images);
    AddIconImage(resources, 'ICON', 32, 1, images);
    AddIconImage(resources, 'MICN', 16, 3, images);
    AddIconImage(resources, 'ICON', 32, 2, images);
    return images;
}

bool AppIconArgb(std::vector<uint32>& pixels, int32& width, int32& height)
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
    IconToArgb(static_cast<const uint8*>(icon), size, pixels.data());
    width = kSide;
    height = kSide;
    return true;
}
