// Scene 3: the title under a blue-grey sky veil, then open sky; a camera
// flies 25 keys around a translucent pipe sculpture over a floor grid while
// 66 wire cubes stream through the pipe and a caption box types the lyrics.
#include "scenes/scene.h"
#include "scenes/scenes.h"
#include "scenes/pipes.h"
#include "scenes/picture.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include "gl32/gl32.h"
#include "music/music.h"
#include "toolkit/font.h"
#include "toolkit/pipe.h"
#include "toolkit/random.h"
#include "toolkit/texture.h"

// Empty slots are pauses: three at the start, one between verses. Each
// line fits the box at the caption's scale.
const char CaptionLines[CaptionSlots][32] = {
    "",
    "",
    "",
    "we drift along silver bends",
    "where quiet lines return",
    "",
    "a loop of glass and air",
    "it holds the sky, lets us go",
    "",
    "round and round, no end",
    "",
    "breathe, and follow me in",
    "",
};

// The middle of the sculpture as drawn (lifted by 17), a closed polyline.
const Vector3 PipePath[PipePathPoints] = {
    {-15, 2, 15}, {-15, 17, 15}, {-15, 32, 15}, {0, 32, 15}, {0, 17, 15},
    {0, 2, 15}, {15, 2, 15}, {15, 17, 15}, {15, 32, 15}, {15, 32, 0},
    {0, 32, 0}, {-15, 32, 0}, {-15, 32, -15}, {0, 32, -15}, {15, 32, -15},
    {15, 17, -15}, {15, 17, 0}, {0, 17, 0}, {-15, 17, 0}, {-15, 17, -15},
    {0, 17, -15}, {0, 2, -15}, {15, 2, -15}, {15, 2, 0}, {0, 2, 0},
    {-15, 2, 0},
};

// Keys 11 to 22 stand inside the sculpture and look from corner to corner.
const PipesCameraKey CameraKeys[PipesCameraKeyCount] = {
    {{80, 80, 120}, {0, 0, 0}},       {{-80, 10, 80}, {0, 10, 0}},
    {{-80, 20, -80}, {0, 10, 0}},     {{50, 60, -60}, {0, 10, 0}},
    {{120, 80, 0}, {0, 0, 0}},        {{20, 10, 7}, {0, 0, 0}},
    {{-40, 20, 7}, {0, 15, 0}},       {{-50, 30, -7}, {0, 25, 0}},
    {{50, 30, -7}, {0, 25, -7}},      {{10, 30, -40}, {0, 15, 0}},
    {{-20, 5, -40}, {0, 15, 0}},      {{0, 5, 0}, {-15, 2, 15}},
    {{0, 5, 0}, {-15, 32, 15}},       {{0, 5, 0}, {0, 32, 15}},
    {{0, 5, 0}, {0, 2, 15}},          {{0, 5, 0}, {15, 2, 15}},
    {{0, 5, 0}, {15, 32, 15}},        {{0, 5, 0}, {15, 32, 0}},
    {{0, 5, 0}, {-15, 32, 0}},        {{0, 5, 0}, {-15, 32, -15}},
    {{0, 5, 0}, {15, 32, -15}},       {{0, 5, 0}, {15, 17, -15}},
    {{0, 5, 0}, {15, 17, 0}},         {{80, 80, 120}, {0, 90, 0}},
    {{160, 160, 240}, {0, 180, 0}},
};

namespace {

struct FlyingCube {
    float start;     // path points
    float period;    // ms per path point
    float angleX, angleY, angleZ;
};

const int CubeCount = 66;
FlyingCube Cubes[CubeCount];

const float Sky[3] = {0.4f, 0.5f, 0.6f};
const GLubyte Grid[4] = {140, 140, 160, 64};
const GLubyte PipeFill[4] = {128, 160, 192, 32};
const GLubyte PipeOutline[4] = {160, 192, 224, 24};
const GLubyte CubeColour[4] = {230, 240, 255, 128};

GLuint PlaneList, GridList, PipeList, CubeList;
float SkyAlpha;
GLubyte FloorAlpha;
int CaptionIndex;

void FillCubes()
{
    for (FlyingCube& c : Cubes) {
        c.start = (float)(Rand_Next() * (double)0.001f);
        c.period = (float)(Rand_Next() % 3000 + 1000);
        c.angleX = (float)(Rand_Next() % 360);
        c.angleY = (float)(Rand_Next() % 360);
        c.angleZ = (float)(Rand_Next() % 360);
    }
}

int Leave(int result)
{
    return Scene_Leave(result, {PlaneList, GridList, PipeList, CubeList});
}

}  // namespace

