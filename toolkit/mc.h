// Metaball fields on a 24^3 grid and the marching-cubes polygoniser that
// draws their isosurface in immediate mode with flat normals.
#pragma once
#include "toolkit/vector.h"

enum { McSide = 24, McCellSide = 23, McPoints = 24 * 24 * 24, McCells = 23 * 23 * 23 };

// Value of grid point (x, y, z) at z*576 + y*24 + x; drawn at (x-12, y-12, z-12).
typedef float McField[McPoints];

struct Metaball {
    float x, y, z;      // centre in grid index units
    float strength;
};

extern const unsigned char McEdgeEnds[12];   // corner bits of each edge
extern int McEdgeTable[256];                 // cut edges per cube index
extern const int McTriTable[256][16];        // edge triples, ended by -1
extern unsigned char McCubeIndex[McCells];   // scratch, z*529 + y*23 + x
extern Vector3 McVertexStore[McCells][3];    // slot 0: x edge, 1: z edge, 2: y edge

// Shows an error with no owner window; set by the shell. When null, the text
// goes to standard error.
extern void (*ToolkitMessageBox)(const char* text, const char* caption);

void Mc_BuildEdgeTable();
void Mc_ClearField(McField field);
void Mc_AddMetaballs(McField field, const Metaball* balls, int count);
void Mc_Polygonise(const McField field, float iso);

void Mc_Classify(const McField field, float iso);
void Mc_ComputeVertices(const McField field, float iso);
void Mc_DrawTriangles();
Vector3* Mc_EdgeVertex(int x, int y, int z, int edge);   // null for a bad edge
float Mc_Interpolate(float a, float b, float fa, float fb, float iso);
