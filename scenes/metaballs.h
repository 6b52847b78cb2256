// Scene 6, the metaballs: a lit icosahedron in a translucent spiked cube
// bursts apart, and five metaballs float and grow inside the cube.
#pragma once
#include "toolkit/mc.h"
#include "toolkit/vector.h"

enum { SpikedCubeCells = 25, SpikedCubeQuadsPerFace = 41 };

extern Metaball MetaballSet[5];
extern McField MetaballsField;
extern Vector3 SpikedCubeFace[SpikedCubeCells][4];   // corners A, B, C, D per cell
extern const float BlobColour[4];
extern const float CubeColour[4];

void Metaballs_Move(float t);
void SpikedCube_Draw(float ring, float centre);
void SpikedCube_DrawFace();
void Ico_DrawExploded(float distance);
