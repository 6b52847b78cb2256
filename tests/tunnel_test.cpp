// The tunnel flight on a clock the test drives: the camera keys and their
// wrap, the tube walls' radius and facing, the tetrahedra's draws, the end
// at order 22 and the display lists on both ways out.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <cmath>
#include "music/music.h"
#include "scenes/scenes.h"
#include "scenes/tunnel.h"
#include "tests/support/feedback.h"
#include "tests/support/frame_checks.h"
#include "tests/support/reference_random.h"
#include "tests/support/scene_harness.h"
#include "toolkit/random.h"

namespace {

using Tunnel = HarnessTest;

const int SceneStart = 116364;   // order 20

}  // namespace

// The camera as the scene leaves it at the end of a frame, against
// gluLookAt of the expected blend (one key a second, wrapping at 16).
TEST_F(Tunnel, CameraFollowsTheKeysOneASecond)
{
    const struct { int ms; double eye[3], centre[3], up[3]; } rows[] = {
        {0, {5, 0, 10}, {5, 0, -1000}, {0, 1, 0}},
        {1500, {-2.5, 2.5, -40}, {250, 2.5, -1000}, {-1, 0.5, 0}},
        {11250, {5, 5, -370}, {-375, 0, -250}, {-1, -1, 0}},
        {15500, {2.5, 0, 5}, {2.5, 0, -500}, {0, 0.5, 0}},       // key 15 (zeros) to key 0
        {17500, {-2.5, 2.5, -40}, {250, 2.5, -1000}, {-1, 0.5, 0}},
    };
    const int rowCount = sizeof rows / sizeof rows[0];
    float got[rowCount][16];
    Harness_SetClock(SceneStart, 20);
    int result = Harness_Run(Scene_Tunnel, [&](int frame) {
        glGetFloatv(GL_MODELVIEW_MATRIX, got[frame]);
        if (frame + 1 == rowCount) GL32_PostQuit();
        else Harness_SetClock(SceneStart + rows[frame + 1].ms, 20);
    });
    EXPECT_EQ(result, 0);
    for (int i = 0; i < rowCount; i++) {
        const auto& r = rows[i];
        float want[16];
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(r.eye[0], r.eye[1], r.eye[2], r.centre[0], r.centre[1], r.centre[2], r.up[0], r.up[1], r.up[2]);
        glGetFloatv(GL_MODELVIEW_MATRIX, want);
        for (int k = 0; k < 16; k++)
            EXPECT_NEAR(got[i][k], want[k], 2e-4 * std::max(1.0f, std::fabs(want[k])))
                << r.ms << " ms, element " << k;
    }
}

// Seen from +x with back faces culled, only the wall's far half is left
// (its faces look inward) and only the core's near half (they look out).
TEST_F(Tunnel, TubesFaceTheirWayAtTheirRadius)
{
    const struct { const char* name; void (*build)(unsigned int); float radius; bool farHalf; } cases[] = {
        {"wall", Tunnel_BuildWall, 10, true},
        {"core", Tunnel_BuildCore, 2.5f, false},
    };
    for (const auto& c : cases) {
        GLuint list = glGenLists(1);
        c.build(list);
        Feedback_ObjectView(512);
        glRotatef(90, 0, 1, 0);   // object x becomes -z: the far side is x > 0
        glEnable(GL_CULL_FACE);
        auto prims = Feedback_Capture([&] { glCallList(list); });
        glDisable(GL_CULL_FACE);
        Feedback_WindowView();
        glDeleteLists(list, 1);

        // 49 rings of 16 quads; half of them face the viewer, two triangles each.
        EXPECT_EQ(prims.size(), 49u * 8 * 2) << c.name;
        float zMin = 1e9f, zMax = -1e9f;
        for (const auto& p : prims) {
            float side = 0;
            for (const auto& v : p.v) {
                EXPECT_NEAR(std::hypot(v.z, v.y), c.radius, 1e-3) << c.name;
                side += -v.z;
                zMin = std::min(zMin, v.x);
                zMax = std::max(zMax, v.x);
            }
            EXPECT_EQ(side > 0, c.farHalf) << c.name;
        }
        EXPECT_NEAR(zMin, -384, 1e-3) << c.name;
        EXPECT_NEAR(zMax, 8, 1e-3) << c.name;
    }
}

TEST_F(Tunnel, EndsAtOrderTwentyTwoOrOnQuitWithItsListsDeleted)
{
    const struct { const char* way; int endOrder; int result; } cases[] = {
        {"order 22", 22, 1}, {"order 23", 23, 1}, {"quit", 0, 0},
    };
    for (const auto& c : cases) {
        const uint32_t before = RandState;
        std::vector<unsigned int> during;
        int frames = 0;
        Harness_SetClock(SceneStart, 20);
        int result = Harness_Run(Scene_Tunnel, [&](int frame) {
            frames = frame + 1;
            if (frame == 0) during = LiveLists();
            if (frame < 2) Harness_SetClock(SceneStart + 3000 * (frame + 1), 21);
            else if (c.endOrder) Harness_SetClock(SceneStart + 11636, c.endOrder);
            else GL32_PostQuit();
        });
        EXPECT_EQ(result, c.result) << c.way;
        EXPECT_EQ(frames, 3) << c.way;
        EXPECT_EQ(during.size(), 3u) << c.way << ": wall, core and tetrahedron lists";
        for (unsigned int name : during) EXPECT_FALSE(glIsList(name)) << c.way << " list " << name;
        EXPECT_EQ(Harness_AttribDepth(), 0) << c.way;
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << c.way;
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << c.way;

        // Five draws for each of the 33 tetrahedra, from wherever the
        // generator stood.
        EXPECT_EQ(RandState, LcgAfter(before, 33 * 5)) << c.way;
    }
}

