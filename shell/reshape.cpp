#include "shell/demo.h"
#include <GL/gl.h>

// A fixed 4:3 frustum whatever the window's shape; the side planes are the
// 32-bit float values widened to double.
void Reshape(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.4f, 0.4f, -0.3f, 0.3f, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
}
