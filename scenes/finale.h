// Scene 12's drawing helpers, shared with its tests.
#pragma once

// One GL_QUADS block: the six faces of an axis-aligned cube, each
// counter-clockwise seen from outside.
void Finale_DrawCube(float cx, float cy, float cz, float size);
// The turning 3 x 3 x 3 lattice left of centre, each cube filled and then
// outlined; colours are R, G, B, A bytes.
void Finale_DrawLattice(const unsigned char fill[4], const unsigned char line[4]);
