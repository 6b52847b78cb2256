// Scene 11: a lit torus, built inside out, turns around the viewer; a small
// icosahedron tumbles in front, three of its faces glowing and casting beams
// that change at random; the greeted names are typed one after another and
// the view fades to white. The entry saves and restores the attributes.
#include "scenes/scene.h"
#include "scenes/scenes.h"
#include "scenes/greetings.h"

#include <GL/gl.h>
#include <cmath>
#include <cstring>
#include "gl32/gl32.h"
#include "music/music.h"
#include "toolkit/font.h"
#include "toolkit/ico.h"
#include "toolkit/motion.h"
#include "toolkit/random.h"

const char GreetingNames[28][20] = {
    "OCHRE",    "TINHERN",  "PLUMGEAR", "SALT OWL", "KILNWORK", "FERNBIT",  "WAXCOMB",
    "MURKLE",   "PEBBLIX",  "CINDERA",  "LARKWIRE", "OWLMILL",  "NIMBELL",  "TOFFEL",
    "TIDEMOTE", "RUSTWREN", "ZEPHYQ",   "IVORYBOG", "QUIBB",    "KELPTONE", "QUOMBLE",
    "FENNIX",   "LINNETIX", "MOSSLAMP", "GLIMWEFT", "VORPLUNK", "AMBRIK",   "           ",
};

int GreetingFaces[3];

void TorusMesh_Build(int M, int N, float majorRadius, float minorRadius, Vector3* vertices,
                     Vector3* normals, int sign)
{
    // A hair under 2 pi: the seams nearly meet. Angles and ring radius are
    // formed in double; only the vertices are stored as floats.
    const float turn = 6.283184f;
    for (int i = 0; i <= M; i++) {
        double theta = i * (double)turn / M;
        for (int j = 0; j <= N; j++) {
            double phi = j * (double)turn / N;
            double ring = majorRadius + minorRadius * std::cos(phi);
            Vec3_Set(&vertices[i * (N + 1) + j], (float)(std::cos(theta) * ring),
                     (float)(std::sin(theta) * ring), (float)(minorRadius * std::sin(phi)));
        }
    }
    for (int i = 0; i < M; i++) {
        for (int j = 0; j < N; j++) {
            const Vector3* p = &vertices[i * (N + 1) + j];
            const Vector3* up = p + 1;                  // (i, j+1)
            const Vector3* across = up + (N + 1);       // (i+1, j+1)
            Vector3 a, b;
            Vector3* n = &normals[i * N + j];
            Vec3_Sub(up, p, &a);
            Vec3_Sub(up, across, &b);
            Vec3_Cross(&a, &b, n);
            Vec3_Scale(n, (float)sign);
            Vec3_Normalize(n);
        }
    }
}

void TorusMesh_Draw(int M, int N, const Vector3* vertices, const Vector3* normals)
{
    glBegin(GL_QUADS);
    for (int i = 0; i < M; i++) {
        for (int j = 0; j < N; j++) {
            const Vector3* p = &vertices[i * (N + 1) + j];
            const Vector3* q = p + (N + 1);
            const Vector3& n = normals[i * N + j];
            glNormal3f(n.x, n.y, n.z);
            glVertex3f(p[0].x, p[0].y, p[0].z);
            glVertex3f(p[1].x, p[1].y, p[1].z);
            glVertex3f(q[1].x, q[1].y, q[1].z);
            glVertex3f(q[0].x, q[0].y, q[0].z);
        }
    }
    glEnd();
}

void Ico_DrawFaceBeam(int face)
{
    Vector3 inner[3], outer[3];
    const Vector3& n = IcoFaceNormals[face];
    for (int k = 0; k < 3; k++) {
        inner[k] = IcoVertices[IcoFaces[face][k]];
        Vector3 push = n;
        Vec3_Copy(&outer[k], &inner[k]);
        Vec3_Scale(&outer[k], 5);
        Vec3_Add(&outer[k], Vec3_Scale(&push, 32), &outer[k]);
    }
    glBegin(GL_QUAD_STRIP);
    for (int k = 0; k <= 3; k++) {
        glVertex3f(outer[k % 3].x, outer[k % 3].y, outer[k % 3].z);
        glVertex3f(inner[k % 3].x, inner[k % 3].y, inner[k % 3].z);
    }
    glEnd();
    glBegin(GL_TRIANGLES);
    for (const Vector3& v : inner) glVertex3f(v.x, v.y, v.z);
    for (const Vector3& v : outer) glVertex3f(v.x, v.y, v.z);
    glEnd();
}

