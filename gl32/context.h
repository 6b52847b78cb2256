// What differs between the kinds of OpenGL context gl32 makes: desktop
// OpenGL (context_gl.cpp) or OpenGL ES 3 under the GL 1.1 layer
// (context_es.cpp). The build links one of them.
#pragma once

// Sets the context's attributes before the window is made.
void GL32_ContextAttributes();
// Runs once the context is current; 0 when it cannot be used.
int GL32_ContextReady();
// Runs before the context is deleted.
void GL32_ContextRelease();
