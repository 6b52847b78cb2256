// Scene 9: a white word grows on blue-grey and morphs, one letter every
// 300 ms, into the group's name; three outlined translucent spheres wander in
// front of it; the spaced-out name scrolls in and the view fades to white.
#include "scenes/scene.h"
#include "scenes/scenes.h"
#include "scenes/wordmorph.h"

#include <GL/gl.h>
#include <cmath>
#include "gl32/gl32.h"
#include "music/music.h"
#include "toolkit/font.h"
#include "toolkit/ico.h"

const char MorphWords[8][8] = {
    "packing", "parking", "parting", "carting", "carving", "carvine", "corvine", "corvane",
};
const char MorphCaption[] = "c o r v a n e";

void Morph_DrawWord(int index, float scale)
{
    if (index >= 8) index = 7;
    if (index < 0) index = 0;   // a clock set back must not read before the table
    const char* word = MorphWords[index];
    float width = 0.0f;
    for (int i = 0; i < 7; i++) width += FontGlyphs[Font_GlyphIndex(word[i])].advance;
    glPushMatrix();
    glScalef(scale, scale, 1);
    glTranslatef(-0.5f * width, -0.5f, 0);
    Text_Draw(word, 7);
    glPopMatrix();
}

void Morph_BuildSphereList(unsigned int list)
{
    glNewList(list, GL_COMPILE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(0.5f, 0.6f, 0.7f, 0.5f);
    glBegin(GL_TRIANGLES);
    for (const Vector3& v : GeoVertices) glVertex3f(v.x, v.y, v.z);
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(0.6f, 0.7f, 0.8f, 1.0f);
    glBegin(GL_TRIANGLES);
    for (const Vector3& v : GeoVertices) glVertex3f(v.x, v.y, v.z);
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEndList();
}

static float Wave(double (*f)(double), double angle)
{
    return (float)(2 * f(angle));
}

// The angles are formed in double from t and the float constants; only a is
// kept as a float.
void Morph_DrawSpheres(unsigned int list, float scale, float t)
{
    double d = t;
    float a = (float)(d * 0.005f);
    const float at[3][3] = {
        {Wave(std::sin, d * 0.01f), Wave(std::sin, a), Wave(std::cos, d * 0.008333334f)},
        {Wave(std::cos, d * 0.0045454544f), Wave(std::sin, d * 0.006666667f),
         Wave(std::cos, d * 0.0055555557f)},
        {Wave(std::sin, d * 0.006666667f), Wave(std::cos, a), Wave(std::cos, d * 0.008333334f)},
    };
    glPushMatrix();
    glScalef(scale, scale, scale);
    for (const float* p : at) {
        glPushMatrix();
        glTranslatef(p[0], p[1], p[2]);
        glCallList(list);
        glPopMatrix();
    }
    glPopMatrix();
}

namespace {

GLuint SphereList;

int Leave(int result)
{
    return Scene_Leave(result, {SphereList});
}

// One frame; caption and veil belong to the last two phases.
void DrawFrame(int word, bool caption, float sphereScale, bool veil)
{
    Scene_Clear(0.4f, 0.5f, 0.6f, 1.0f, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glTranslatef(0, 0, -20);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);

    Morph_DrawWord(word, Timer_Elapsed(0) * 0.001f);
    if (caption) {
        glPushMatrix();
        glTranslatef(8.0f - Timer_Elapsed(1) * 0.0033333334f, -0.5f, 0);
        Text_Draw(MorphCaption, 256);
        glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
    Morph_DrawSpheres(SphereList, sphereScale, Music_GetTime() * 0.5f);
    if (veil) {
        glColor4f(1, 1, 1, Timer_Elapsed(2) * 0.001f);
        glRectf(-8, -6, 8, 6);
    }
}

}  // namespace

int Scene_WordMorph()
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    Sync_Clear();
    SphereList = glGenLists(1);
    Morph_BuildSphereList(SphereList);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
    Timer_Start(0);
    Timer_Start(3);

    // The word grows and the spheres grow in, without a cap yet.
    do {
        if (!PumpMessages()) return Leave(0);
        DrawFrame(0, false, Timer_Elapsed(3) * 0.001f, false);
        EndFrame();
    } while (Music_GetRow() < 16);

    // One word every 300 ms, held at the last.
    Timer_Start(1);
    do {
        if (!PumpMessages()) return Leave(0);
        float spheres = Timer_Elapsed(3) * 0.001f;
        DrawFrame(Timer_Elapsed(1) / 300, false, spheres < 3.0f ? spheres : 3.0f, false);
        EndFrame();
    } while (Music_GetOrder() < 40);

    // The caption scrolls in from the right edge.
    Timer_Start(1);
    do {
        if (!PumpMessages()) return Leave(0);
        DrawFrame(7, true, 3.0f, false);
        EndFrame();
    } while (Music_GetRow() < 48);

    // And everything fades to white.
    Timer_Start(2);
    do {
        if (!PumpMessages()) return Leave(0);
        DrawFrame(7, true, 3.0f, true);
        EndFrame();
    } while (Music_GetOrder() < 41);
    return Leave(1);
}
