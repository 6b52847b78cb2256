/*
 * Keeps one unsynchronised flag for the whole program, false until first set.
 */
#include "toolkit/motion.h"

static bool Reduced;

void Motion_SetReduced(bool on)
{
    Reduced = on;
}

bool Motion_Reduced()
{
    return Reduced;
}
