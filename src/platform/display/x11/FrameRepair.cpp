#include "FrameRepair.h"

#include <algorithm>

namespace {

RepairRect Union(const RepairRect& a, const RepairRect& b)
{
    int left = std::min(a.x, b.x);
    int top = std::min(a.y, b.y);
    int right = std::max(a.x + a.w, b.x + b.w);
    int bottom = std::max(a.y + a.h, b.y + b.h);
    return RepairRect{left, top, right - left, bottom - top};
}

}  // namespace

void FrameRepair::Shown(uint64_t serial, const std::vector<RepairRect>& rects, bool repair)
{
    if (repair || rects.empty())
        return;
    if (fWaiting.size() == kMaxWaiting) {
        // A compositor that has stopped answering: the oldest two frames merge
        // into one covering rectangle, so the list stays short.
        RepairRect all = fWaiting[0].rects[0];
        for (size_t index = 0; index < 2; index++) {
            for (const RepairRect& rect : fWaiting[index].rects)
                all = Union(all, rect);
        }
        fWaiting[1].rects.assign(1, all);
        fWaiting.erase(fWaiting.begin());
    }
    fWaiting.push_back(Waiting{serial, rects});
}

std::vector<RepairRect> FrameRepair::Drawn(uint64_t serial)
{
    std::vector<RepairRect> out;
    auto answered = std::stable_partition(
        fWaiting.begin(), fWaiting.end(), [serial](const Waiting& waiting) { return waiting.serial > serial; });
    for (auto it = answered; it != fWaiting.end(); ++it) {
        for (const RepairRect& rect : it->rects) {
            if (std::find(out.begin(), out.end(), rect) == out.end())
                out.push_back(rect);
        }
    }
    fWaiting.erase(answered, fWaiting.end());
    // One update carries at most 8 rectangles.
    if (out.size() > 8) {
        RepairRect all = out[0];
        for (const RepairRect& rect : out)
            all = Union(all, rect);
        out.assign(1, all);
    }
    return out;
}
