// Scene 4: the camera flies through a long wire-framed tube, one key a
// second, around a thin translucent core along which 33 tetrahedra drift
// and spin. Ends at order 22.
#include "scenes/scene.h"
#include "scenes/scenes.h"
#include "scenes/tunnel.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include "gl32/gl32.h"
#include "music/music.h"
#include "toolkit/random.h"
#include "toolkit/vector.h"

// Keys 14 and 15 lie beyond the scene's run and are all zero.
const TunnelCameraKey TunnelCameraKeys[16] = {
    {{5, 0, 10, 5, 0, -1000, 0, 1, 0}},
    {{0, 5, -20, 0, 5, -1000, -1, 0, 0}},
    {{-5, 0, -60, 500, 0, -1000, -1, 1, 0}},
    {{-5, -5, -100, 500, 0, -1000, -1, 1, 0}},
    {{5, -5, -140, -500, 0, -1000, -1, 1, 0}},
    {{5, 0, -160, -500, 0, 0, 0, 1, 0}},
    {{5, 0, -200, 0, 0, 1000, 0, 1, 0}},
    {{0, -5, -220, 0, 0, 1000, 0, 1, 0}},
    {{-5, -5, -260, 0, 0, 1000, 0, 1, 0}},
    {{-5, -5, -280, 0, 0, 1000, -1, 1, 0}},
    {{-5, 5, -320, 0, 0, 1000, -1, 1, 0}},
    {{5, 5, -360, -500, 0, 0, -1, -1, 0}},
    {{5, 5, -400, 0, 0, -1000, -1, -1, 0}},
    {{5, 5, -400, 0, 0, -1000, -1, -1, 0}},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

namespace {

// Filled once per run of the scene; DrawFrame derives each position from the song time, so nothing
// here changes between frames.
struct TunnelTetra {
    float start;               // distance along the axis, 0 to 32767
    float rotX, rotY, rotZ;    // degrees
    // Larger is slower: at 20 the 384 units take 7.68 s, at 199 about 76 s.
    float speed;               // ms per unit travelled toward -z
};

const int TetraCount = 33;
TunnelTetra TunnelTetras[TetraCount];
GLuint WallList, CoreList, TetraList;

// 49 rings of 16 quads from z = -384 to +8; inward says which way the
// front faces look.
void BuildTube(GLuint list, double radius, bool inward)
{
    const float s = 0.392699f;
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    for (int z = -384; z <= 0; z += 8) {
        for (int k = 0; k < 16; k++) {
            // A quad's second angle is the same expression as the next quad's first, so
            // neighbouring edges meet exactly.
            double a0 = k * (double)s, a1 = (k + 1) * (double)s;
            Vector3 c[4];
            Vec3_Set(&c[0], (float)(radius * std::cos(a0)), (float)(radius * std::sin(a0)), (float)(z + 8));
            Vec3_Set(&c[1], (float)(radius * std::cos(a1)), (float)(radius * std::sin(a1)), (float)(z + 8));
            Vec3_Set(&c[2], (float)(radius * std::cos(a1)), (float)(radius * std::sin(a1)), (float)z);
            Vec3_Set(&c[3], (float)(radius * std::cos(a0)), (float)(radius * std::sin(a0)), (float)z);
            // Taken 0 to 3 the corners run counter-clockwise seen from the axis; the reverse order
            // turns the front faces outward.
            for (int i = 0; i < 4; i++) glVertex3fv(&c[inward ? i : 3 - i].x);
        }
    }
    glEnd();
    glEndList();
}

// The order of the draws decides which number lands in which field, so reordering them changes the
// picture for a given seed.
void FillTetras()
{
    for (TunnelTetra& t : TunnelTetras) {
        t.rotX = (float)(Rand_Next() % 360);
        t.rotY = (float)(Rand_Next() % 360);
        t.rotZ = (float)(Rand_Next() % 360);
        t.start = (float)Rand_Next();
        // Gives 20 to 199; the added 20 keeps DrawFrame's division away from zero.
        t.speed = (float)(Rand_Next() % 180 + 20);
    }
}

int Leave(int result)
{
    return Scene_Leave(result, {WallList, CoreList, TetraList});
}

// No depth test: each step covers the one before.
void DrawFrame()
{
    Scene_Clear(0.4f, 0.5f, 0.6f, 1.0f, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The camera follows timer 0, while the tetrahedra below follow the song time.
    Tunnel_SetCamera((float)(Timer_Elapsed(0) * (double)0.001f));

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_CULL_FACE);
    glColor4ub(128, 160, 192, 255);
    glCallList(WallList);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);   // outlines of the inward faces only
    glColor4ub(160, 192, 224, 255);
    glCallList(WallList);

    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Additive: the core brightens what lies behind it instead of covering it.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4ub(160, 192, 224, 32);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // With culling off both the near and far sides of the core add their light; the outlines after
    // it come from outward faces only.
    glCallList(CoreList);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_CULL_FACE);
    glCallList(CoreList);
    // Blending stays enabled into the next frame, where the wall's alpha of 255 still draws opaque
    // under this function.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);

    float T = (float)Music_GetTime();
    // A tenth of a degree per ms, a full turn in 3.6 s.
    float spin = T * 0.1f;
    for (const TunnelTetra& t : TunnelTetras) {
        // With start 300, speed 20 and T 2000 the distance is 400, which wraps to 16, so z is -16.
        glPushMatrix();
        // Distance formed in double: past 32768 a float sum drops the fraction.
        glTranslatef(0, 0, (float)-std::fmod((double)T / t.speed + t.start, 384.0));
        // The rotations follow the translation, so each tetrahedron turns about its own centre on
        // the axis.
        glRotatef(spin + t.rotX, 1, 0, 0);
        glRotatef(spin + t.rotY, 0, 1, 0);
        glRotatef(spin + t.rotZ, 0, 0, 1);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColor4ub(64, 80, 96, 64);
        glCallList(TetraList);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor4ub(128, 160, 192, 255);
        glCallList(TetraList);
        glPopMatrix();
    }
}

}  // namespace

