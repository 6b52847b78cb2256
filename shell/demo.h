// The demo's entry steps after the setup dialog: start-up, the scene chain
// and shutdown. Shared by the demo, the capture tool, the page and the tests.
#pragma once
#include "music/music.h"

void Reshape(int width, int height);

// Opens window and sound with the choice, precomputes, plays the chain and
// shuts down in order. Returns the exit code: 0 for a normal end or a quit,
// 1 when start-up failed.
int Demo_Run(const SetupChoice* choice);

// Demo_Run's two ends, for programs that run scenes of their own (the
// tests): the start-up up to the song playing, and the shutdown. After
// DEMO_NO_WINDOW nothing is open and Demo_Stop is not called; after the
// other two it must be.
enum { DEMO_PLAYING = 0, DEMO_NO_WINDOW = 1, DEMO_NO_TEXTURES = 2 };
int Demo_Start(const SetupChoice* choice);
void Demo_Stop();

// Position (1 to 12) of the scene running now, 0 outside the chain.
extern int DemoScene;

// Called after each scene returns, with its position and result.
typedef void (*DemoSceneHook)(int position, int result);
void Demo_SetSceneHook(DemoSceneHook hook);
