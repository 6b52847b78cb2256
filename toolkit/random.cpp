/*
 * Steps a 32-bit linear congruential state, wrapping modulo 2^32, and returns bits 16 to 30.
 */
#include "toolkit/random.h"

uint32_t RandState = 1;

int Rand_Next()
{
    RandState = RandState * 214013u + 2531011u;
    return (int)((RandState >> 16) & 0x7FFF);
}

void Rand_Seed(uint32_t seed)
{
    RandState = seed;
}
