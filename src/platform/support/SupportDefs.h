#pragma once

#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef int32 thread_id;
typedef uint32 type_code;

// Error codes: negative, as the platform's are; B_OK is zero.
enum : status_t {
    B_OK = 0,
    B_ERROR = -1,
    B_NO_MEMORY = INT32_MIN,
    B_BAD_VALUE = INT32_MIN + 5,
    B_NO_INIT = INT32_MIN + 13,
    B_BAD_TYPE = INT32_MIN + 20,
    B_NAME_NOT_FOUND = INT32_MIN + 21,
    B_BAD_DATA = INT32_MIN + 22,
    B_ENTRY_NOT_FOUND = INT32_MIN + 0x6003,
};

// The platform's four-character type codes for message fields.
enum : uint32 {
    B_INT32_TYPE = 'LONG',
    B_FLOAT_TYPE = 'FLOT',
    B_BOOL_TYPE = 'BOOL',
    B_STRING_TYPE = 'CSTR',
    B_POINT_TYPE = 'BPNT',
};
