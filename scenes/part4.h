// Scene 5, the fractals: dragon curves behind a Sierpinski pyramid of 125
// small pyramids, then the isosurface of a fixed field.
#pragma once
#include "toolkit/mc.h"
#include "toolkit/vector.h"

enum { DragonCapacity = 16384, SierpinskiCapacity = 125 };

// Eye x, y, z, then centre x, y, z; up is always +y.
struct CameraKey {
    float eye[3];
    float centre[3];
};

extern Vector3 SierpinskiPositions[SierpinskiCapacity];
extern int SierpinskiCount;
extern Vector3 PyramidStartPositions[SierpinskiCapacity];
extern McField FractalsField;
extern const CameraKey PyramidCameraKeys[24];
extern const CameraKey SurfaceCameraKeys[8];

// Rewrites "L" steps times into text (DragonCapacity bytes, zeroed here);
// false when the buffer stopped it early.
bool Dragon_Rewrite(char* text, int steps);
void Dragon_BuildList(unsigned int list, int iterations);
void Pyramid_BuildList(unsigned int list);
void Sierpinski_Build();
void Sierpinski_Subdivide(float size, float x, float y, float z);
void Fractals_FillStarts();   // 375 draws from the generator
void Fractals_FillField();
void Fractals_SetCamera(const CameraKey* keys, int count, float seconds);
void Fractals_LerpLookAt(const CameraKey& a, const CameraKey& b, float t);