// Floor and grid, the sculpture lifted by 17, then the cubes along the path;
// no depth test, so the order decides what covers what.
void Pipes_DrawWorld()
{
    glPushMatrix();
    glScalef(200, 200, 200);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const GLubyte floor[4] = {128, 144, 160, FloorAlpha};
    glColor4ubv(floor);
    glCallList(PlaneList);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4ubv(Grid);
    glCallList(GridList);
    glPopMatrix();

    glPushMatrix();
    glTranslatef(0, 17, 0);
    glEnable(GL_CULL_FACE);
    glColor4ubv(PipeFill);
    glCallList(PipeList);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4ubv(PipeOutline);
    glCallList(PipeList);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glPopMatrix();

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4ubv(CubeColour);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    float tf = (float)Music_GetTime();
    float ax = tf * 0.033333335f, ay = tf * 0.05f, az = tf * 0.1f;
    for (const FlyingCube& c : Cubes) {
        glPushMatrix();
        Vector3 p;
        Pipes_PathPoint((float)((double)tf / c.period + c.start), &p);   // rounded once
        glTranslatef(p.x, p.y, p.z);
        glRotatef(ax + c.angleX, 1, 0, 0);
        glRotatef(ay + c.angleY, 0, 1, 0);
        glRotatef(az + c.angleZ, 0, 0, 1);
        glCallList(CubeList);
        glPopMatrix();
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_BLEND);
}