namespace {

// v turned about x by a, then y by b, then z by c as glRotatef does
// (Rx Ry Rz v, angles in degrees).
void Turn(double v[3], double a, double b, double c)
{
    const double k = M_PI / 180;
    double x = v[0], y = v[1], z = v[2], s, co;
    s = std::sin(c * k), co = std::cos(c * k);
    double x1 = co * x - s * y, y1 = s * x + co * y, z1 = z;
    s = std::sin(b * k), co = std::cos(b * k);
    double x2 = co * x1 + s * z1, y2 = y1, z2 = -s * x1 + co * z1;
    s = std::sin(a * k), co = std::cos(a * k);
    v[0] = x2, v[1] = co * y2 - s * z2, v[2] = s * y2 + co * z2;
}

}  // namespace

// Under an orthographic view at scene time 0 (camera on key 0, a shift by
// (-5, 0, -10)) each tetrahedron's outline shows where it is: its centre at
// distance T / speed + start wrapped at 384, that sum formed in double, so a
// distance past 32768 keeps its fraction; its corners turned x, y, z in turn.
TEST_F(Tunnel, TetrahedraDriftFromTheirDrawsAtTheirSpeed)
{
    const int now = SceneStart + 5003;
    const float T = (float)now, spin = T * 0.1f;
    struct { float rotX, rotY, rotZ, start, speed; } tetras[33];
    RandState = 12345;
    ReferenceLcg lcg{RandState};
    auto next = [&] { return lcg.Next(); };
    int coarse = 0;   // tetrahedra that a float sum would misplace
    for (auto& t : tetras) {
        t.rotX = (float)(next() % 360);
        t.rotY = (float)(next() % 360);
        t.rotZ = (float)(next() % 360);
        t.start = (float)next();
        t.speed = (float)(next() % 180 + 20);
        coarse += std::fabs((double)(T / t.speed + t.start) - ((double)T / t.speed + t.start)) > 1.5e-3;
    }
    ASSERT_GT(coarse, 0) << "the fixture must tell the two sums apart";

    Feedback_ObjectView(512);
    std::vector<float> fb;
    Harness_SetClock(now, 20);
    int result = Harness_Run(Scene_Tunnel, [&](int frame) {
        if (frame == 0) Harness_BeginFeedback();
        else {
            fb = Harness_EndFeedback();
            GL32_PostQuit();
        }
    });
    EXPECT_EQ(result, 0);

    // The outlines are the only lines in (128, 160, 192): 12 edges each.
    std::vector<FeedbackVertex> ends;
    for (const auto& p : Frame_Only(Frame_Primitives(fb), GL_LINE_TOKEN))
        if (std::lround(p.v[0].color[0] * 255) == 128 && std::lround(p.v[0].color[2] * 255) == 192)
            for (auto v : p.v) {
                v.z = 512 * (1 - 2 * v.z);
                ends.push_back(v);
            }
    ASSERT_EQ(ends.size(), 33u * 12 * 2);
    const double corners[4][3] = {{1, 1, 1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, 1}};
    for (int i = 0; i < 33; i++) {
        const auto& t = tetras[i];
        double centre[3] = {-5, 0, -10 - std::fmod((double)T / t.speed + t.start, 384.0)};
        double sum[3] = {};
        for (int e = 0; e < 24; e++) {
            const auto& v = ends[i * 24 + e];
            sum[0] += v.x, sum[1] += v.y, sum[2] += v.z;
        }
        for (int k = 0; k < 3; k++) EXPECT_NEAR(sum[k] / 24, centre[k], 3e-4) << "tetrahedron " << i << " axis " << k;
        for (const auto& c : corners) {
            double w[3] = {c[0], c[1], c[2]};
            Turn(w, (float)(spin + t.rotX), (float)(spin + t.rotY), (float)(spin + t.rotZ));
            bool seen = false;
            for (int e = 0; e < 24 && !seen; e++) {
                const auto& v = ends[i * 24 + e];
                seen = std::fabs(v.x - centre[0] - w[0]) < 2e-3 && std::fabs(v.y - centre[1] - w[1]) < 2e-3 &&
                       std::fabs(v.z - centre[2] - w[2]) < 2e-3;
            }
            EXPECT_TRUE(seen) << "tetrahedron " << i << " corner (" << c[0] << ", " << c[1] << ", " << c[2] << ")";
        }
    }
}
