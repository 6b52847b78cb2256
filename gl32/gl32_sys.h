// What a platform's backend does for the portable part of GL32 (gl32.cpp):
// one file per platform, chosen by the build: sys_sdl.cpp (SDL2, on Linux and
// Windows) or sys_web.cpp (the canvas of a web page).
#pragma once

// GL32_Init after the reshape function is stored: takes up the window
// system, the window and a current context, filling GL32State as it goes.
// Returns 0, or the error code; the caller then runs GL32_Kill.
int GL32Sys_Init(const char* title, int width, int height);
// Releases what GL32Sys_Init took, in reverse; safe on a partial start.
void GL32Sys_Kill();
// The drawable's size in pixels.
void GL32Sys_DrawableSize(int* width, int* height);
// The drawing of a frame is done: the desktop waits for the driver to
// finish it, the page hands it on without waiting.
void GL32Sys_FinishFrame();
// Shows the frame; in a page, also gives the browser its turn.
void GL32Sys_Swap();
// Takes in every waiting event, never waiting for one; a quit becomes
// GL32_PostQuit.
void GL32Sys_Pump();

// 8 once GL32_RequestAlpha was called, else 0.
extern int GL32AlphaBits;
