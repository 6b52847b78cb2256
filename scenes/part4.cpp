// Scene 5: two dragon curves turn in the background while 125 pyramids fly
// into a Sierpinski pyramid, the camera tours it, then a fixed field's
// isosurface grows from eight corner blobs into a frame and is flown into.
#include "scenes/part4.h"
#include "scenes/scene.h"
#include "scenes/scenes.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "gl32/gl32.h"
#include "music/music.h"
#include "toolkit/random.h"

Vector3 SierpinskiPositions[SierpinskiCapacity];
int SierpinskiCount;
// Entry i flies to SierpinskiPositions[i].
Vector3 PyramidStartPositions[SierpinskiCapacity];
McField FractalsField;

const CameraKey PyramidCameraKeys[24] = {
    {{0, 30, 30}, {0, 0, 0}},     {{15, 15, 30}, {0, 0, 0}},   {{30, 5, 20}, {0, 0, 0}},
    {{20, 30, -30}, {0, 0, 0}},   {{-20, 30, 0}, {0, 0, 0}},   {{-10, 5, 0}, {0, 0, 0}},
    {{-5, 2, 0}, {0, 0, 0}},      {{0, 2, 0}, {5, 2, 0}},      {{4, 2, 0}, {5, 2, 0}},
    {{4, 2, 0}, {4, 2, -2}},      {{4, 2, -8}, {4, 2, -10}},   {{4, 2, -8}, {0, 10, 0}},
    {{4, 10, -8}, {0, 10, 0}},    {{-30, 30, 30}, {0, 2, 0}},  {{0, 2, 30}, {0, 2, 0}},
    {{0, 2, 10}, {0, 2, 0}},      {{0, 2, 0}, {-2, 2, 0}},     {{8, 2, 0}, {0, 2, 4}},
    {{16, 2, 0}, {0, 2, 4}},      {{16, 2, -16}, {0, 2, 4}},   {{32, 20, -32}, {0, 2, 4}},
    {{0, 40, -64}, {0, 2, 4}},    {{0, 40, -64}, {25, 28, 16}}, {{0, 40, -64}, {25, 28, 16}},
};

const CameraKey SurfaceCameraKeys[8] = {
    {{0, 0, 40}, {0, 0, 0}},  {{30, 30, 0}, {0, 0, 0}}, {{0, 40, -20}, {0, 0, 0}},
    {{-2, 2, -30}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, 1}},  {{0, 0, 0}, {1, 0.1f, 0}},
    {{0, 0, 0}, {1, -0.2f, -1}}, {{0, 0, 0}, {1, -1, -1}},
};

// Each step appends an L and then the old text reversed with L and R swapped: L, LLR, LLRLLRR. The
// length goes from n to 2n + 1, so 8 steps give 511 letters. The zeroing supplies the terminator,
// also when the rewrite stops early.
bool Dragon_Rewrite(char* text, int steps)
{
    std::memset(text, 0, DragonCapacity);
    text[0] = 'L';
    int length = 1;
    for (int s = 0; s < steps; s++) {
        // 13 steps give 16383 letters and just fit; a 14th is refused.
        if (2 * length + 2 > DragonCapacity) return false;   // no room for the terminator
        text[length] = 'L';
        for (int j = 0; j < length; j++)
            text[length + 1 + j] = text[length - 1 - j] == 'L' ? 'R' : 'L';
        length = 2 * length + 1;
    }
    return true;
}

// One unit step along the angle in degrees (the float factor to radians).
static double StepX(float a) { return std::cos(a * (double)0.017453289f); }
static double StepY(float a) { return std::sin(a * (double)0.017453289f); }

// Walks the text twice: first to find the curve's bounds, then to emit the points shifted by the
// middle of those bounds, so that DrawBackground turns the curve about its centre. If the text
// didn't fit, the shorter curve is drawn after the message.
void Dragon_BuildList(unsigned int list, int iterations)
{
    static char text[DragonCapacity];
    if (!Dragon_Rewrite(text, iterations)) GL32_MessageBox("Error in part4 :-P", "Arrrghghghghghghg", GL32_ICON_NONE);

    double x = 0, y = 0, minX = 0, maxX = 0, minY = 0, maxY = 0;
    float a = 0;
    for (const char* c = text; *c; c++) {
        x += StepX(a);
        y += StepY(a);
        minX = std::min(minX, x); maxX = std::max(maxX, x);
        minY = std::min(minY, y); maxY = std::max(maxY, y);
        // The turn follows the step, so the last letter's turn has no effect.
        a += *c == 'L' ? -90.0f : 90.0f;
    }

    glNewList(list, GL_COMPILE);
    glPushMatrix();
    glTranslatef((float)(-(minX + maxX) / 2), (float)(-(minY + maxY) / 2), 0);
    glBegin(GL_LINE_STRIP);
    glVertex2f(0, 0);
    float fx = 0, fy = 0;
    a = 0;
    for (const char* c = text; *c; c++) {
        fx = (float)(fx + StepX(a));
        fy = (float)(fy + StepY(a));
        glVertex2f(fx, fy);
        a += *c == 'L' ? -90.0f : 90.0f;
    }
    glEnd();
    glPopMatrix();
    glEndList();
}

