#include "model/random_sequence.h"

RandomSequence::RandomSequence(unsigned int seed)
{
    // The library takes the seed as a signed word and never starts from 0.
    int32_t word = static_cast<int32_t>(seed);
    if (word == 0)
        word = 1;
    fState[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < 31; i++) {
        // 16807 * word mod (2^31 - 1), kept non-negative as the library keeps it.
        int64_t next = (16807 * static_cast<int64_t>(word)) % 2147483647;
        if (next < 0)
            next += 2147483647;
        word = static_cast<int32_t>(next);
        fState[i] = static_cast<uint32_t>(word);
    }
    // The library throws away the first 310 numbers.
    for (int i = 0; i < 310; i++)
        Next();
}

int32_t RandomSequence::Next()
{
    fState[fFront] += fState[fRear];
    const int32_t result = static_cast<int32_t>(fState[fFront] >> 1);
    fFront = (fFront + 1) % 31;
    fRear = (fRear + 1) % 31;
    return result;
}
