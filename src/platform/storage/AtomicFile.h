#pragma once

#include <cstddef>

#include "support/SupportDefs.h"

// Replaces the file at path with the given bytes so that a reader, a crash
// or a full disk leaves either the old file or the new one, never a mix:
// the bytes go to a temporary file in the same folder, are flushed to the
// disk and the temporary file is renamed over the old one. A missing folder
// is created with mode 0700. On failure the old file is untouched and the
// temporary file removed.
status_t replace_file_atomically(const char* path, const void* data, size_t size);
