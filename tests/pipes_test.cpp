// The pipe sculpture scene on a clock the test drives: the camera's key
// blend, the cube path's wrap, the grid list, the caption texts and their
// pacing, the title veil and open sky, the end at order 20, the cube
// records' draws and the display lists on both ways out.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <set>
#include "music/music.h"
#include "scenes/pipes.h"
#include "scenes/scenes.h"
#include "tests/support/feedback.h"
#include "tests/support/frame_checks.h"
#include "tests/support/reference_random.h"
#include "tests/support/scene_harness.h"
#include "toolkit/font.h"
#include "toolkit/random.h"

namespace {

using Pipes = HarnessTest;

void ModelView(float m[16])
{
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
}

void LookAtMatrix(const float eye[3], const float centre[3], const float up[3], float m[16])
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], up[0], up[1], up[2]);
    ModelView(m);
}

const int SceneStart = 69818;   // order 12

}  // namespace

TEST_F(Pipes, CameraBlendsKeysAndComesHomeAfterTheLast)
{
    const struct { float s; float eye[3], centre[3]; } cases[] = {
        {0.0f, {80, 80, 120}, {0, 0, 0}},
        {0.5f, {0, 45, 100}, {0, 5, 0}},
        {12.25f, {0, 5, 0}, {-11.25f, 32, 15}},
        {24.5f, {120, 120, 180}, {0, 90, 0}},     // the last interval heads back to key 0
        {25.0f, {80, 80, 120}, {0, 0, 0}},
        {31.7f, {80, 80, 120}, {0, 0, 0}},
    };
    const float up[3] = {0, 1, 0};
    for (const auto& c : cases) {
        float want[16], got[16];
        LookAtMatrix(c.eye, c.centre, up, want);
        glLoadIdentity();
        Pipes_SetCamera(c.s);
        ModelView(got);
        for (int i = 0; i < 16; i++) EXPECT_NEAR(got[i], want[i], 1e-4) << "s " << c.s << " element " << i;
    }
}

TEST_F(Pipes, PathRunsFromPointToPointAndWraps)
{
    const struct { float u; Vector3 p; } cases[] = {
        {0.0f, {-15, 2, 15}},
        {1.5f, {-15, 24.5f, 15}},
        {17.25f, {-3.75f, 17, 0}},
        {25.5f, {-15, 2, 7.5f}},      // from point 25 back to point 0
        {26.25f, {-15, 5.75f, 15}},
        {52.0f, {-15, 2, 15}},
    };
    for (const auto& c : cases) {
        Vector3 p;
        Pipes_PathPoint(c.u, &p);
        EXPECT_NEAR(p.x, c.p.x, 1e-5) << "u " << c.u;
        EXPECT_NEAR(p.y, c.p.y, 1e-5) << "u " << c.u;
        EXPECT_NEAR(p.z, c.p.z, 1e-5) << "u " << c.u;
    }
}

// The grid's step is summed in float: 41 lines each way, the last a hair
// beyond 0.5.
TEST_F(Pipes, GridHas82LinesFiveUnitsApartAtFloorScale)
{
    GLuint list = glGenLists(1);
    Pipes_BuildGridList(list);
    Feedback_ObjectView(1);
    glRotatef(90, 1, 0, 0);   // look down onto the floor
    auto lines = Frame_Only(Feedback_Capture([&] { glCallList(list); }), GL_LINE_TOKEN);
    Feedback_WindowView();
    glDeleteLists(list, 1);

    ASSERT_EQ(lines.size(), 82u);
    std::set<float> across, along;
    for (size_t i = 0; i < lines.size(); i++) {
        const auto& a = lines[i].v[0];
        const auto& b = lines[i].v[1];
        if (i % 2 == 0) {
            EXPECT_FLOAT_EQ(a.x, -0.5f);
            EXPECT_FLOAT_EQ(b.x, 0.5f);
            EXPECT_EQ(a.y, b.y);
            across.insert(a.y);
        } else {
            EXPECT_EQ(a.x, b.x);
            along.insert(a.x);
        }
    }
    EXPECT_EQ(across.size(), 41u);
    EXPECT_EQ(along.size(), 41u);
    EXPECT_NEAR(*along.begin(), -0.5, 1e-6);
    EXPECT_NEAR(*along.rbegin(), 0.5, 1e-5);
}

