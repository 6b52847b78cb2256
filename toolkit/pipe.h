// Tube pieces and the closed pipe sculpture along a cube's edges and midlines.
// Positions only: no normals, colours or texture coordinates.
#pragma once

// Open cylinder around the y axis: one quad strip.
void Pipe_DrawStraight(float segments, float y0, float y1, float radius);
// Quarter torus around the z axis from (bendRadius,0,0) to (0,bendRadius,0).
void Pipe_DrawBend(float turnSegments, float tubeSegments, float bendRadius, float tubeRadius);
// Compiles the 38-piece loop into list (from glGenLists); the list restores the matrix.
void Pipe_BuildList(float halfSize, float tubeRadius, float bendRadius, unsigned int list);