// The non-zero camera keys keep the eye 5 to 7.07 units from the axis, between the core's 2.5 and
// this radius of 10.
void Tunnel_BuildWall(unsigned int list)
{
    BuildTube(list, 10, true);
}

void Tunnel_BuildCore(unsigned int list)
{
    BuildTube(list, 2.5, false);
}

void Tetra_BuildList(unsigned int list)
{
    // Four alternate corners of a cube, 1.73 from the centre, so the shape stays inside the core
    // at any rotation.
    static const float Corners[12][3] = {
        {1, 1, 1}, {-1, 1, -1}, {1, -1, -1},
        {-1, 1, -1}, {-1, -1, 1}, {1, -1, -1},
        {1, 1, 1}, {1, -1, -1}, {-1, -1, 1},
        {1, 1, 1}, {-1, -1, 1}, {-1, 1, -1},
    };
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (const float* v : Corners) glVertex3fv(v);
    glEnd();
    glEndList();
}

// Keys a second apart, linearly blended; the key index wraps at 16.
void Tunnel_SetCamera(float seconds)
{
    // At 2.25 s, b is 2 and f is 0.25: the eye goes a quarter of the way from key 2 to key 3, to
    // (-5, -1.25, -70).
    int b = (int)std::floor(seconds);
    float f = seconds - b;
    Tunnel_LerpLookAt(TunnelCameraKeys[b & 15], TunnelCameraKeys[(b + 1) & 15], f);
}

void Tunnel_LerpLookAt(TunnelCameraKey from, TunnelCameraKey to, float f)
{
    float g = 1 - f;
    double v[9];
    for (int i = 0; i < 9; i++) v[i] = from.v[i] * g + to.v[i] * f;
    // Multiplies onto the current matrix, so the modelview must be identity first, as Scene_Clear
    // leaves it. The blended up vector needs no unit length.
    gluLookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

int Scene_Tunnel()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    Sync_Clear();
    WallList = glGenLists(1);
    Tunnel_BuildWall(WallList);
    CoreList = glGenLists(1);
    Tunnel_BuildCore(CoreList);
    TetraList = glGenLists(1);
    Tetra_BuildList(TetraList);
    FillTetras();
    // Started after the lists are built, so that building them takes no time from the camera's
    // flight.
    Timer_Start(0);

    for (;;) {
        if (!PumpMessages()) return Leave(0);
        DrawFrame();
        EndFrame();
        // Tested after the frame is shown; the song's order, not the camera's keys, decides when
        // the flight ends.
        if (Music_GetOrder() >= 22) return Leave(1);
    }
}