// Lyrics sit in six slots; the empty ones are pauses. The font has no
// digits, capitals, hyphens or apostrophes, and a line drawn at 0.4 from
// x = -6.55 must end inside the box's right edge at -0.75.
TEST_F(Pipes, CaptionLinesAreDrawableLyricsInTheirSlots)
{
    const std::set<int> lyrics = {3, 4, 6, 7, 9, 11};
    for (int slot = 0; slot < CaptionSlots; slot++) {
        const char* line = CaptionLines[slot];
        size_t n = strnlen(line, 32);
        ASSERT_LT(n, 32u) << "slot " << slot << " is terminated";
        if (!lyrics.count(slot)) {
            EXPECT_EQ(n, 0u) << "slot " << slot;
            continue;
        }
        EXPECT_GT(n, 0u) << "slot " << slot;
        double width = 0;
        for (size_t i = 0; i < n; i++) {
            EXPECT_TRUE((line[i] >= 'a' && line[i] <= 'z') || strchr(" ,.:!()@", line[i]))
                << "slot " << slot << " character '" << line[i] << "'";
            width += line[i] == ' ' ? 0.4 : FontGlyphs[Font_GlyphIndex(line[i])].advance;
        }
        EXPECT_LT(-6.55 + 0.4 * width, -0.75) << "slot " << slot << " runs out of the box";
    }
}

namespace {

int Glyphs(const char* text, int count)
{
    int n = 0;
    for (int i = 0; i < count && text[i]; i++) n += text[i] != ' ';
    return n;
}

// Triangles of the caption: in the plane z = -20 (window depth 0.950951)
// and inside its box at (-6.75, -4.5) to (-0.75, -2.5).
int CaptionTriangles(const std::vector<float>& raw)
{
    int n = 0;
    for (const auto& p : Frame_Only(Frame_Primitives(raw), GL_POLYGON_TOKEN)) {
        bool inside = true;
        for (const auto& v : p.v) {
            float x = (v.x / 64 * 2 - 1) * 8, y = (v.y / 48 * 2 - 1) * 6;
            inside = inside && std::fabs(v.z - 0.950951f) < 1e-5f && x > -6.76f && x < -0.74f &&
                     y > -4.51f && y < -2.49f;
        }
        n += inside;
    }
    return n;
}

}  // namespace

// Every 3.2 s the lines move up a slot, the bottom one typed at 100 ms a
// character, until slots 10 to 12 stay.
TEST_F(Pipes, CaptionScrollsEveryThreeSecondsAndStopsAtSlotTen)
{
    const struct { int ms, index, typed; } rows[] = {
        {3100, 0, 31}, {3200, 1, 0}, {3700, 1, 5}, {6400, 2, 0}, {9600, 3, 0},
        {12800, 4, 0}, {16000, 5, 0}, {19250, 6, 0}, {22450, 7, 0}, {25650, 8, 0},
        {28850, 9, 0}, {32050, 10, 0}, {35250, 10, 0}, {36250, 10, 10},
    };
    const int rowCount = sizeof rows / sizeof rows[0];
    std::vector<std::vector<float>> fbs;
    Harness_SetClock(SceneStart, 13);
    int result = Harness_Run(Scene_Pipes, [&](int frame) {
        if (frame > 0) fbs.push_back(Harness_EndFeedback());
        if (frame == rowCount) {
            GL32_PostQuit();
            return;
        }
        Harness_SetClock(SceneStart + rows[frame].ms, 13);
        Harness_BeginFeedback();
    });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(fbs.size(), (size_t)rowCount);
    for (int i = 0; i < rowCount; i++) {
        const auto& r = rows[i];
        int glyphs = Glyphs(CaptionLines[r.index], 256) + Glyphs(CaptionLines[r.index + 1], 256) +
                     Glyphs(CaptionLines[r.index + 2], r.typed);
        EXPECT_EQ(CaptionTriangles(fbs[i]), 2 + 2 * glyphs) << "at " << r.ms << " ms";
    }
}

