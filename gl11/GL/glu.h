// The one GLU call the demo makes, on the layer in gl11/.
#pragma once
#include <GL/gl.h>

#define gluLookAt Gl11_LookAt
