// Scene 8: from inside a large translucent pipe loop turning around the
// camera to eight small wireframe loops on a cube's corners fading into the
// background; the lyric caption carries on from scene 7.
#include "scenes/caption.h"
#include "scenes/scene.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <algorithm>
#include "gl32/gl32.h"
#include "music/music.h"
#include "toolkit/pipe.h"

namespace {

// Created by Scene_PipeLoops and passed to Scene_Leave on every exit through Leave.
unsigned int SmallLoop, LargeLoop;

int Leave(int result)
{
    return Scene_Leave(result, {SmallLoop, LargeLoop});
}

void Clear()
{
    Scene_Clear(0.4f, 0.5f, 0.6f, 1, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glTranslatef(0, 0, -100);
}

// Draws the same list twice, first as a translucent fill that reaches alpha 0.5 after 500 ms, then
// as outlines in the background's colour over it.
void DrawLargeLoop()
{
    Clear();
    glRotatef(Timer_Elapsed(0) * 0.016666668f, 1, 0, 0);
    glRotatef(Timer_Elapsed(0) * 0.025f, 0, 1, 0);
    glRotatef(Timer_Elapsed(0) * 0.05f, 0, 0, 1);
    glColor4f(0.1f, 0.2f, 0.3f, std::min(0.5f, Timer_Elapsed(0) * 0.001f));
    glCallList(LargeLoop);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(0.4f, 0.5f, 0.6f, 0.5f);
    glCallList(LargeLoop);
    // Back to filled polygons, so that the caption that follows isn't drawn as outlines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Wireframes (the polygon mode is GL_LINE) turning twice as fast.
void DrawSmallLoops()
{
    Clear();
    int e0 = Timer_Elapsed(0);
    glRotatef(e0 * 0.033333335f, 1, 0, 0);
    glRotatef(e0 * 0.05f, 0, 1, 0);
    glRotatef(e0 * 0.1f, 0, 0, 1);
    // Each channel starts 0.3 above the background's and sinks at the same rate, so after 5.4
    // seconds all three meet it together and the loops vanish.
    float d = Timer_Elapsed(1) * 0.000055555556f;
    glColor3f(std::max(0.4f, 0.7f - d), std::max(0.5f, 0.8f - d), std::max(0.6f, 0.9f - d));
    const float corners[8][3] = {
        {20, 20, 20}, {-20, 20, 20}, {-20, -20, 20}, {20, -20, 20},
        {20, 20, -20}, {-20, 20, -20}, {-20, -20, -20}, {20, -20, -20},
    };
    for (const float* c : corners) {
        glPushMatrix();
        glTranslatef(c[0], c[1], c[2]);
        glCallList(SmallLoop);
        glPopMatrix();
    }
}

}  // namespace

int Scene_PipeLoops()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    Sync_Clear();
    SmallLoop = glGenLists(1);
    LargeLoop = glGenLists(1);
    Pipe_BuildList(10, 2, 4, SmallLoop);
    Pipe_BuildList(40, 4, 6, LargeLoop);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    Timer_Start(0);
    Caption caption = {12, 0};   // typing goes on with scene 7's timer 3

    do {
        if (!PumpMessages()) return Leave(0);
        DrawLargeLoop();
        Caption_Draw(caption);
        Caption_Pace(caption);
        // Leaves texturing off for the next frame's pipes, whatever state the caption code ends
        // in.
        glDisable(GL_TEXTURE_2D);
        EndFrame();
    } while (Music_GetOrder() < 38);

    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Timer 1 times only the fade; timer 0 runs on and drives the rotation.
    Timer_Start(1);
    do {
        if (!PumpMessages()) return Leave(0);
        DrawSmallLoops();
        Caption_Draw(caption);
        Caption_Pace(caption);
        glDisable(GL_TEXTURE_2D);
        // Set again after the caption so that the next frame's loops are wireframes whatever
        // polygon mode the caption leaves behind.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        EndFrame();
    } while (Music_GetOrder() < 39);
    return Leave(1);
}
