// Scene 10's display-list builders, shared with its tests.
#pragma once

// The geodesic sphere scaled by 80, wound so that its inner side faces front.
void Dome_BuildList(unsigned int list);
// The 64 x 64 fractal terrain block (reseeds the generator with 2), its four
// walls down to y = -8 and a floor at y = -32.
void Terrain_BuildList(unsigned int list);