namespace {

// The bottom line is typed at 100 ms a character; every 3.2 s the lines
// move up one slot, until slots 10 to 12 are shown.
void DrawCaptionPaced()
{
    int q = Timer_Elapsed(0) / 100;
    if (q >= 32) {
        CaptionIndex = CaptionIndex + 1 < 10 ? CaptionIndex + 1 : 10;
        Timer_Start(0);
        q = 0;
    }
    Pipes_DrawCaption(CaptionIndex, q);
}

bool PumpAndClear(float r, float g, float b, float a)
{
    if (!PumpMessages()) return false;
    Scene_Clear(r, g, b, a, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

// The title covered by the sky within two seconds; the floor fades in slowly.
void DrawVeiledTitle()
{
    glColor4f(1, 1, 1, 1);
    glTranslatef(0, 0, -20);
    glEnable(GL_TEXTURE_2D);
    TexTitle.Bind();
    Picture_Quad(0, 0, 8, 4);
    glDisable(GL_TEXTURE_2D);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SkyAlpha = (float)(Timer_Elapsed(2) * (double)0.0005f);
    if (SkyAlpha > 1) SkyAlpha = 1;
    const float sky[4] = {Sky[0], Sky[1], Sky[2], SkyAlpha};
    glColor4fv(sky);
    glBegin(GL_QUADS);
    glVertex2f(8, 6);
    glVertex2f(-8, 6);
    glVertex2f(-8, -6);
    glVertex2f(8, -6);
    glEnd();
    glDisable(GL_BLEND);

    int floor = Timer_Elapsed(2) / 200;
    FloorAlpha = (GLubyte)(floor < 255 ? floor : 255);
}

float CameraKeyTime()
{
    return (float)(Timer_Elapsed(1) * (double)0.0005f);
}

}  // namespace

void Pipes_BuildPlaneList(unsigned int list)
{
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    glNormal3f(0, 1, 0);
    glVertex3f(0.5f, 0, -0.5f);
    glVertex3f(-0.5f, 0, -0.5f);
    glVertex3f(-0.5f, 0, 0.5f);
    glVertex3f(0.5f, 0, 0.5f);
    glEnd();
    glEndList();
}

// 41 lines each way, 0.025 apart; the step is added in float, so the last
// line lies a hair beyond 0.5.
void Pipes_BuildGridList(unsigned int list)
{
    glNewList(list, GL_COMPILE);
    glBegin(GL_LINES);
    float b = -0.5f;
    double next;
    do {
        glVertex3f(-0.5f, 0, b);
        glVertex3f(0.5f, 0, b);
        glVertex3f(b, 0, -0.5f);
        glVertex3f(b, 0, 0.5f);
        next = (double)b + (double)0.025f;
        b = (float)next;
    } while (next < 0.525);
    glEnd();
    glEndList();
}

void Pipes_BuildCubeList(unsigned int list)
{
    static const float Faces[24][3] = {
        {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
        {0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f},
        {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f},
        {-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f},
        {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
        {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f},
    };
    glNewList(list, GL_COMPILE);
    glBegin(GL_QUADS);
    for (const float* v : Faces) glVertex3fv(v);
    glEnd();
    glEndList();
}

// Linear between path points; after point 25 the path returns to point 0.
void Pipes_PathPoint(float u, Vector3* out)
{
    int n = (int)std::floor(u);
    float f = u - n;
    Vector3 a;
    Vec3_Copy(&a, &PipePath[n % PipePathPoints]);
    Vec3_Scale(&a, 1 - f);
    Vec3_Copy(out, &PipePath[(n + 1) % PipePathPoints]);
    Vec3_Scale(out, f);
    Vec3_Add(&a, out, out);
}

// One key a unit of s; the last interval heads back to key 0, where the
// camera then rests.
void Pipes_SetCamera(float s)
{
    int n = (int)std::floor(s);
    float f = s - n;
    int i = n >= PipesCameraKeyCount ? 0 : n;
    int j = n + 1 >= PipesCameraKeyCount ? 0 : n + 1;
    Pipes_LookAtBlend(CameraKeys[i], CameraKeys[j], f);
}

void Pipes_LookAtBlend(PipesCameraKey keyA, PipesCameraKey keyB, float f)
{
    double g = 1 - (double)f, h = f;
    gluLookAt(g * keyA.eye[0] + h * keyB.eye[0], g * keyA.eye[1] + h * keyB.eye[1],
              g * keyA.eye[2] + h * keyB.eye[2], g * keyA.centre[0] + h * keyB.centre[0],
              g * keyA.centre[1] + h * keyB.centre[1], g * keyA.centre[2] + h * keyB.centre[2],
              0, 1, 0);
}

// A 6 x 2 box in the lower left with three lines, the last typed to count.
void Pipes_DrawCaption(int index, int count)
{
    glPushMatrix();
    glTranslatef(0, 0, -20);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    TexFrame.Bind();
    glTranslatef(-3.75f, -3.5f, 0);
    Picture_Quad(0, 0, 3, 1);
    glTranslatef(-2.8f, 0.25f, 0);
    glScalef(0.4f, 0.4f, 0.4f);
    Text_Draw(CaptionLines[index], 256);
    glTranslatef(0, -1.2f, 0);
    Text_Draw(CaptionLines[index + 1], 256);
    glTranslatef(0, -1.2f, 0);
    Text_Draw(CaptionLines[index + 2], count);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glPopMatrix();
}

int Scene_Pipes()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    Sync_Clear();
    PlaneList = glGenLists(1);
    Pipes_BuildPlaneList(PlaneList);
    GridList = glGenLists(1);
    Pipes_BuildGridList(GridList);
    PipeList = glGenLists(1);
    Pipe_BuildList(15, 2, 2.4f, PipeList);
    CubeList = glGenLists(1);
    Pipes_BuildCubeList(CubeList);
    FillCubes();
    Timer_Start(0);
    Timer_Start(1);
    Timer_Start(2);
    CaptionIndex = 0;

    do {
        if (!PumpAndClear(1, 1, 1, 1)) return Leave(0);
        DrawVeiledTitle();
        glLoadIdentity();
        Pipes_SetCamera(CameraKeyTime());
        Pipes_DrawWorld();
        glLoadIdentity();
        DrawCaptionPaced();
        EndFrame();
    } while (Music_GetOrder() < 13);

    for (;;) {
        if (!PumpAndClear(Sky[0], Sky[1], Sky[2], SkyAlpha)) return Leave(0);
        glPushMatrix();
        Pipes_SetCamera(CameraKeyTime());
        Pipes_DrawWorld();
        glPopMatrix();
        DrawCaptionPaced();
        EndFrame();
        if (Music_GetOrder() >= 20) return Leave(1);
    }
}
