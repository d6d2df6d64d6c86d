#pragma once

// Tells the processor that the thread is spinning on a value another thread
// will change, so that a sibling hyperthread gets the core meanwhile.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
