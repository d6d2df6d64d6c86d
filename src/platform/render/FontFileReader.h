#pragma once

#include <cstddef>

// Reads a font file for FreeType's stream by pieces at any offset, serving each
// piece from the last two stretches of the file read where it can. FreeType
// reads a glyph in four small pieces, two from its outline and two from the
// index of offsets: one read of the file then serves them, and the index
// entries of the next glyphs too. Not thread-safe; the engine's mutex guards it.
class FontFileReader {
public:
    static constexpr size_t kStretch = 1024;

    // The descriptor stays the caller's.
    explicit FontFileReader(int descriptor = -1) : fDescriptor(descriptor) {}

    // Up to count bytes from offset into buffer; fewer only at the file's end.
    size_t Read(size_t offset, unsigned char* buffer, size_t count);

private:
    struct Stretch {
        size_t offset = 0;
        size_t length = 0;  // 0: holds nothing
        unsigned char bytes[kStretch];
    };

    int fDescriptor;
    Stretch fStretches[2];
    int fOlder = 0;  // the one to fill next
};
