#pragma once

// Which pixels one of a window's buffers lacks. A window shows its frames
// through several buffers in turn (ShmBuffers.h); a frame goes into a buffer
// that missed the frames shown through the others since it was filled last,
// so it gets their areas along with its own. Pure bookkeeping, no Wayland.

#include <cstddef>
#include <cstdint>
#include <vector>

// In a namespace of its own: the SDL display has a twin of this file.
namespace wayland {

// A rectangle of pixels: x, y its first pixel, width x height of them.
struct PixelArea {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The areas cut to width x height; those left empty are dropped.
std::vector<PixelArea> ClipAreas(const std::vector<PixelArea>& areas, int32_t width, int32_t height);

class MissedAreas {
public:
    // A buffer that missed more areas than this is filled whole.
    static constexpr size_t kMaxAreas = 16;

    // A new buffer, or one made anew at another size, lacks everything.
    void MissAll();
    // A frame with these areas (clipped) went out through another buffer.
    void Miss(const std::vector<PixelArea>& areas);
    bool MissesAll() const { return fAll; }
    // Copies into buffer (width x height, stride = width, as pixels) what it
    // lacks and the frame's changed areas (clipped), from the window's pixels;
    // it then lacks nothing.
    void Fill(uint32_t* buffer, const uint32_t* pixels, int32_t width, int32_t height,
              const std::vector<PixelArea>& changed);

private:
    bool fAll = true;
    std::vector<PixelArea> fAreas;
};

}  // namespace wayland
