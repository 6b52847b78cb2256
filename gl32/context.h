// What differs between the kinds of OpenGL context gl32 makes: desktop
// OpenGL (context_gl.cpp), or OpenGL ES 3 / WebGL 2 drawn through the GL 1.1
// layer (context_es.cpp). The build links one of them.
#pragma once

// 1 for OpenGL ES 3: the backend asks for an ES 3.0 context with an alpha
// channel (ES copies into an RGBA texture only from a buffer that has one).
extern const int GL32ContextEs;
// Runs once the context is current; 0 when it cannot be used.
int GL32_ContextReady();
// Runs before the context is deleted.
void GL32_ContextRelease();

// Only a page's WebGL context is ever taken away (context_es.cpp): the
// backend calls these when it is lost, and once it is back, current and empty.
void GL32_ContextLost();
void GL32_ContextRestored();
