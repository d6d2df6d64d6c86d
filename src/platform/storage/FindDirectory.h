#pragma once

#include "support/SupportDefs.h"

class BPath;

enum directory_which : int32 {
    // The user's configuration directory of the XDG base-directory rules.
    B_COMMON_SETTINGS_DIRECTORY = 2010,
};

// Looks the directory up afresh from the environment at every call. With
// createIt the directory and any missing parents are made, mode 0700.
status_t find_directory(directory_which which, BPath* path, bool createIt = false);

// Makes directory and any missing parents with mode 0700; an existing
// directory is fine.
status_t create_directory(const char* path);
