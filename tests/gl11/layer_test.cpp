// Rules of the GL 1.1 layer that the scenes lean on, checked by drawing
// through it on Mesa's OpenGL ES 3 and reading back, or by its own state.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <vector>
#include "gl11/gl11_local.h"
#include "gl32/gl32.h"

namespace {

const int Width = 64, Height = 48;

void NoReshape(int, int) {}

class Layer : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(GL32_Init("layer", Width, Height, 0, NoReshape), 0);
        glViewport(0, 0, Width, Height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override { GL32_Kill(); }

    static unsigned Pixel(int x, int y)   // 0xRRGGBB
    {
        unsigned char p[4];
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return p[0] << 16 | p[1] << 8 | p[2];
    }
    static int LitPixels()
    {
        int lit = 0;
        for (int y = 0; y < Height; y++)
            for (int x = 0; x < Width; x++) lit += Pixel(x, y) != 0;
        return lit;
    }
};

TEST_F(Layer, ListTakesWhatItDoesNotSetFromTheStateItIsCalledIn)
{
    GLuint quad = glGenLists(2), blue = quad + 1;
    glNewList(quad, GL_COMPILE);
    glRectf(-1, -1, 1, 1);
    glEndList();
    glNewList(blue, GL_COMPILE);
    glColor3ub(0, 0, 255);
    glEndList();
    EXPECT_EQ(Pixel(5, 5), 0u) << "compiling draws nothing";

    const struct { unsigned char r, g, b; unsigned want; } Colours[] = {{255, 0, 0, 0xff0000}, {0, 255, 0, 0x00ff00}};
    for (const auto& c : Colours) {
        glColor3ub(c.r, c.g, c.b);
        glCallList(quad);
        EXPECT_EQ(Pixel(5, 5), c.want);
    }
    glCallList(blue);   // what a list sets stays set after it
    glCallList(quad);
    EXPECT_EQ(Pixel(5, 5), 0x0000ffu);
    EXPECT_TRUE(glIsList(quad));
    glDeleteLists(quad, 2);
    EXPECT_FALSE(glIsList(quad));
}

TEST_F(Layer, PopAttribRestoresOnlyTheGroupsItsPushNamed)
{
    const struct Case {
        const char* what;
        unsigned mask;
        std::function<void()> change;
        std::function<bool()> changed;
    } Cases[] = {
        {"blend switch by ENABLE", GL_ENABLE_BIT, [] { glEnable(GL_BLEND); }, [] { return Gl11.blend; }},
        {"blend function not by ENABLE", GL_ENABLE_BIT, [] { glBlendFunc(GL_ONE, GL_ONE); }, [] { return Gl11.blendDst == GL_ONE; }},
        {"blend function by COLOR_BUFFER", GL_COLOR_BUFFER_BIT, [] { glBlendFunc(GL_ONE, GL_ONE); }, [] { return Gl11.blendDst == GL_ONE; }},
        {"colour by CURRENT", GL_CURRENT_BIT, [] { glColor3f(0, 1, 0); }, [] { return Gl11.color[0] == 0; }},
        {"polygon mode not by CURRENT", GL_CURRENT_BIT, [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }, [] { return Gl11.polygonMode == GL_LINE; }},
        {"polygon mode by POLYGON", GL_POLYGON_BIT, [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }, [] { return Gl11.polygonMode == GL_LINE; }},
        {"material by LIGHTING", GL_LIGHTING_BIT, [] { glEnable(GL_COLOR_MATERIAL); glColor3f(0, 0, 1); }, [] { return Gl11.diffuse[2] == 1; }},
        {"depth range by VIEWPORT", GL_VIEWPORT_BIT, [] { glDepthRange(1, 1); }, [] { return Gl11.depthRange[0] == 1; }},
        {"texture environment by TEXTURE", GL_TEXTURE_BIT, [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); }, [] { return Gl11.envMode == GL_REPLACE; }},
        {"matrix mode by TRANSFORM", GL_TRANSFORM_BIT, [] { glMatrixMode(GL_PROJECTION); }, [] { return Gl11.matrixMode == GL_PROJECTION; }},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        Gl11_ResetState();
        const bool restores = std::string(c.what).find(" not by ") == std::string::npos;
        glPushAttrib(c.mask);
        c.change();
        ASSERT_TRUE(c.changed());
        glPopAttrib();
        EXPECT_EQ(c.changed(), !restores);
        GLint depth = -1;
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 0);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    glPopAttrib();
    EXPECT_EQ(glGetError(), (GLenum)GL_STACK_UNDERFLOW);
}

// A full-viewport quad at depth z, facing the viewer unless `clockwise`.
void Quad(float z, bool clockwise = false)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.5f, 0.5f);
    glVertex3f(-1, -1, z);
    glVertex3f(clockwise ? -1.0f : 1.0f, clockwise ? 1.0f : -1.0f, z);
    glVertex3f(1, 1, z);
    glVertex3f(clockwise ? 1.0f : -1.0f, clockwise ? -1.0f : 1.0f, z);
    glEnd();
}

