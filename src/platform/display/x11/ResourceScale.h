#pragma once

#include <string_view>

// The scale that an X resource database (the text of RESOURCE_MANAGER) asks for
// through Xft.dpi, looked up with Xlib's resource manager (no server needed, so
// tests can take it alone): round(dpi / 96) cut to 1..4; 1 when no entry
// matches or its value is empty or not a positive number.
int ScaleFromResources(std::string_view resources);
