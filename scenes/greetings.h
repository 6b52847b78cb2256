// Scene 11's mesh builders, texts and frame keeping, shared with its tests.
#pragma once
#include "toolkit/vector.h"

extern const char GreetingNames[28][20];   // slot 27: blanks only
extern int GreetingFaces[3];               // the glowing faces, 0 to 19

// vertices: (M+1)*(N+1), vertex (i, j) at i*(N+1) + j; normals: M*N, at i*N + j.
// sign -1 turns the quads' front sides to the inside of the tube.
void TorusMesh_Build(int M, int N, float majorRadius, float minorRadius, Vector3* vertices,
                     Vector3* normals, int sign);
void TorusMesh_Draw(int M, int N, const Vector3* vertices, const Vector3* normals);
// A translucent beam widening out of icosahedron face 0 to 19.
void Ico_DrawFaceBeam(int face);

// The scene clears only depth, so each frame is drawn over the one before.
// After a swap the back buffer is undefined; the scene keeps its last frame
// in a texture and lays it into the pixels the next frame leaves uncovered.
// The store is opened at start-up for the window's size and closed at
// shutdown; the scene forgets what it holds on entry.
void Greetings_OpenFrameStore();
void Greetings_CloseFrameStore();
void Greetings_ForgetFrame();    // nothing kept: uncovered pixels turn black
void Greetings_KeepFrame();      // the finished frame into the store
// The kept frame into every pixel whose depth still holds the clear value 1.
void Greetings_RestoreFrame();
