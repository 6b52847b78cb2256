// The demo's entry steps after the setup dialog: start-up, the scene chain
// and shutdown. Shared by the demo and the capture tool.
#pragma once
#include "music/music.h"

void Reshape(int width, int height);

// Opens window and sound with the choice, precomputes, plays the chain and
// shuts down in order. Returns the exit code: 0 for a normal end or a quit,
// 1 when start-up failed.
int Demo_Run(const SetupChoice* choice);

// Reseeds the demo's generator with 1 and builds the textures and the
// start-up tables, in the entry's order. Returns 0 when a texture could not
// be made.
int Demo_Precompute();

// Position (1 to 12) of the scene running now, 0 outside the chain.
extern int DemoScene;

// Called after each scene returns, with its position and result.
typedef void (*DemoSceneHook)(int position, int result);
void Demo_SetSceneHook(DemoSceneHook hook);
