#pragma once

#include "support/SupportDefs.h"

// Storage errors beside those of the support kit; negative like all others.
enum : status_t {
    B_PERMISSION_DENIED = INT32_MIN + 0x6008,
    B_FILE_EXISTS = INT32_MIN + 0x6002,
    B_NOT_A_DIRECTORY = INT32_MIN + 0x6005,
    B_IS_A_DIRECTORY = INT32_MIN + 0x6009,
    B_DEVICE_FULL = INT32_MIN + 0x600a,
    B_READ_ONLY_DEVICE = INT32_MIN + 0x600b,
    B_NAME_TOO_LONG = INT32_MIN + 0x6004,
    B_LINK_LIMIT = INT32_MIN + 0x600c,
    B_IO_ERROR = INT32_MIN + 1,
};

// Turns a POSIX errno value into the matching status code.
status_t StatusFromErrno(int error);

// A short English description of a status code, for messages on standard
// error.
const char* StatusText(status_t status);
