// The demo's pseudo-random generator: the same sequence on every platform,
// because several pictures depend on it. Never the C library's rand().
#pragma once
#include <cstdint>

extern uint32_t RandState;       // initial value 1

int Rand_Next();                 // 0 to 32767
void Rand_Seed(uint32_t seed);
