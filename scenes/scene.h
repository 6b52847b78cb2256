// What the scenes' frames and exits have in common.
#pragma once
#include <GL/gl.h>
#include <initializer_list>

// A frame's start: clears `buffers` (the colour buffer with the colour
// given) and makes the modelview matrix the current one, set to identity.
void Scene_Clear(float r, float g, float b, float a, GLbitfield buffers);

// A scene's way out, on both exits: deletes its display lists, pops the
// attributes it pushed on entry and returns `result`.
int Scene_Leave(int result, std::initializer_list<GLuint> lists = {});
