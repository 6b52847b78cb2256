// Scene 1: the screen fades from black to white over the intro; on the
// song's first 0xFF effect 333 grey flakes burst from the centre, fall and
// fade; the second 0xFF effect ends the scene.
#include "scenes/scene.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <cmath>
#include "gl32/gl32.h"
#include "music/music.h"
#include "toolkit/random.h"

namespace {

struct Flake {
    float startX, startY;
    float velX, velY;   // scene units per 300 ms of song time
};

const int FlakeCount = 333;
Flake Flakes[FlakeCount];
// The 17th point is at 16 * 0.3927, a full circle, and so closes the fan on the first.
float FlakeRim[17][2];

// Gives each flake a whole-degree direction and a speed proportional to a second draw; a draw of
// 32767 gives speed 1.
void BuildFlakes()
{
    for (Flake& f : Flakes) {
        int degrees = Rand_Next() % 360;
        float speed = Rand_Next() * 3.0518509447574615e-05f;
        float r = degrees * 0.017453288659453392f;
        f.velX = (float)(speed * std::cos((double)r));
        f.velY = (float)(speed * std::sin((double)r));
        f.startX = f.startY = 0.0f;
    }
    const float a = 0.19634950160980225f * 2;
    for (int k = 0; k <= 16; k++) {
        FlakeRim[k][0] = (float)(0.2 * std::cos((double)(k * a)));
        FlakeRim[k][1] = (float)(0.2 * std::sin((double)(k * a)));
    }
}

// Grey rises linearly and reaches white after about 5813 ms; beyond that OpenGL clamps the clear
// colour.
void DrawFade()
{
    float c = Timer_Elapsed(0) * 0.0001720282161841169f;
    glClearColor(c, c, c, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void DrawBurst()
{
    Scene_Clear(1, 1, 1, 1, GL_COLOR_BUFFER_BIT);
    glTranslatef(0, 0, -20);

    // Positions come from elapsed time, not from frame steps, so the frame rate doesn't matter. At
    // 3000 ms t is 10 and the drop is 5.
    float t = Timer_Elapsed(0) * 0.0033333334140479565f;
    int alpha = 255 - Timer_Elapsed(0) / 10;
    // Reached after 2550 ms; without the clamp the cast to GLubyte would wrap -1 to 255 and show
    // the flakes opaque again.
    if (alpha < 0) alpha = 0;
    glColor4ub(200, 200, 200, (GLubyte)alpha);
    float drop = (float)((double)(t * t) * 0.05);

    for (const Flake& f : Flakes) {
        float x = t * f.velX + f.startX;
        float y = t * f.velY + f.startY - drop;
        glBegin(GL_TRIANGLE_FAN);
        glVertex2f(x, y);
        for (const float* rim : FlakeRim) glVertex2f(x + rim[0], y + rim[1]);
        glEnd();
    }
}

}  // namespace

int Scene_Opening()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    Sync_Clear();
    BuildFlakes();
    Timer_Start(0);

    if (!PumpMessages()) return Scene_Leave(0);
    for (;;) {
        DrawFade();
        EndFrame();
        if (SyncFlags[255]) break;
        if (!PumpMessages()) return Scene_Leave(0);
    }

    // Left set, this flag would end the burst loop after its first frame. Restarting timer 0 below
    // puts the flakes at the centre with full alpha.
    SyncFlags[255] = 0;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Timer_Start(0);
    if (!PumpMessages()) return Scene_Leave(0);

    for (;;) {
        DrawBurst();
        EndFrame();
        if (SyncFlags[255]) {
            SyncFlags[255] = 0;
            return Scene_Leave(1);
        }
        if (!PumpMessages()) return Scene_Leave(0);
    }
}
