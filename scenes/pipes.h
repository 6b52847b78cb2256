// Pieces of the pipe sculpture scene, open to the tests.
#pragma once
#include "toolkit/vector.h"

// A key carries no up vector, so the code that turns it into a view has to supply one.
struct PipesCameraKey {
    float eye[3];
    float centre[3];
};

enum { CaptionSlots = 13, PipePathPoints = 26, PipesCameraKeyCount = 25 };

// Each caption slot is 32 bytes, so a text has at most 31 characters before its terminator.
extern const char CaptionLines[CaptionSlots][32];
extern const Vector3 PipePath[PipePathPoints];
extern const PipesCameraKey CameraKeys[PipesCameraKeyCount];

void Pipes_BuildPlaneList(unsigned int list);
void Pipes_BuildGridList(unsigned int list);
void Pipes_BuildCubeList(unsigned int list);
void Pipes_PathPoint(float u, Vector3* out);
void Pipes_SetCamera(float s);
void Pipes_LookAtBlend(PipesCameraKey keyA, PipesCameraKey keyB, float f);
void Pipes_DrawWorld();
void Pipes_DrawCaption(int index, int count);
