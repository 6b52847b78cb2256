// Scene 10: the camera circles and bobs around a lit geodesic dome seen from
// inside, with its wireframe just within, and a fractal terrain block at its
// centre. The entry saves and restores the attributes around this scene.
#include "scenes/scene.h"
#include "scenes/scenes.h"
#include "scenes/dome.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include "gl32/gl32.h"
#include "music/music.h"
#include "toolkit/heightfield.h"
#include "toolkit/ico.h"
#include "toolkit/random.h"
#include "toolkit/vector.h"

// Compiles two display lists once, a sphere of triangles and a block of terrain, then replays them
// each frame under a camera moved by timer 0. The lists carry vertices and normals but no colours,
// so the frame code chooses colour, lighting and polygon mode, and one sphere list serves as both
// surface and outline. Winding matters throughout, because the scene culls back faces. Both exits
// of the scene pass through the function that deletes the lists.
void Dome_BuildList(unsigned int list)
{
    glNewList(list, GL_COMPILE);
    // The scale by 80 would otherwise change the length of the normals and spoil the lighting.
    // Enable and disable are recorded in the list, so each call leaves GL_NORMALIZE off.
    glEnable(GL_NORMALIZE);
    glPushMatrix();
    glScalef(80, 80, 80);
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < GeoTriangleCount; t++) {
        const Vector3& n = GeoInwardNormals[t];
        glNormal3f(n.x, n.y, n.z);
        // Reverse order, 2, 1, 0, turns the front side inward to agree with the inward normals.
        for (int k = 2; k >= 0; k--) {
            const Vector3& v = GeoVertices[3 * t + k];
            glVertex3f(v.x, v.y, v.z);
        }
    }
    glEnd();
    glPopMatrix();
    glDisable(GL_NORMALIZE);
    glEndList();
}

namespace {

const int Side = 64;
Vector3 Field[Side * Side];
Vector3 Skirt[4][Side];   // front, back, left, right, at y = -8

// j runs along x and i along z; the walls and the winding of the triangles rely on this.
const Vector3& V(int j, int i)
{
    return Field[i * Side + j];
}

void Vertex(const Vector3& v)
{
    glVertex3f(v.x, v.y, v.z);
}

// normalise((b - origin) x (c - origin))
void FaceNormal(const Vector3& origin, const Vector3& b, const Vector3& c)
{
    Vector3 d0, d1, n;
    Vec3_Sub(&b, &origin, &d0);
    Vec3_Sub(&c, &origin, &d1);
    Vec3_Cross(&d0, &d1, &n);
    Vec3_Normalize(&n);
    glNormal3f(n.x, n.y, n.z);
}

// pair(c, k) gives the two strip points at step c. To survive culling they must run
// counter-clockwise seen from outside, so the front and left walls start at the terrain edge, the
// back and right ones at the skirt. The lambdas capture nothing, as a plain function pointer
// requires.
void Wall(float nx, float nz, const Vector3* (*pair)(int c, int k))
{
    glBegin(GL_QUAD_STRIP);
    glNormal3f(nx, 0, nz);
    for (int c = 0; c < Side; c++) {
        Vertex(*pair(c, 0));
        Vertex(*pair(c, 1));
    }
    glEnd();
}

}  // namespace

void Terrain_BuildList(unsigned int list)
{
    Rand_Seed(2);
    HeightField_Build(Field, Side, Side, 2, 16.0f);
    for (int c = 0; c < Side; c++) {
        // Centres the 64 points on the origin: c = 0 gives -31.5 and c = 63 gives 31.5.
        float x = c - 32 + 0.5f;
        Vec3_Set(&Skirt[0][c], x, -8, 31.5f);
        Vec3_Set(&Skirt[1][c], x, -8, -31.5f);
        Vec3_Set(&Skirt[2][c], -31.5f, -8, x);
        Vec3_Set(&Skirt[3][c], 31.5f, -8, x);
    }

    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < Side - 1; i++) {
        // j starts at 1 because each cell reaches back to j - 1; 63 x 63 cells give 7938
        // triangles.
        for (int j = 1; j < Side; j++) {
            // Split along the diagonal from V(j, i) to V(j-1, i+1).
            FaceNormal(V(j, i), V(j - 1, i), V(j - 1, i + 1));
            Vertex(V(j - 1, i + 1));
            Vertex(V(j, i));
            Vertex(V(j - 1, i));
            FaceNormal(V(j, i), V(j - 1, i + 1), V(j, i + 1));
            Vertex(V(j, i + 1));
            Vertex(V(j, i));
            Vertex(V(j - 1, i + 1));
        }
    }
    glEnd();

    // Walls from the edge rows and columns down to the skirts, facing out.
    Wall(0, 1, [](int c, int k) { return k ? &Skirt[0][c] : &V(c, Side - 1); });
    Wall(0, -1, [](int c, int k) { return k ? &V(c, 0) : &Skirt[1][c]; });
    Wall(-1, 0, [](int c, int k) { return k ? &Skirt[2][c] : &V(0, c); });
    Wall(1, 0, [](int c, int k) { return k ? &V(Side - 1, c) : &Skirt[3][c]; });

    glBegin(GL_QUADS);
    glNormal3f(0, -1, 0);
    glVertex3f(-31.5f, -32, -31.5f);
    glVertex3f(31.5f, -32, -31.5f);
    glVertex3f(31.5f, -32, 31.5f);
    glVertex3f(-31.5f, -32, 31.5f);
    glEnd();
    glEndList();
}

namespace {

GLuint DomeList, TerrainList;

int Leave(int result)
{
    glDeleteLists(DomeList, 1);
    glDeleteLists(TerrainList, 1);
    return result;
}

void DrawFrame()
{
    Scene_Clear(0, 0, 0, 1, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    double t = Timer_Elapsed(0);
    // The three rates differ, so the path is no plain circle. At t = 0 the eye is at (0, 100,
    // 100), about 141 from the centre and outside the radius of 80; culling drops the near
    // triangles and leaves the inner side of the far ones in view.
    gluLookAt(100 * std::sin(t * 0.0033333334f), 50 * std::sin(t * 0.001) + 100,
              100 * std::cos(t * 0.0027027028f), 0, 0, 0, 0, 1, 0);

    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4ub(192, 192, 224, 255);
    glCallList(DomeList);

    // The outline, unlit, just inside the surface.
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // 80 x 0.995 = 79.6, near enough to look attached but clear of the surface in the depth test.
    glScalef(0.995f, 0.995f, 0.995f);
    glCallList(DomeList);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_LIGHTING);
    glPopMatrix();

    glColor4ub(128, 128, 160, 255);
    // The dome list switched this off at its end.
    glEnable(GL_NORMALIZE);
    glCallList(TerrainList);
    glDisable(GL_NORMALIZE);
}

}  // namespace

int Scene_Dome()
{
    DomeList = glGenLists(1);
    TerrainList = glGenLists(1);
    Dome_BuildList(DomeList);
    Terrain_BuildList(TerrainList);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // With lighting on, glColor takes effect only through the material.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    Timer_Start(0);

    do {
        if (!PumpMessages()) return Leave(0);
        DrawFrame();
        EndFrame();
    } while (Music_GetOrder() < 47);
    return Leave(1);
}
