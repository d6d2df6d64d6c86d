#pragma once

#include <string>

// Xlib's own input method compiles the locale's compose table, half a
// megabyte of text, every time a program opens it (SDL does at start), unless
// it finds a compiled copy in $XCOMPOSECACHE or ~/.compose-cache. Few homes
// have the latter, so while SDL opens the display the game offers a folder in
// its own cache: from the second start on the table is mapped, not parsed.

// Whether Xlib would take a folder of the user's at all: it takes none for
// root or for a program running with another identity than its user's.
bool XlibTakesUserComposeCache();

// $XDG_CACHE_HOME/ruxel-ti-bopp/compose (~/.cache when unset), made mode
// 0700 when missing. Empty when the user chose a folder (XCOMPOSECACHE is
// set, or ~/.compose-cache exists) or none can be made.
std::string ComposeCacheFolder();

// Sets XCOMPOSECACHE for its lifetime, so that programs started later see
// the environment as it was.
class ComposeCacheOffer {
public:
    ComposeCacheOffer();
    ~ComposeCacheOffer();
    ComposeCacheOffer(const ComposeCacheOffer&) = delete;
    ComposeCacheOffer& operator=(const ComposeCacheOffer&) = delete;

private:
    bool fOffered = false;
};
