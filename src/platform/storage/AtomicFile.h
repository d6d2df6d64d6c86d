#pragma once

#include <cstddef>

#include "storage/Path.h"
#include "support/SupportDefs.h"

// Replaces the file at path with the given bytes so that a reader, a crash
// or a full disk leaves either the old file or the new one, never a mix:
// the bytes go to a temporary file in the same folder, are flushed to the
// disk and the temporary file is renamed over the old one. A missing folder
// is created with mode 0700. On failure the old file is untouched and the
// temporary file removed. When path is a symbolic link, the file it points
// to is replaced in that file's folder and the link stays.
//
// A file that holds exactly these bytes already is left as it is (its mode
// and times included).
//
// With kRemoveStale the save also removes the temporary files that saves of
// this file killed mid-way left in that folder. Only a caller that knows no
// other save of the file runs (it holds the file's lock) may ask for it.
enum class StaleTemporaries { kKeep, kRemoveStale };
status_t ReplaceFileAtomically(const char* path, const void* data, size_t size,
                               StaleTemporaries stale = StaleTemporaries::kKeep);

// Keeps a copy of the file at from under the name to, mode 0600, replaced
// the same way: the copy is whole or absent.
status_t CopyFileAtomically(const char* from, const char* to);

// Follows symbolic links at the end of path to the entry they name, which
// need not exist; a path that is no link names itself.
status_t ResolveFileLink(const char* path, BPath* target);