// Phase 1 shows the title under the sky veil; from order 13 the sky is the
// clear colour whatever the veil reached. The corner lies off the world.
TEST_F(Pipes, VeilThenOpenSkyThenEndAtOrderTwenty)
{
    const struct { int ms, order; int rgb[3]; } rows[] = {
        {0, 12, {255, 255, 255}},
        {1000, 12, {178, 191, 204}},   // half veiled
        {1000, 13, {102, 128, 153}},   // phase 2 starts after this frame
        {1500, 19, {102, 128, 153}},
        {1600, 20, {102, 128, 153}},   // the last frame
    };
    const int rowCount = sizeof rows / sizeof rows[0];
    const uint32_t before = LcgAfter(5249, 400);
    RandState = before;
    std::vector<unsigned int> during;
    int corner[rowCount][3] = {};
    int frames = 0;
    Harness_SetClock(SceneStart, 12);
    int result = Harness_Run(Scene_Pipes, [&](int frame) {
        frames = frame + 1;
        if (frame > 0 && frame <= rowCount) {
            GLubyte px[4];
            glReadPixels(0, 47, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
            for (int k = 0; k < 3; k++) corner[frame - 1][k] = px[k];
        }
        if (frame == 0) during = LiveLists();
        if (frame < rowCount) Harness_SetClock(SceneStart + rows[frame].ms, rows[frame].order);
    }, 20);

    EXPECT_EQ(result, 1);
    EXPECT_EQ(frames, rowCount);
    for (int i = 0; i < rowCount - 1; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(corner[i][k], rows[i].rgb[k], 1) << "row " << i << " channel " << k;
    EXPECT_EQ(during.size(), 4u) << "plane, grid, pipe and cube lists";
    for (unsigned int name : during) EXPECT_FALSE(glIsList(name)) << "list " << name;
    EXPECT_EQ(RandState, LcgAfter(before, 66 * 5)) << "five draws for each of the 66 cubes";
    EXPECT_EQ(Harness_AttribDepth(), 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

namespace {

// The point at u along the closed path, in double.
void PathAt(float u, double p[3])
{
    int n = (int)std::floor(u);
    double f = u - n;
    const Vector3& a = PipePath[n % 26];
    const Vector3& b = PipePath[(n + 1) % 26];
    p[0] = a.x + f * (b.x - a.x), p[1] = a.y + f * (b.y - a.y), p[2] = a.z + f * (b.z - a.z);
}

}  // namespace

// The world drawn during the scene under an orthographic identity view: each
// flying cube's outline is centred on its path point, whose parameter
// tf / period + start is rounded to a float once, not after the division too.
TEST_F(Pipes, CubesFlyAlongThePathFromTheirDraws)
{
    const int now = SceneStart + 777;
    const float tf = (float)now;
    float u[66];
    const uint32_t before = LcgAfter(5249, 400);
    RandState = before;
    ReferenceLcg lcg{before};
    auto next = [&] { return lcg.Next(); };
    int moved = 0;   // cubes that a float division would move visibly
    for (float& ui : u) {
        float start = (float)(next() * (double)0.001f);
        float period = (float)(next() % 3000 + 1000);
        next(), next(), next();
        ui = (float)((double)tf / period + start);
        double p[3], q[3];
        PathAt(ui, p);
        PathAt(tf / period + start, q);
        moved += std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]) > 1e-4;
    }
    ASSERT_GT(moved, 0) << "the fixture must tell the two roundings apart";

    std::vector<FeedbackPrimitive> prims;
    Harness_SetClock(SceneStart, 12);
    int result = Harness_Run(Scene_Pipes, [&](int) {
        Harness_SetClock(now, 12);
        Feedback_ObjectView(64);
        prims = Feedback_Capture([] { Pipes_DrawWorld(); });
        Feedback_WindowView();
        GL32_PostQuit();
    });
    EXPECT_EQ(result, 0);

    // The cubes are the only lines in (230, 240, 255): six faces of four edges.
    std::vector<FeedbackVertex> ends;
    for (const auto& p : Frame_Only(prims, GL_LINE_TOKEN))
        if (std::lround(p.v[0].color[0] * 255) == 230) ends.insert(ends.end(), p.v.begin(), p.v.end());
    ASSERT_EQ(ends.size(), 66u * 24 * 2);
    for (int i = 0; i < 66; i++) {
        double want[3], sum[3] = {};
        PathAt(u[i], want);
        for (int e = 0; e < 48; e++) {
            const auto& v = ends[i * 48 + e];
            sum[0] += v.x, sum[1] += v.y, sum[2] += v.z;
        }
        for (int k = 0; k < 3; k++) EXPECT_NEAR(sum[k] / 48, want[k], 3e-5) << "cube " << i << " axis " << k;
    }
}