namespace {

GLuint StoreTexture;
int StoreWidth, StoreHeight;      // the viewport it holds; 0 when nothing kept
int StoreTexWidth, StoreTexHeight;

int PowerOfTwo(int n)
{
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

}  // namespace

// Made at start-up for the window's size, so the scene's first frame
// neither allocates nor first touches the store.
void Greetings_OpenFrameStore()
{
    glGenTextures(1, &StoreTexture);
    StoreWidth = StoreHeight = StoreTexWidth = StoreTexHeight = 0;
    Greetings_KeepFrame();
    Greetings_ForgetFrame();
}

void Greetings_ForgetFrame()
{
    StoreWidth = StoreHeight = 0;
}

void Greetings_CloseFrameStore()
{
    glDeleteTextures(1, &StoreTexture);
    StoreTexture = 0;
}

void Greetings_KeepFrame()
{
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    glPushAttrib(GL_TEXTURE_BIT);
    glBindTexture(GL_TEXTURE_2D, StoreTexture);
    if (view[2] > StoreTexWidth || view[3] > StoreTexHeight) {
        // A new or larger window: the only allocation, never per frame. RGBA
        // matches the colour buffer, the quickest copy and draw on Mesa.
        StoreTexWidth = PowerOfTwo(view[2]);
        StoreTexHeight = PowerOfTwo(view[3]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, StoreTexWidth, StoreTexHeight, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, view[0], view[1], view[2], view[3]);
    StoreWidth = view[2];
    StoreHeight = view[3];
    glPopAttrib();
}

// Lays the kept frame into the pixels nothing has been drawn on since the
// depth buffer was cleared: the quad lies at depth 1, the clear value, and
// passes only where the depth is still that. Drawn after the opaque torus,
// this gives the picture the kept frame laid down first would, without a
// full-screen texture pass. Nothing kept for this size: those pixels turn
// black.
void Greetings_RestoreFrame()
{
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    bool kept = view[2] == StoreWidth && view[3] == StoreHeight && StoreWidth != 0;
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT |
                 GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_EQUAL);
    glDepthMask(GL_FALSE);
    glDepthRange(1, 1);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (kept) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, StoreTexture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    } else {
        glDisable(GL_TEXTURE_2D);
        glColor3ub(0, 0, 0);
    }
    // The overlay plane z = -20 spans the view exactly; texel centres land
    // on pixel centres.
    float s = kept ? (float)StoreWidth / StoreTexWidth : 0, t = kept ? (float)StoreHeight / StoreTexHeight : 0;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0, 0, -20);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-8, -6);
    glTexCoord2f(s, 0); glVertex2f(8, -6);
    glTexCoord2f(s, t); glVertex2f(8, 6);
    glTexCoord2f(0, t); glVertex2f(-8, 6);
    glEnd();
    glPopMatrix();
    glPopAttrib();
}

