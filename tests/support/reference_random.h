// The demo's generator written out again, so the tests do not trust
// toolkit/random: state * 214013 + 2531011, bits 16 to 30 drawn.
#pragma once
#include <cstdint>

struct ReferenceLcg {
    uint32_t state;
    int Next()
    {
        state = state * 214013u + 2531011u;
        return (int)((state >> 16) & 0x7FFF);
    }
};

// The generator's state after `draws` draws from `state`.
inline uint32_t LcgAfter(uint32_t state, int draws)
{
    ReferenceLcg lcg{state};
    while (draws-- > 0) lcg.Next();
    return lcg.state;
}
