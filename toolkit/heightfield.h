// Fractal terrain: midpoint displacement from the demo's generator, then
// neighbour smoothing, a lift and a clamp at zero.
#pragma once
#include "toolkit/vector.h"

// field: w*h vertices, row i column j at i*w + j.
void HeightField_Build(Vector3* field, int w, int h, int passes, float lift);
void HeightField_Subdivide(Vector3* field, int w, int x0, int y0, int x1, int y1);
double HeightField_Jitter(int range);   // (Rand_Next() % range - range*0.5) * 0.75