namespace {

const int RingSegments = 32, TubeSegments = 16;
Vector3 TorusVertices[(RingSegments + 1) * (TubeSegments + 1)];
Vector3 TorusNormals[RingSegments * TubeSegments];

int Slot, Shown;   // the name being typed and how much of it shows

void DrawIcosahedron(int e0)
{
    float t = (float)e0;
    glPushMatrix();
    glRotatef(t * 0.05f, 1, 0, 0);
    glRotatef(t * 0.1f, 0, 1, 0);
    glRotatef(t * 0.2f, 0, 0, 1);
    glTranslatef((float)(2 * std::sin((double)(t * 0.00048756704f))),
                 (float)(2 * std::sin((double)(t * 0.00025947069f))),
                 (float)(2 * std::sin((double)(t * 0.0002334267f))));
    glEnable(GL_NORMALIZE);
    glScalef(3, 3, 3);
    glColor3ub(255, 255, 255);

    // The glowing faces flat white, the others lit.
    for (int f = 0; f < IcoFaceCount; f++) {
        if (f == GreetingFaces[0] || f == GreetingFaces[1] || f == GreetingFaces[2]) glDisable(GL_LIGHTING);
        glBegin(GL_TRIANGLES);
        glNormal3f(IcoFaceNormals[f].x, IcoFaceNormals[f].y, IcoFaceNormals[f].z);
        for (int k = 0; k < 3; k++) {
            const Vector3& v = IcoVertices[IcoFaces[f][k]];
            glVertex3f(v.x, v.y, v.z);
        }
        glEnd();
        glEnable(GL_LIGHTING);
    }

    // Edges over everything.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glDisable(GL_DEPTH_TEST);
    glColor3ub(64, 64, 64);
    glBegin(GL_TRIANGLES);
    for (int f = 0; f < IcoFaceCount; f++) {
        glNormal3f(IcoFaceNormals[f].x, IcoFaceNormals[f].y, IcoFaceNormals[f].z);
        for (int k = 0; k < 3; k++) {
            const Vector3& v = IcoVertices[IcoFaces[f][k]];
            glVertex3f(v.x, v.y, v.z);
        }
    }
    glEnd();
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4ub(230, 230, 255, 96);
    for (int face : GreetingFaces) Ico_DrawFaceBeam(face);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
    glPopMatrix();
}

// Every 250 ms each beam may jump to another face; with reduced motion
// every second, so that no part of the picture blinks more than three times
// a second.
void SelectFaces()
{
    if (Timer_Elapsed(1) <= (Motion_Reduced() ? 1000 : 250)) return;
    Timer_Start(1);
    for (int& face : GreetingFaces)
        if (Rand_Next() % 3 == 2) face = Rand_Next() % 20;
}

void TypeGreeting()
{
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0, 0, -20);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    Text_Draw(GreetingNames[Slot], Shown);
    // The count drawn next frame; a name stays whole for one character's time.
    Shown = (int)(Timer_Elapsed(2) * 0.013333334f);
    if (Shown > (int)std::strlen(GreetingNames[Slot])) {
        Timer_Start(2);
        Shown = 0;
        if (++Slot == 28) Slot = 27;
    }
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

void DrawFrame()
{
    Scene_Clear(0, 0, 0, 1, GL_DEPTH_BUFFER_BIT);
    glTranslatef(0, 0, -20);

    glPushMatrix();
    glRotatef(Music_GetTime() * 0.05f, 0, 0, 1);
    glTranslatef(-14, 0, 0);
    glRotatef(Music_GetTime() * 0.13333334f, 0, 1, 0);
    glRotatef(90, 1, 0, 0);
    glColor4ub(200, 200, 232, 255);
    TorusMesh_Draw(RingSegments, TubeSegments, TorusVertices, TorusNormals);
    glPopMatrix();
    Greetings_RestoreFrame();   // where the torus left a gap

    int e0 = Timer_Elapsed(0);
    DrawIcosahedron(e0);
    SelectFaces();
    TypeGreeting();

    e0 = Timer_Elapsed(0);
    if (e0 > 16000) {
        int alpha = (e0 - 16000) / 5;
        if (alpha > 255) alpha = 255;
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4ub(255, 255, 255, (GLubyte)alpha);
        glRectf(-8, -6, 8, 6);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
    }
    Greetings_KeepFrame();
}

}  // namespace

int Scene_Greetings()
{
    TorusMesh_Build(RingSegments, TubeSegments, 16.0f, 8.0f, TorusVertices, TorusNormals, -1);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    Timer_Start(0);
    Timer_Start(1);
    Timer_Start(2);
    GreetingFaces[0] = 0;
    GreetingFaces[1] = 5;
    GreetingFaces[2] = 3;
    Slot = Shown = 0;
    Greetings_ForgetFrame();

    do {
        if (!PumpMessages()) return 0;
        DrawFrame();
        EndFrame();
    } while (Music_GetOrder() < 50);
    return 1;
}
