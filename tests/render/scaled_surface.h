#pragma once

#include "render/Surface.h"

// The surface with every pixel made a square of scale x scale: what a drawing at
// scale 1 must look like at that scale, text aside.
inline Surface Enlarged(const Surface& surface, int32 scale)
{
    Surface out(surface.Width() * scale, surface.Height() * scale);
    for (int32 y = 0; y < out.Height(); y++) {
        for (int32 x = 0; x < out.Width(); x++)
            out.Bits()[size_t(y) * out.Width() + x] = surface.Bits()[size_t(y / scale) * surface.Width() + x / scale];
    }
    return out;
}

// The part of surface inside rect (edges included), as a surface of its own.
inline Surface Cut(const Surface& surface, int32 left, int32 top, int32 right, int32 bottom)
{
    Surface out(right - left + 1, bottom - top + 1);
    for (int32 y = 0; y < out.Height(); y++) {
        for (int32 x = 0; x < out.Width(); x++)
            out.SetPixel(x, y, surface.PixelAt(left + x, top + y));
    }
    return out;
}
