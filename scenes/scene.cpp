/*
 * Holds the shared start of a frame and exit of a scene; each exit pops exactly one attribute
 * push.
 */
#include "scenes/scene.h"

void Scene_Clear(float r, float g, float b, float a, GLbitfield buffers)
{
    glClearColor(r, g, b, a);
    glClear(buffers);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

int Scene_Leave(int result, std::initializer_list<GLuint> lists)
{
    for (GLuint list : lists) glDeleteLists(list, 1);
    glPopAttrib();
    return result;
}
