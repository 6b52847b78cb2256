// Scene 6: out of a white flash an icosahedron fades in inside a translucent
// cube whose faces grow plateaus and spikes; the icosahedron bursts and five
// metaballs float in the cube, grow, and the cube pulses on sync flag 1.
#include "scenes/metaballs.h"
#include "scenes/scene.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include "gl32/gl32.h"
#include "music/music.h"
#include "toolkit/ico.h"

// Metaballs_Move rewrites x and y of all five balls and z of all but the first, so ball 0 keeps
// its starting z of 12.
Metaball MetaballSet[5] = {
    {12, 12, 12, 8}, {12, 12, 12, 8}, {12, 12, 12, 8}, {12, 12, 12, 8}, {12, 12, 12, 8},
};
McField MetaballsField;
// Shared scratch for one face: SpikedCube_Draw fills it for the current heights before
// SpikedCube_DrawFace reads it, so the fill must come first.
Vector3 SpikedCubeFace[SpikedCubeCells][4];
const float BlobColour[4] = {0.5f, 0.6f, 0.7f, 1.0f};
const float CubeColour[4] = {0.5f, 0.6f, 0.7f, 0.25f};

// 12 + amplitude * sin or cos of t times a float frequency.
static float Sway(float amplitude, double (*wave)(double), float frequency, float t)
{
    return (float)(12 + amplitude * wave(frequency * t));
}

// Ball centres are a pure function of t, so no state builds up between frames. The widest
// amplitude is 6.5, which keeps each coordinate within 5.5 to 18.5 around the centre 12. Ball 0
// uses one frequency for sin and cos and runs on a circle of radius 4.5.
void Metaballs_Move(float t)
{
    // The typed pointers pick the double overloads out of the overloaded std names.
    double (*s)(double) = std::sin;
    double (*c)(double) = std::cos;
    Metaball* b = MetaballSet;
    b[0].x = Sway(4.5f, s, 0.01f, t);         b[0].y = Sway(4.5f, c, 0.01f, t);
    b[1].x = Sway(6.5f, s, 0.005f, t);        b[1].y = Sway(6.5f, c, 0.004f, t);
    b[1].z = Sway(6.5f, c, 0.0033333334f, t);
    b[2].x = Sway(2, c, 0.005f, t);           b[2].y = Sway(2, c, 0.006666667f, t);
    b[2].z = Sway(2, s, 0.0057142857f, t);
    b[3].x = Sway(5.5f, c, 0.0033333334f, t); b[3].y = Sway(5, s, 0.01f, t);
    b[3].z = Sway(5.5f, c, 0.004f, t);
    b[4].x = Sway(6.5f, s, 0.0025f, t);       b[4].y = Sway(6, c, 0.0033333334f, t);
    b[4].z = Sway(6.5f, s, 0.0028571428f, t);
}

// Row i and column k run from -2 to 2 with no range check: Cell(-2, -2) is entry 0, Cell(0, 0)
// entry 12 and Cell(2, 2) entry 24.
static Vector3* Cell(int i, int k) { return SpikedCubeFace[(i + 2) * 5 + (k + 2)]; }

// Corners of a cell, counter-clockwise seen from +z, starting at the lower right; SpikedCube_Draw
// sets them in this order.
enum { A, B, C, D };

// Each corner comes as a cell and a corner index, so a wall can join the edges of two neighbouring
// cells. Call it only between glBegin(GL_QUADS) and glEnd.
static void Quad(const Vector3* p, int a, const Vector3* q, int b, const Vector3* r, int c, const Vector3* s, int d)
{
    glVertex3fv(&p[a].x);
    glVertex3fv(&q[b].x);
    glVertex3fv(&r[c].x);
    glVertex3fv(&s[d].x);
}

