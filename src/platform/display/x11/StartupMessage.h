#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The startup notification's "remove" message, which tells the launcher that
// the program it started has shown its window (its busy cursor ends). Plain
// text work, no SDL and no Xlib, so that tests can take it alone.

// `remove: ID="..."`, the identifier quoted with its quotes and backslashes
// escaped.
std::string StartupRemoveMessage(std::string_view id);

// The message as X client messages carry it: 20 bytes each, the terminating
// NUL included, the last one padded with NULs. The first goes out as
// _NET_STARTUP_INFO_BEGIN, the others as _NET_STARTUP_INFO.
std::vector<std::array<char, 20>> StartupMessageChunks(std::string_view message);