GLuint Texture1x1(unsigned rgb)
{
    const unsigned char pixel[4] = {(unsigned char)(rgb >> 16), (unsigned char)(rgb >> 8), (unsigned char)rgb, 255};
    GLuint name;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return name;
}

// Drawing waits in batches until the pixels are needed; a batch must not
// outlive a change to how it is drawn, nor a change to a texture it uses.
TEST_F(Layer, BatchesEndAtEveryChangeThatAffectsHowTheyDraw)
{
    GLuint red = Texture1x1(0xff0000), green = Texture1x1(0x00ff00);
    const struct Case {
        const char* what;
        std::function<void()> draw;
        unsigned want;
    } Cases[] = {
        {"blending switched on", [] { glColor3ub(255, 0, 0); Quad(0); glEnable(GL_BLEND); glBlendFunc(GL_ONE, GL_ONE);
            glColor3ub(0, 255, 0); Quad(0); }, 0xffff00},
        {"blend function", [] { glEnable(GL_BLEND); glBlendFunc(GL_ONE, GL_ZERO); glColor3ub(255, 0, 0); Quad(0);
            glBlendFunc(GL_ONE, GL_ONE); glColor3ub(0, 255, 0); Quad(0); }, 0xffff00},
        {"depth function", [] { glEnable(GL_DEPTH_TEST); glColor3ub(255, 0, 0); Quad(0); glDepthFunc(GL_ALWAYS);
            glColor3ub(0, 255, 0); Quad(0.5f); }, 0x00ff00},
        {"culling", [] { glColor3ub(255, 0, 0); Quad(0); glEnable(GL_CULL_FACE); glColor3ub(0, 255, 0);
            Quad(0, true); }, 0xff0000},
        {"viewport", [] { glColor3ub(255, 0, 0); Quad(0); glViewport(Width / 2, 0, Width / 2, Height);
            glColor3ub(0, 255, 0); Quad(0); }, 0xff0000},
        {"texture bound", [=] { glEnable(GL_TEXTURE_2D); glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            glBindTexture(GL_TEXTURE_2D, red); Quad(0); glBindTexture(GL_TEXTURE_2D, green); Quad(0); }, 0x00ff00},
        {"texturing switched off", [=] { glEnable(GL_TEXTURE_2D); glBindTexture(GL_TEXTURE_2D, red); Quad(0);
            glDisable(GL_TEXTURE_2D); glColor3ub(0, 0, 255); Quad(0); }, 0x0000ff},
        {"texture environment", [=] { glEnable(GL_TEXTURE_2D); glBindTexture(GL_TEXTURE_2D, red);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); glColor3ub(0, 0, 0); Quad(0);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); Quad(0); }, 0x000000},
        {"attributes popped", [] { glPushAttrib(GL_ENABLE_BIT); glEnable(GL_BLEND); glBlendFunc(GL_ONE, GL_ONE);
            glColor3ub(255, 0, 0); Quad(0); glPopAttrib(); glColor3ub(0, 255, 0); Quad(0); }, 0x00ff00},
        {"texture image replaced after drawing", [=] { glEnable(GL_TEXTURE_2D); glBindTexture(GL_TEXTURE_2D, red);
            Quad(0); const unsigned char blue[4] = {0, 0, 255, 255};
            glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue); }, 0xff0000},
    };
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        c.draw();
        glPopAttrib();
        EXPECT_EQ(Pixel(4, 4), c.want);
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// What changes only the layer's own vertex work (lighting, matrices,
// polygon mode) leaves the batch whole: one draw call.
TEST_F(Layer, ChangesThatDoNotAffectTheRasterKeepOneBatch)
{
    Gl11_TakeCounts();
    glColor3ub(255, 0, 0);
    Quad(0);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glPushMatrix();
    glScalef(0.5f, 0.5f, 1);
    Quad(0);
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);   // no texture bound: nothing to sample
    glPopAttrib();
    Quad(0);
    glFinish();
    Gl11Counts sent = Gl11_TakeCounts();
    EXPECT_EQ(sent.draws, 1);
    EXPECT_EQ(sent.vertices, 12);   // four a quad, drawn by index
    EXPECT_EQ(sent.uploads, 2);     // vertices and indices
}

