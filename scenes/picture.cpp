/*
 * Emits one textured quad around a centre point under the current matrix, counter-clockwise when
 * both half sizes are positive.
 */
#include "scenes/picture.h"

#include <GL/gl.h>

void Picture_Quad(float cx, float cy, float halfWidth, float halfHeight)
{
    glBegin(GL_QUADS);
    glTexCoord2f(1, 0); glVertex2f(cx + halfWidth, cy + halfHeight);
    glTexCoord2f(0, 0); glVertex2f(cx - halfWidth, cy + halfHeight);
    glTexCoord2f(0, 1); glVertex2f(cx - halfWidth, cy - halfHeight);
    glTexCoord2f(1, 1); glVertex2f(cx + halfWidth, cy - halfHeight);
    glEnd();
}
