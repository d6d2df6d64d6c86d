#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <time.h>
namespace tracemarks {
struct Mark { int64_t ns; int tag; int arg; };
inline Mark gMarks[1 << 16];
inline std::atomic<int> gCount{0};
inline void Note(int tag, int arg = 0)
{
    timespec t; clock_gettime(CLOCK_MONOTONIC, &t);
    int i = gCount.fetch_add(1);
    if (i < (1 << 16)) gMarks[i] = Mark{int64_t(t.tv_sec) * 1000000000 + t.tv_nsec, tag, arg};
}
inline void Dump()
{
    const char* path = std::getenv("TRACE_MARKS");
    if (!path) return;
    FILE* f = std::fopen(path, "w");
    int n = gCount.load(); if (n > (1 << 16)) n = 1 << 16;
    for (int i = 0; i < n; i++) std::fprintf(f, "%lld %d %d\n", (long long)gMarks[i].ns, gMarks[i].tag, gMarks[i].arg);
    std::fclose(f);
}
}
