#pragma once

#include "support/SupportDefs.h"

class BPath;

enum directory_which : int32 {
    // The user's configuration directory of the XDG base-directory rules.
    B_COMMON_SETTINGS_DIRECTORY = 2010,
    // The user's cache directory of the same rules: what may be lost at any
    // time and made again.
    B_USER_CACHE_DIRECTORY = 2011,
};

// Looks the directory up afresh from the environment at every call. With
// createIt the directory and any missing parents are made, mode 0700.
status_t find_directory(directory_which which, BPath* path, bool createIt = false);

// Makes directory and any missing parents with mode 0700; an existing
// directory is fine.
status_t create_directory(const char* path);
