// A scene driven frame by frame: after frame n the clock moves to step n and
// its flag is raised.
#pragma once
#include "music/music.h"
#include "tests/support/scene_harness.h"

struct ScriptStep {
    int time, order, row;   // time -1: the clock stays
    int flag;               // -1: no flag
};

inline void Script_Apply(const ScriptStep& s)
{
    if (s.time >= 0) Harness_SetClock(s.time, s.order, s.row);
    if (s.flag >= 0) SyncFlags[s.flag] = 1;
}

// The credits from their start (order 1, row 32, 8727 ms) to their end.
const ScriptStep CreditsScript[] = {
    {9000, 1, 40, -1},     //  0 phase 1: fan fading in
    {11636, 1, 63, 254},   //  1 -> phase 2
    {12000, 2, 0, -1},     //  2 phase 2: fan turning
    {17454, 2, 32, 254},   //  3 -> phase 3
    {17600, 2, 40, 0},     //  4 phase 3: first beat flashes the tiles
    {18000, 3, 0, 0},      //  5 a later beat does not
    {23272, 3, 63, 254},   //  6 -> phase 4
    {29090, 4, 63, 254},   //  7 phase 4: emblem -> phase 5
    {30000, 5, 0, 0},      //  8 phase 5: a beat pulses the ring
    {40727, 7, 0, 0},      //  9 order 7 starts the lattice, another beat
    {64000, 11, 3, 254},   // 10 -> phase 6, song jumps to order 11 row 0
    {65274, 11, 14, -1},   // 11 phase 6: veil 254
    {65275, 11, 14, -1},   // 12 veil 255 ends the phase
    {65275, 11, 14, -1},   // 13 -> phase 7
    {66699, 11, 30, -1},   // 14 phase 7: scale just above 1
    {66700, 11, 30, -1},   // 15 scale 1 ends the phase
    {66700, 11, 30, -1},   // 16 -> phase 8
    {69818, 12, 0, -1},    // 17 order 12 ends the scene
};
const int CreditsScriptFrames = sizeof CreditsScript / sizeof CreditsScript[0];