// Tops, then the walls from the ring down to the outer cells (three a side)
// and from the centre column down to the ring (one a side).
void SpikedCube_DrawFace()
{
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    // 25 tops and four directions of 3 + 1 walls make the 41 quads of SpikedCubeQuadsPerFace.
    for (Vector3* cell : SpikedCubeFace) Quad(cell, A, cell, B, cell, C, cell, D);
    glNormal3f(-1, 0, 0);
    // Edge D-C of column -1 and edge A-B of column -2 both lie at x = -1.5 and differ only in
    // height, so the wall stands upright. At equal heights it has no area and nothing shows.
    for (int i = -1; i <= 1; i++) Quad(Cell(i, -1), D, Cell(i, -1), C, Cell(i, -2), B, Cell(i, -2), A);
    Quad(Cell(0, 0), D, Cell(0, 0), C, Cell(0, -1), B, Cell(0, -1), A);
    glNormal3f(1, 0, 0);
    for (int i = -1; i <= 1; i++) Quad(Cell(i, 2), D, Cell(i, 2), C, Cell(i, 1), B, Cell(i, 1), A);
    Quad(Cell(0, 1), D, Cell(0, 1), C, Cell(0, 0), B, Cell(0, 0), A);
    glNormal3f(0, 1, 0);
    for (int k = -1; k <= 1; k++) Quad(Cell(1, k), C, Cell(1, k), B, Cell(2, k), A, Cell(2, k), D);
    Quad(Cell(0, 0), C, Cell(0, 0), B, Cell(1, 0), A, Cell(1, 0), D);
    glNormal3f(0, -1, 0);
    for (int k = -1; k <= 1; k++) Quad(Cell(-1, k), A, Cell(-1, k), D, Cell(-2, k), C, Cell(-2, k), B);
    Quad(Cell(0, 0), A, Cell(0, 0), D, Cell(-1, 0), C, Cell(-1, 0), B);
    glEnd();
}

// The outer cells stay at height 2.5, which is also half the face's width, so the six turned faces
// meet at the cube's edges whatever ring and centre are.
void SpikedCube_Draw(float ring, float centre)
{
    for (int i = -2; i <= 2; i++)
        for (int k = -2; k <= 2; k++) {
            // With ring 3.5 and centre 20.5, Cell(0, 0) gets 20.5, Cell(1, -1) gets 3.5 and
            // Cell(2, 0) gets 2.5.
            float h = i == 0 && k == 0 ? centre : std::abs(i) == 2 || std::abs(k) == 2 ? 2.5f : ring;
            Vector3* c = Cell(i, k);
            Vec3_Set(&c[A], k + 0.5f, i - 0.5f, h);
            Vec3_Set(&c[B], k + 0.5f, i + 0.5f, h);
            Vec3_Set(&c[C], k - 0.5f, i + 0.5f, h);
            Vec3_Set(&c[D], k - 0.5f, i - 0.5f, h);
        }
    glEnable(GL_NORMALIZE);
    SpikedCube_DrawFace();
    // The face drawn untransformed looks along +z; these turns bring it to +x, -z, -x, -y and +y.
    const float turns[5][4] = {{90, 0, 1, 0}, {180, 0, 1, 0}, {270, 0, 1, 0}, {90, 1, 0, 0}, {270, 1, 0, 0}};
    for (const float* r : turns) {
        glPushMatrix();
        glRotatef(r[0], r[1], r[2], r[3]);
        SpikedCube_DrawFace();
        glPopMatrix();
    }
    glDisable(GL_NORMALIZE);
}

// Moves each face out along its own normal by d times that normal, before the scale of 1.5; d = 0
// gives the closed solid.
void Ico_DrawExploded(float d)
{
    glPushMatrix();
    glScalef(1.5f, 1.5f, 1.5f);
    // The scale also changes the length of the normals, which would alter the lighting without
    // this.
    glEnable(GL_NORMALIZE);
    glBegin(GL_TRIANGLES);
    for (int f = 0; f < IcoFaceCount; f++) {
        glNormal3fv(&IcoFaceNormals[f].x);
        Vector3 m;
        Vec3_Copy(&m, &IcoFaceNormals[f]);
        Vec3_Scale(&m, d);
        for (int corner : IcoFaces[f]) {
            Vector3 p;
            Vec3_Add(&m, &IcoVertices[corner], &p);
            glVertex3fv(&p.x);
        }
    }
    glEnd();
    glDisable(GL_NORMALIZE);
    glPopMatrix();
}

namespace {

// Clears and turns the view with the scene's timer 0.
void ClearAndTurn(float r, float g, float b)
{
    Scene_Clear(r, g, b, 1.0f, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glTranslatef(0, 0, -15);
    int e0 = Timer_Elapsed(0);
    // Full turns take 21.6, 14.4 and 7.2 seconds, so the whole motion repeats after 43.2 seconds.
    glRotatef(e0 * 0.016666668f, 1, 0, 0);
    glRotatef(e0 * 0.025f, 0, 1, 0);
    glRotatef(e0 * 0.05f, 0, 0, 1);
}

// Rebuilds the field each frame because the balls have moved: clear, place, add, then polygonise
// at level 1. Halving the song time slows the sway to half speed.
void DrawBlobs(float scale)
{
    Mc_ClearField(MetaballsField);
    Metaballs_Move(Music_GetTime() * 0.5f);
    Mc_AddMetaballs(MetaballsField, MetaballSet, 5);
    glPushMatrix();
    // At scale 0.1 the normals would come out ten times too long and overexpose the lighting.
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glColor4fv(BlobColour);
    glScalef(scale, scale, scale);
    Mc_Polygonise(MetaballsField, 1.0f);
    glDisable(GL_NORMALIZE);
    glDisable(GL_CULL_FACE);
    // The depth test goes off again so that the translucent cube drawn next blends all its walls,
    // the hidden ones too.
    glDisable(GL_DEPTH_TEST);
    glPopMatrix();
}

}  // namespace

int Scene_Metaballs()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    Sync_Clear();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Timer_Start(0);