// In line mode with culling, a triangle reaching behind the eye faces the way
// its part in front of the near plane does: projected whole, its vertex
// behind the eye flips it over.
TEST_F(Layer, OutlineCullingJudgesThePartInFrontOfTheNearPlane)
{
    glMatrixMode(GL_PROJECTION);
    glFrustum(-0.4f, 0.4f, -0.3f, 0.3f, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const float A[3] = {-1, -0.5f, -2}, B[3] = {1, -0.5f, -2}, C[3] = {0, 0.5f, 1};
    const struct { const char* what; const float *p, *q, *r; bool drawn; } Cases[] = {
        {"facing the viewer", A, B, C, true},
        {"facing away", A, C, B, false},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        glVertex3fv(c.p);
        glVertex3fv(c.q);
        glVertex3fv(c.r);
        glEnd();
        EXPECT_EQ(LitPixels() > 0, c.drawn);
    }
}

// A context taken away and given back empty, as a browser does with WebGL:
// the layer is told it is lost, the old context goes, a fresh one is made
// current, and the layer makes again what it had. What was set up before the
// loss, and what was set up while it lasted, must draw as it would have.
class Restore : public Layer {
protected:
    static std::vector<unsigned> Picture()
    {
        std::vector<unsigned> p;
        for (int y = 0; y < Height; y += 4)
            for (int x = 0; x < Width; x += 4) p.push_back(Pixel(x, y));
        return p;
    }
    static void Lose()
    {
        Gl11_ContextLost();
        SDL_Window* window = (SDL_Window*)GL32.hWnd;
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext((SDL_GLContext)GL32.hRC);
        GL32.hRC = nullptr;
    }
    static void Regain()
    {
        SDL_Window* window = (SDL_Window*)GL32.hWnd;
        GL32.hRC = SDL_GL_CreateContext(window);   // the attributes GL32_Init set still hold
        ASSERT_TRUE(GL32.hRC) << SDL_GetError();
        ASSERT_EQ(SDL_GL_MakeCurrent(window, (SDL_GLContext)GL32.hRC), 0);
        ASSERT_EQ(Gl11_ContextRestored(), 1);
    }
};

// A 2x2 texture with four colours, from rows padded to 8 bytes: what the
// layer keeps must be the pixels, not the padding.
GLuint Checker()
{
    const unsigned char rows[2][8] = {{255, 0, 0, 0, 255, 0, 7, 7}, {0, 0, 255, 255, 255, 0, 7, 7}};
    GLuint name;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, rows);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return name;
}

// The scene: a display list holding a textured quad under a transform, and
// blending, depth test and the clear colour set outside it.
GLuint BuildScene()
{
    GLuint texture = Checker();
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPushMatrix();
    glScalef(0.75f, 0.75f, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex3f(-1, -1, 0);
    glTexCoord2f(1, 0); glVertex3f(1, -1, 0);
    glTexCoord2f(1, 1); glVertex3f(1, 1, 0);
    glTexCoord2f(0, 1); glVertex3f(-1, 1, 0);
    glEnd();
    glPopMatrix();
    glEndList();
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    return list;
}

void DrawScene(GLuint list)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(0.5f, 0.5f, 0.5f);
    glCallList(list);
    glColor3f(1, 1, 1);
    glRectf(-1, -1, 1, 1);   // fails the depth test where the list drew
    glFinish();
}

TEST_F(Restore, AFreshContextDrawsWhatTheLostOneDid)
{
    const struct Case {
        const char* what;
        bool builtWhileLost;
    } Cases[] = {
        {"scene built before the loss", false},
        {"scene built while the context was away", true},
    };
    GLuint list = BuildScene();
    DrawScene(list);
    const std::vector<unsigned> want = Picture();
    ASSERT_NE(want[0], want[want.size() / 2 + Width / 8]) << "the picture has the clear colour and the quad";
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        Gl11_TakeCounts();
        Lose();
        if (c.builtWhileLost) {
            glDeleteLists(list, 1);
            list = BuildScene();
        }
        DrawScene(list);   // drawing while lost is dropped, not sent
        unsigned char untouched[4] = {1, 2, 3, 4};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, untouched);
        EXPECT_EQ(untouched[0], 1) << "a read while lost leaves the buffer";
        const Gl11Counts sent = Gl11_TakeCounts();
        EXPECT_EQ(sent.draws + sent.uploads + sent.states, 0);
        Regain();
        DrawScene(list);
        EXPECT_EQ(Picture(), want);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

// A texture comes back with the pixels it was last given, also where they
// were given while the context was away.
TEST_F(Restore, TexturesComeBackAsTheyWereLastGiven)
{
    GLuint replaced = Texture1x1(0xff0000), kept = Texture1x1(0x00ff00), deleted = Texture1x1(0xffffff);
    Lose();
    glBindTexture(GL_TEXTURE_2D, replaced);
    const unsigned char blue[4] = {0, 0, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue);
    glDeleteTextures(1, &deleted);
    Regain();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const struct { const char* what; GLuint texture; unsigned want; } Cases[] = {
        {"replaced while away", replaced, 0x0000ff},
        {"untouched while away", kept, 0x00ff00},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3ub(255, 255, 0);
        glBindTexture(GL_TEXTURE_2D, c.texture);
        Quad(0);
        EXPECT_EQ(Pixel(4, 4), c.want);
    }
}

}  // namespace