// The upper half of a regular octahedron: base -1..1 on y = 0, apex at sqrt 2.
void Pyramid_BuildList(unsigned int list)
{
    const float r = 1.4142135f, p = 0.57735026f, q = 0.8164966f;
    // Each row is a unit normal and three corners, counter-clockwise from outside, as the culling
    // in DrawPyramids needs. The last two rows are the base.
    const float tris[6][12] = {
        {0, p, -q, 0, r, 0, 1, 0, -1, -1, 0, -1},
        {-q, p, 0, 0, r, 0, -1, 0, -1, -1, 0, 1},
        {0, p, q, 0, r, 0, -1, 0, 1, 1, 0, 1},
        {q, p, 0, 0, r, 0, 1, 0, 1, 1, 0, -1},
        {0, -1, 0, -1, 0, -1, 1, 0, -1, 1, 0, 1},
        {0, -1, 0, -1, 0, -1, 1, 0, 1, -1, 0, 1},
    };
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (const float* t : tris) {
        glNormal3fv(t);
        glVertex3fv(t + 3);
        glVertex3fv(t + 6);
        glVertex3fv(t + 9);
    }
    glEnd();
    glEndList();
}

// Half-width 8 halves three times to 1, giving 5 * 5 * 5 = 125 positions, exactly the capacity.
// The count is reset because Sierpinski_Subdivide only appends.
void Sierpinski_Build()
{
    SierpinskiCount = 0;
    Sierpinski_Subdivide(8, 0, 0, 0);
}

// Four half-size pyramids on the base corners, and the one on top of them
// split the same way by the loop; half-width 1 or less is a unit pyramid.
void Sierpinski_Subdivide(float s, float x, float y, float z)
{
    float h = s * 0.5f;
    if (s > 1) {
        float g;
        do {
            Sierpinski_Subdivide(h, x - h, y, z + h);
            Sierpinski_Subdivide(h, x + h, y, z + h);
            Sierpinski_Subdivide(h, x - h, y, z - h);
            Sierpinski_Subdivide(h, x + h, y, z - h);
            // A pyramid's height is 1.414 times its half-width, so this sets the next base level
            // with the apexes of the four just placed: 5.66 up for h = 4.
            y = h * 1.4142135f + y;
            g = h;
            h = g * 0.5f;
        } while (g > 1);
    }
    // Reports and drops the position rather than writing past the array.
    if (SierpinskiCount >= SierpinskiCapacity) {
        GL32_MessageBox("Harrrgh", "part4", GL32_ICON_NONE);
        return;
    }
    Vec3_Set(&SierpinskiPositions[SierpinskiCount++], x, y, z);
}

void Fractals_FillStarts()
{
    for (Vector3& v : PyramidStartPositions) {
        // Separate statements fix the order of the draws; as arguments of one call their order
        // would be unspecified. Non-negative draws give -50 to 49.
        int x = Rand_Next() % 100 - 50;
        int y = Rand_Next() % 100 - 50;
        int z = Rand_Next() % 100 - 50;
        Vec3_Set(&v, (float)x, (float)y, (float)z);
    }
}

// A thick hollow box: a capped inverse fourth-power "cube" term minus an
// inverse-distance term; highest (1.206) at the corners 8 units out.
void Fractals_FillField()
{
    Mc_ClearField(FractalsField);
    float* v = FractalsField;
    // x runs fastest, in step with v walking through the field.
    for (int z = 0; z < McSide; z++)
        for (int y = 0; y < McSide; y++)
            for (int x = 0; x < McSide; x++, v++) {
                double dx = x - 12, dy = y - 12, dz = z - 12;
                *v = (float)(25000 / (std::pow(dx, 4) + (std::pow(dy, 4) + std::pow(dz, 4))));
                // At the centre both terms divide by zero: the first is capped to 2, the second is
                // infinite, and the value becomes minus infinity, below every level.
                if (*v > 2) *v = 2;
                *v = (float)(*v - 11 / std::sqrt(dz * dz + dy * dy + dx * dx));
            }
}

void Fractals_LerpLookAt(const CameraKey& a, const CameraKey& b, float t)
{
    float m[6];
    for (int k = 0; k < 3; k++) {
        m[k] = (1 - t) * a.eye[k] + t * b.eye[k];
        m[k + 3] = (1 - t) * a.centre[k] + t * b.centre[k];
    }
    gluLookAt(m[0], m[1], m[2], m[3], m[4], m[5], 0, 1, 0);
}