    // The icosahedron fades in out of white as the cube grows its spikes.
    do {
        if (!PumpMessages()) return Scene_Leave(0);
        int e0 = Timer_Elapsed(0);
        // Each channel stops at its own floor: at 500 ms g is 0.5, giving 0.5, 0.5, 0.6, and red
        // settles last at 600 ms.
        float g = 1 - e0 * 0.001f;
        ClearAndTurn(std::max(g, 0.4f), std::max(g, 0.5f), std::max(g, 0.6f));
        glEnable(GL_DEPTH_TEST);
        glColor4f(0.5f, 0.6f, 0.7f, std::min(e0 * 0.0004f, 1.0f));
        Ico_DrawExploded(0);
        glDisable(GL_DEPTH_TEST);
        glColor4f(0.5f, 0.6f, 0.7f, std::min(e0 * 0.0002f, 0.25f));
        // Both heights start at 2.5, a plain cube; the plateau is up after 500 ms, the spike after
        // 4.5 seconds.
        SpikedCube_Draw(std::min(2.5f + e0 * 0.002f, 3.5f), std::min(2.5f + e0 * 0.004f, 20.5f));
        EndFrame();
    } while (Music_GetRow() < 50);

    // The icosahedron bursts and fades within a second; the blobs float.
    Timer_Start(1);
    // Timer 0 runs on through all three loops, so the turning doesn't jump between them.
    do {
        if (!PumpMessages()) return Scene_Leave(0);
        ClearAndTurn(0.4f, 0.5f, 0.6f);
        glEnable(GL_DEPTH_TEST);
        int e1 = Timer_Elapsed(1);
        float a = 1 - e1 * 0.001f;
        glColor4f(0.5f, 0.6f, 0.7f, a);
        // Past one second alpha is negative and the pieces, by then 2.5 out, are no longer drawn.
        if (a >= 0) Ico_DrawExploded(e1 * 0.0025f);
        glDisable(GL_DEPTH_TEST);
        DrawBlobs(0.1f);
        glColor4fv(CubeColour);
        SpikedCube_Draw(3.5f, 20.5f);
        EndFrame();
    } while (Music_GetOrder() < 31);

    // The blobs grow, the plateaus jump on every sync event 1, and at the
    // end a veil fades the picture to the background.
    Sync_Clear();
    // Starting timer 1 here gives a first plateau jump without waiting for a sync event.
    Timer_Start(1);
    Timer_Start(2);
    bool fadeStart = true;
    do {
        if (!PumpMessages()) return Scene_Leave(0);
        ClearAndTurn(0.4f, 0.5f, 0.6f);
        // Picks up at the previous loop's scale of 0.1 and reaches 0.3 after 400 ms.
        DrawBlobs(std::min(0.1f + Timer_Elapsed(2) * 0.0005f, 0.3f));
        glColor4fv(CubeColour);
        SpikedCube_Draw(std::max(5.5f - Timer_Elapsed(1) * 0.002f, 3.5f), 20.5f);
        // The flag must be cleared here, or timer 1 would restart every frame and hold the
        // plateaus at 5.5 instead of letting them sink to 3.5 in a second.
        if (SyncFlags[1]) {
            SyncFlags[1] = 0;
            Timer_Start(1);
        }
        if (Music_GetOrder() > 33 && Music_GetRow() > 48) {
            // fadeStart lets timer 3 start only once; restarting it each frame would keep the veil
            // transparent.
            if (fadeStart && Music_GetOrder() < 35) {
                Timer_Start(3);
                fadeStart = false;
            }
            // Unlit, the veil keeps exactly the clear colour, and the identity matrix holds it
            // square to the view instead of turning with the cube.
            glDisable(GL_LIGHTING);
            glLoadIdentity();
            glTranslatef(0, 0, -20);
            glColor4f(0.4f, 0.5f, 0.6f, Timer_Elapsed(3) * 0.001f);
            glRectf(-8, -6, 8, 6);
            glEnable(GL_LIGHTING);
        }
        EndFrame();
    } while (Music_GetOrder() < 35);
    return Scene_Leave(1);
}
