#include "display/wayland/BufferDamage.h"

#include <algorithm>
#include <cstring>

namespace wayland {

std::vector<PixelArea> ClipAreas(const std::vector<PixelArea>& areas, int32_t width, int32_t height)
{
    std::vector<PixelArea> clipped;
    for (const PixelArea& area : areas) {
        // In 64 bits: x + width may pass what 32 hold.
        int64_t left = std::max<int64_t>(0, area.x);
        int64_t top = std::max<int64_t>(0, area.y);
        int64_t right = std::min<int64_t>(width, int64_t(area.x) + area.width);
        int64_t bottom = std::min<int64_t>(height, int64_t(area.y) + area.height);
        if (right > left && bottom > top)
            clipped.push_back(PixelArea{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)});
    }
    return clipped;
}

void MissedAreas::MissAll()
{
    fAll = true;
    fAreas.clear();
}

void MissedAreas::Miss(const std::vector<PixelArea>& areas)
{
    if (fAll)
        return;
    if (fAreas.size() + areas.size() > kMaxAreas) {
        MissAll();
        return;
    }
    fAreas.insert(fAreas.end(), areas.begin(), areas.end());
}

namespace {

void Copy(uint32_t* to, const uint32_t* from, int32_t width, const PixelArea& area)
{
    for (int32_t row = area.y; row < area.y + area.height; row++) {
        size_t start = size_t(row) * size_t(width) + size_t(area.x);
        std::memcpy(to + start, from + start, size_t(area.width) * 4);
    }
}

}  // namespace

void MissedAreas::Fill(uint32_t* buffer, const uint32_t* pixels, int32_t width, int32_t height,
                       const std::vector<PixelArea>& changed)
{
    if (width > 0 && height > 0) {
        if (fAll) {
            std::memcpy(buffer, pixels, size_t(width) * size_t(height) * 4);
        } else {
            for (const PixelArea& area : ClipAreas(fAreas, width, height))
                Copy(buffer, pixels, width, area);
            for (const PixelArea& area : ClipAreas(changed, width, height))
                Copy(buffer, pixels, width, area);
        }
    }
    fAll = false;
    fAreas.clear();
}

}  // namespace wayland
