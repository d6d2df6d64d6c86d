#pragma once

#include "support/SupportDefs.h"

enum class FontStyle : uint8 { Plain, Bold };

// What the renderer needs of a font. The window layer's BFont converts to it, so
// text is drawn and measured here without knowing the layer above.
struct FontDescription {
    FontStyle style = FontStyle::Plain;
    float size = 10;  // pixels per em
};
