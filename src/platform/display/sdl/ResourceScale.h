#pragma once

#include <string_view>

// Plain text work, no SDL and no Xlib, so that tests can take it alone.
// The scale that an X resource database (the text of RESOURCE_MANAGER) asks for
// through Xft.dpi: round(dpi / 96) cut to 1..4; 1 when the entry is missing,
// empty or not a positive number.
int ScaleFromResources(std::string_view resources);
