// Scene 7: the Lorenz attractor and its mirror image, three times turned by
// 60 degrees more, tumbling slowly, with the lyric caption box below.
#include "scenes/attractor.h"
#include "scenes/caption.h"
#include "scenes/scene.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <algorithm>
#include "gl32/gl32.h"
#include "music/music.h"

Vector3 AttractorCurve[AttractorPoints];
Vector3 AttractorMirror[AttractorPoints];

void Attractor_Integrate(int songMs)
{
    // At 100000 ms the drift is 0.1, giving rho 28.1 and sigma 10.1.
    float drift = songMs * 0.000001f;
    float rho = 28 + drift;
    double sigma = 10 + (double)drift;
    const double beta = 8.0 / 3.0, h = 0.01;
    double x = 0.1, y = 0, z = 0;
    for (int i = 0; i < AttractorPoints; i++) {
        // All three new values come from the old point and are stored together afterwards;
        // updating in place would trace another curve.
        double ny = y + h * ((rho - z) * x - y);
        double nz = z + h * (x * y - beta * z);
        double nx = x + h * ((y - x) * sigma);
        x = nx, y = ny, z = nz;
        Vec3_Set(&AttractorCurve[i], (float)x, (float)y, (float)z);
        Vec3_Set(&AttractorMirror[i], (float)-x, (float)-y, (float)-z);
    }
}

namespace {

void DrawStrip(const Vector3* points)
{
    glBegin(GL_LINE_STRIP);
    // Reads three floats from x on, so x, y and z must lie next to each other in Vector3.
    for (int i = 0; i < AttractorPoints; i++) glVertex3fv(&points[i].x);
    glEnd();
}

void DrawFrame(Caption& caption)
{
    Scene_Clear(0.4f, 0.5f, 0.6f, 1, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glTranslatef(0, 0, -150);
    // At a reading of 800, k is 0.4 and all three colours reach their caps together.
    float k = Timer_Elapsed(0) * 0.0005f;
    glColor3f(std::min(0.8f, 0.4f + k), std::min(0.9f, 0.5f + k), std::min(1.0f, 0.6f + k));

    int t = Music_GetTime();
    Attractor_Integrate(t);
    glPushMatrix();
    float tf = (float)t;
    // The angles follow song time in degrees per ms: full turns take 10.8, 7.2 and 3.6 seconds.
    glRotatef(tf * 0.033333335f, 1, 0, 0);
    glRotatef(tf * 0.05f, 0, 1, 0);
    glRotatef(tf * 0.1f, 0, 0, 1);
    for (int copy = 0; copy < 3; copy++) {
        glRotatef(60, 1, 0, 0);
        glRotatef(60, 0, 1, 0);
        glRotatef(60, 0, 0, 1);
        DrawStrip(AttractorCurve);
        DrawStrip(AttractorMirror);
    }
    glPopMatrix();

    Caption_Draw(caption);
    Caption_Pace(caption);
    // Caption_Draw leaves both switched on, and the next frame's lines are drawn without them.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    EndFrame();
}

}  // namespace

int Scene_Attractor()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Starts at slot 2 because Caption_Draw also reads the two slots before.
    Caption caption = {2, 0};
    Timer_Start(0);
    Timer_Start(3);

    // Tested after drawing, so at least one frame appears even if the song is already past this
    // order.
    do {
        if (!PumpMessages()) return Scene_Leave(0);
        DrawFrame(caption);
    } while (Music_GetOrder() < 36);

    // The curve fades in once more; the caption carries on.
    Timer_Start(0);
    do {
        if (!PumpMessages()) return Scene_Leave(0);
        DrawFrame(caption);
    } while (Music_GetOrder() < 37);
    return Scene_Leave(1);
}