// One key per second, wrapping from the last key back to the first.
void Fractals_SetCamera(const CameraKey* keys, int count, float seconds)
{
    // With 24 keys, 23.5 seconds blends key 23 and key 0 half and half. The seconds must not be
    // negative, or % would yield a negative index.
    double whole = std::floor(seconds);
    int i = (int)whole % count;
    Fractals_LerpLookAt(keys[i], keys[(i + 1) % count], (float)(seconds - whole));
}

namespace {

unsigned int DragonList, PyramidList;

int Leave(int result)
{
    return Scene_Leave(result, {DragonList, PyramidList});
}

// With the depth test off the curves write no depth either, so whatever is drawn next covers them.
// It ends on the identity matrix, on which each phase sets its own camera.
void DrawBackground()
{
    Scene_Clear(0.4f, 0.5f, 0.6f, 1.0f, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glTranslatef(0, 0, -20);
    glDisable(GL_DEPTH_TEST);
    // Song time, unlike timer 0, isn't restarted between phases, so the curves turn on smoothly.
    int t = Music_GetTime();
    glPushMatrix();
    glRotatef(-(t * 0.0125f), 0, 0, 1);
    glColor4f(0.8f, 0.9f, 1.0f, 1.0f);
    glCallList(DragonList);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(-3.5f, 0, 0);
    glScalef(0.5f, 0.5f, 0.5f);
    glRotatef(t * 0.05f, 0, 0, 1);
    glCallList(DragonList);
    glPopMatrix();
    glLoadIdentity();
}

void LightingOn()
{
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glColor4ub(128, 160, 192, 255);
}

// Blends every pyramid from its start at t = 0 to its final place at t = 1. The loop runs over the
// full capacity and so relies on Sierpinski_Build having filled all 125 entries.
void DrawPyramids(float t)
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    LightingOn();
    for (int i = 0; i < SierpinskiCapacity; i++) {
        const Vector3& a = PyramidStartPositions[i];
        const Vector3& b = SierpinskiPositions[i];
        glPushMatrix();
        glTranslatef((1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y, (1 - t) * a.z + t * b.z);
        glCallList(PyramidList);
        glPopMatrix();
    }
    glDisable(GL_LIGHTING);
}

void DrawSurface(float level)
{
    LightingOn();
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    Mc_Polygonise(FractalsField, level);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

// The pyramids arrive after 11.5 seconds, just as the two full turns end. The eye is that of
// PyramidCameraKeys[0], so the tour starts without a jump.
void DrawFlyIn()
{
    int e = Timer_Elapsed(0);
    gluLookAt(0, 30, 30, 0, 0, 0, 0, 1, 0);
    glRotatef(std::min(e * 0.0625f, 720.0f), 0, 1, 0);
    DrawPyramids(std::min(e * 0.00008695652f, 1.0f));
}

void DrawTour()
{
    Fractals_SetCamera(PyramidCameraKeys, 24, Timer_Elapsed(0) * 0.001f);
    DrawPyramids(1);
}

void DrawGrowth()
{
    int e = Timer_Elapsed(0);
    gluLookAt(0, 0, 40, 0, 0, 0, 0, 1, 0);
    glRotatef(std::min(e * 0.030911902f, 360.0f), 1, 0, 0);
    glRotatef(std::min(e * 0.061823804f, 720.0f), 0, 1, 0);
    // The level sinks from 1.3 to 1 in three seconds. Above 1.206 nothing shows, then the corners
    // appear; at level 1 the edges have joined, with 1.028 at (8, 8, 0) from the centre, while
    // (10, 0, 0) holds only 0.9 and the faces stay open.
    DrawSurface(std::max(1.3f - e * 0.0001f, 1.0f));
}

void DrawDive()
{
    int e = Timer_Elapsed(0);
    Fractals_SetCamera(SurfaceCameraKeys, 8, e * 0.001f);
    DrawSurface(std::max(1.0f - e * 0.00002f, 0.9f));
}

}  // namespace

int Scene_Fractals()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    Sync_Clear();
    DragonList = glGenLists(1);
    Dragon_BuildList(DragonList, 8);
    PyramidList = glGenLists(1);
    Pyramid_BuildList(PyramidList);
    Fractals_FillStarts();
    Sierpinski_Build();
    Timer_Start(0);

    const struct { void (*draw)(); int endOrder; } phases[] = {
        {DrawFlyIn, 24}, {DrawTour, 28}, {DrawGrowth, 29}, {DrawDive, 30},
    };
    for (int p = 0; p < 4; p++) {
        // The field is constant, so it is filled once, before the first phase that draws it.
        if (p == 2) Fractals_FillField();
        if (p > 0) Timer_Start(0);
        // Tested at the end, so each phase draws at least one frame even when the song is already
        // past its end order.
        do {
            if (!PumpMessages()) return Leave(0);
            DrawBackground();
            phases[p].draw();
            EndFrame();
        } while (Music_GetOrder() < phases[p].endOrder);
    }
    return Leave(1);
}
