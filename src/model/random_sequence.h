#pragma once

#include <cstdint>

// The numbers that random() gives after srand(seed) in the GNU C library,
// which the desktop deals from. Other C libraries seed random() only through
// srandom() and draw another sequence; the web page's deals from this one, so
// that its board for a time of day is the desktop's.
class RandomSequence {
public:
    explicit RandomSequence(unsigned int seed);
    // The next number, from 0 to 2^31 - 1.
    int32_t Next();

private:
    // The additive feedback generator's 31 words; the newest word is the sum
    // of the one 31 places back and the one 3 places back.
    uint32_t fState[31];
    int fFront = 3;
    int fRear = 0;
};
