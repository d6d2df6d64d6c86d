#include "PresentQueue.h"

#include <algorithm>

void PresentQueue::Add(WindowId id, BRect changed)
{
    auto found
        = std::find_if(fPending.begin(), fPending.end(), [id](const Pending& pending) { return pending.id == id; });
    if (found == fPending.end())
        fPending.push_back(Pending{id, {changed}});
    else
        Merge(found->rects, changed);
}

void PresentQueue::Add(WindowId id, const std::vector<BRect>& changed)
{
    for (const BRect& rect : changed)
        Add(id, rect);
}

std::vector<PresentQueue::Pending> PresentQueue::Take()
{
    std::vector<Pending> taken;
    taken.swap(fPending);
    return taken;
}

void PresentQueue::Merge(std::vector<BRect>& rects, BRect changed)
{
    if (rects.size() < kMaxRects) {
        rects.push_back(changed);
        return;
    }
    // A window far ahead of the screen: one covering rectangle will do.
    BRect all = changed;
    for (const BRect& rect : rects)
        all = all | rect;
    rects.assign(1, all);
}
