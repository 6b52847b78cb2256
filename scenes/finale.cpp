// Scene 12: a lattice of 27 cubes fades in on white; at row 63 the title
// emerges behind it; four seconds later everything fades to black, and four
// seconds after that the demo ends. No attributes are saved: only the
// shutdown follows.
#include "scenes/scene.h"
#include "scenes/scenes.h"
#include "scenes/finale.h"
#include "scenes/picture.h"

#include <GL/gl.h>
#include "gl32/gl32.h"
#include "music/music.h"
#include "toolkit/texture.h"

// Plays three timed phases on a view cleared to white each frame: a cube lattice fades in, the
// title appears behind it, then black covers everything. Timer 0 starts once and turns the lattice
// through all phases without a jump, while timer 1 restarts for each of the later two. Layers are
// built by drawing order and alpha blending. The helpers leave some GL state changed, so each step
// must set the modes it needs.
void Finale_DrawCube(float cx, float cy, float cz, float size)
{
    float h = size * 0.5f;
    float xp = cx + h, xm = cx - h, yp = cy + h, ym = cy - h, zp = cz + h, zm = cz - h;
    // Neighbouring faces share the values computed above, so their edges meet exactly. With centre
    // 4 and size 2.5 they are 5.25 and 2.75.
    const struct { float n[3]; float v[4][3]; } faces[6] = {
        {{0, 0, 1}, {{xp, yp, zp}, {xm, yp, zp}, {xm, ym, zp}, {xp, ym, zp}}},
        {{1, 0, 0}, {{xp, yp, zm}, {xp, yp, zp}, {xp, ym, zp}, {xp, ym, zm}}},
        {{0, 0, -1}, {{xm, yp, zm}, {xp, yp, zm}, {xp, ym, zm}, {xm, ym, zm}}},
        {{-1, 0, 0}, {{xm, yp, zp}, {xm, yp, zm}, {xm, ym, zm}, {xm, ym, zp}}},
        {{0, 1, 0}, {{xp, yp, zm}, {xm, yp, zm}, {xm, yp, zp}, {xp, yp, zp}}},
        {{0, -1, 0}, {{xm, ym, zp}, {xm, ym, zm}, {xp, ym, zm}, {xp, ym, zp}}},
    };
    glBegin(GL_QUADS);
    for (const auto& f : faces) {
        glNormal3fv(f.n);
        for (const float* v : f.v) glVertex3fv(v);
    }
    glEnd();
}

void Finale_DrawLattice(const unsigned char fill[4], const unsigned char line[4])
{
    glPushMatrix();
    glTranslatef(-6, 0, 0);
    // Milliseconds times degrees: the three rates give full turns in 7200, 3600 and 1800 ms, so
    // the pose repeats every 7.2 s.
    float r = (float)Timer_Elapsed(0);
    glRotatef(r * 0.05f, 1, 0, 0);
    glRotatef(r * 0.1f, 0, 1, 0);
    glRotatef(r * 0.2f, 0, 0, 1);
    // -4, 0 and 4 are exact as floats, so <= does reach the last step. Spacing 4 less size 2.5
    // leaves gaps of 1.5.
    for (float z = -4; z <= 4; z += 4) {
        for (float y = -4; y <= 4; y += 4) {
            for (float x = -4; x <= 4; x += 4) {
                glColor4ubv(fill);
                glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
                Finale_DrawCube(x, y, z, 2.5f);
                glColor4ubv(line);
                // The outline goes over its own cube's fill. Line mode is still set on return, so
                // a caller drawing a filled shape next must switch back.
                glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                Finale_DrawCube(x, y, z, 2.5f);
            }
        }
    }
    glPopMatrix();
}

namespace {

const unsigned char SolidFill[4] = {192, 192, 192, 128}, DarkLine[4] = {32, 32, 32, 255};

void ClearToWhite()
{
    Scene_Clear(1, 1, 1, 1, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glTranslatef(0, 0, -40);
}

// The title across the full width of the view, two thirds of its height.
void DrawTitle()
{
    // The previous frame's lattice left line mode on. This function returns with texturing on and
    // lighting off; both callers undo that before drawing the lattice.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    TexTitle.Bind();
    glColor4f(1, 1, 1, 1);
    Picture_Quad(0, 0, 16, 8);
}

void DrawFadeIn()
{
    // Alpha is full after 2550 ms, the grey reaches 32 after 1115 ms. At 1000 ms a = 100, the fill
    // alpha is 50 and g = 55. The end values match the next phase's constants, except for a fill
    // alpha of 127 against 128.
    int a = Timer_Elapsed(0) / 10;
    if (a > 255) a = 255;
    int g = 255 - Timer_Elapsed(0) / 5;
    if (g < 32) g = 32;
    const unsigned char fill[4] = {192, 192, 192, (unsigned char)(a / 2)};
    const unsigned char line[4] = {(unsigned char)g, (unsigned char)g, (unsigned char)g,
                                   (unsigned char)a};
    Finale_DrawLattice(fill, line);
}

void DrawTitleUnveiled()
{
    DrawTitle();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    // The veil clears in 1275 ms; at 500 ms w = 155. Drawn between title and lattice, it hides
    // only the title.
    int w = 255 - Timer_Elapsed(1) / 5;
    if (w < 0) w = 0;
    glDisable(GL_LIGHTING);
    glColor4ub(255, 255, 255, (GLubyte)w);
    glRectf(-16, -8, 16, 8);
    glEnable(GL_LIGHTING);
    Finale_DrawLattice(SolidFill, DarkLine);
}

void DrawFadeOut()
{
    DrawTitle();
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    Finale_DrawLattice(SolidFill, DarkLine);
    glDisable(GL_LIGHTING);
    // Black is complete after 2550 ms and holds for the rest of the 4000 ms phase.
    int k = Timer_Elapsed(1) / 10;
    if (k > 255) k = 255;
    // In the line mode left by the lattice, the rectangle would be a mere outline.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4ub(0, 0, 0, (GLubyte)k);
    glRectf(-16, -12, 16, 12);
    glEnable(GL_LIGHTING);
}

}  // namespace

int Scene_Finale()
{
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // Under lighting, colour and alpha come from the material; this lets glColor set both, which
    // the lattice's fade needs.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    Timer_Start(0);
    if (!PumpMessages()) return 0;

    // The lattice fades in on white until row 63.
    for (;;) {
        ClearToWhite();
        DrawFadeIn();
        EndFrame();
        // Tested after drawing, so at least one frame appears even if the row is already 63.
        if (Music_GetRow() >= 63) break;
        if (!PumpMessages()) return 0;
    }
    Timer_Start(1);
    if (!PumpMessages()) return 0;

    // The title comes out of white behind the lattice.
    for (;;) {
        ClearToWhite();
        DrawTitleUnveiled();
        EndFrame();
        if (Timer_Elapsed(1) >= 4000) break;
        if (!PumpMessages()) return 0;
    }
    // The title's veil ended at 1275 ms, so restarting its timer for the fade causes no jump.
    Timer_Start(1);
    if (!PumpMessages()) return 0;

    // Everything fades to black.
    for (;;) {
        ClearToWhite();
        DrawFadeOut();
        EndFrame();
        if (Timer_Elapsed(1) >= 4000) return 1;
        if (!PumpMessages()) return 0;
    }
}
