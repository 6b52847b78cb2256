// Scene 6: the metaballs' paths, the spiked cube's faces, and the scene's
// phases, plateau heights, sync flag 1 and closing veil on a clock the test
// drives.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include "music/music.h"
#include "scenes/metaballs.h"
#include "scenes/scenes.h"
#include "tests/support/feedback.h"
#include "tests/support/frame_checks.h"
#include "tests/support/scene_harness.h"

namespace {

class MetaballsDrawing : public FeedbackTest {};

using Metaballs = HarnessTest;

struct Vec { double x, y, z; };

Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Minus(const FeedbackVertex& a, const FeedbackVertex& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The turn of cube face f (0 unturned, then 90, 180, 270 about y, 90 and
// 270 about x) applied to a direction.
Vec Turn(int f, Vec v)
{
    const double deg[6] = {0, 90, 180, 270, 90, 270};
    double c = std::cos(deg[f] * M_PI / 180), s = std::sin(deg[f] * M_PI / 180);
    if (f < 4) return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

// The plateau ring and centre column heights of the last cube drawn.
float Ring() { return SpikedCubeFace[2 * 5 + 3][0].z; }      // cell (0, 1)
float Column() { return SpikedCubeFace[2 * 5 + 2][0].z; }    // cell (0, 0)
float Outer() { return SpikedCubeFace[0][0].z; }             // cell (-2, -2)

}  // namespace

TEST(MetaballsMove, PathsStartAtTheirPhaseZeroPlaces)
{
    Metaballs_Move(0);
    const float want[5][3] = {{12, 16.5f, 12}, {12, 18.5f, 18.5f}, {14, 14, 12}, {17.5f, 12, 17.5f}, {12, 18, 12}};
    for (int b = 0; b < 5; b++) {
        EXPECT_FLOAT_EQ(MetaballSet[b].x, want[b][0]) << "ball " << b;
        EXPECT_FLOAT_EQ(MetaballSet[b].y, want[b][1]) << "ball " << b;
        EXPECT_FLOAT_EQ(MetaballSet[b].z, want[b][2]) << "ball " << b;
    }
    // A quarter period of ball 0 (t = 157.08): sin is 1, cos 0; its z never moves.
    Metaballs_Move(157.07963f);
    EXPECT_NEAR(MetaballSet[0].x, 16.5, 1e-4);
    EXPECT_NEAR(MetaballSet[0].y, 12, 1e-4);
    EXPECT_NEAR(MetaballSet[3].y, 17, 1e-4);
    for (float t : {0.0f, 1234.5f, 98765.0f}) {
        Metaballs_Move(t);
        EXPECT_EQ(MetaballSet[0].z, 12);
        for (const Metaball& b : MetaballSet) {
            EXPECT_EQ(b.strength, 8);
            // Far enough from the far faces (23) and the near ones (0).
            for (float c : {b.x, b.y, b.z}) EXPECT_TRUE(c >= 5.5f && c <= 18.5f) << c;
        }
    }
}

TEST_F(MetaballsDrawing, SpikedCubeFacesHave41QuadsWoundOutward)
{
    Feedback_ObjectView(32);
    auto prims = Feedback_Capture([] { SpikedCube_Draw(3.5f, 20.5f); });
    auto quads = Feedback_Quads(prims);
    ASSERT_EQ(quads.size(), 6u * SpikedCubeQuadsPerFace);

    // Per face: 25 tops (+z), then four walls each facing -x, +x, +y, -y.
    const struct { int first, count; Vec normal; } groups[] = {
        {0, 25, {0, 0, 1}}, {25, 4, {-1, 0, 0}}, {29, 4, {1, 0, 0}}, {33, 4, {0, 1, 0}}, {37, 4, {0, -1, 0}},
    };
    for (int f = 0; f < 6; f++)
        for (const auto& g : groups)
            for (int q = g.first; q < g.first + g.count; q++) {
                const auto& v = quads[f * SpikedCubeQuadsPerFace + q];
                Vec n = Cross(Minus(v[1], v[0]), Minus(v[2], v[0]));
                double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                Vec want = Turn(f, g.normal);
                ASSERT_GT(len, 0) << "face " << f << " quad " << q;
                EXPECT_NEAR(n.x / len, want.x, 1e-4) << "face " << f << " quad " << q;
                EXPECT_NEAR(n.y / len, want.y, 1e-4) << "face " << f << " quad " << q;
                EXPECT_NEAR(n.z / len, want.z, 1e-4) << "face " << f << " quad " << q;
            }

    // The unturned face's tops: the outer ring at 2.5, the plateau, the column.
    const struct { int cell; float z; } tops[] = {{0, 2.5f}, {4, 2.5f}, {6, 3.5f}, {11, 3.5f}, {12, 20.5f}, {18, 3.5f}, {24, 2.5f}};
    for (const auto& t : tops)
        for (const auto& v : quads[t.cell]) EXPECT_NEAR(v.z, t.z, 1e-4) << "cell " << t.cell;
}

// Phase 1 runs on the row, phase 2 and 3 on the order; the cube's heights
// and the blobs' field follow timers 0, 1 and 2.
TEST_F(Metaballs, PhasesAndPlateausFollowTheirTimers)
{
    const int T = 180000;
    const struct { int time, order, row; float ring, column; bool field; } frames[] = {
        {T, 30, 0, 2.5f, 2.5f, false},           // flat cube of half-size 2.5
        {T + 250, 30, 10, 3.0f, 3.5f, false},
        {T + 500, 30, 20, 3.5f, 4.5f, false},
        {T + 4500, 30, 50, 3.5f, 20.5f, false},   // row 50 ends phase 1
        {T + 5000, 30, 60, 3.5f, 20.5f, true},
        {T + 6000, 31, 0, 3.5f, 20.5f, true},     // order 31 ends phase 2
        {T + 6000, 31, 1, 5.5f, 20.5f, true},     // phase 3 throws the plateaus up
        {T + 6500, 32, 0, 4.5f, 20.5f, true},
        {T + 7000, 32, 5, 3.5f, 20.5f, true},
        {T + 9000, 35, 0, 3.5f, 20.5f, true},
    };
    const int count = sizeof frames / sizeof frames[0];
    Mc_ClearField(MetaballsField);
    Harness_SetClock(T, 30, 0);
    int seen = 0;
    int result = Harness_Run(Scene_Metaballs, [&](int frame) {
        seen = frame + 1;
        if (frame >= count) return;
        EXPECT_FLOAT_EQ(Ring(), frames[frame].ring) << "frame " << frame;
        EXPECT_FLOAT_EQ(Column(), frames[frame].column) << "frame " << frame;
        EXPECT_FLOAT_EQ(Outer(), 2.5f);
        EXPECT_EQ(MetaballsField[12 * 576 + 12 * 24 + 12] > 0, frames[frame].field) << "frame " << frame;
        int next = frame + 1 < count ? frame + 1 : frame;
        Harness_SetClock(frames[next].time, frames[frame].order, frames[frame].row);
    }, 30);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen, count);
}

TEST_F(Metaballs, SyncFlagOneThrowsThePlateausUpOnTheNextFrame)
{
    const int T = 190000;
    const struct { int time; bool flag; float ring; } frames[] = {
        {T, false, 5.5f},         // first frame of phase 3
        {T + 2000, true, 3.5f},   // flag raised while this frame is drawn
        {T + 2000, false, 5.5f},  // timer 1 restarted
        {T + 2500, false, 4.5f},
        {T + 2600, true, 4.3f},
        {T + 2700, false, 5.3f},
    };
    const int count = sizeof frames / sizeof frames[0];
    Harness_SetClock(T, 31, 50);   // phases 1 and 2 take one frame each
    int checked = 0;
    int result = Harness_Run(Scene_Metaballs, [&](int frame) {
        int s = frame - 2;
        if (s >= count) { Harness_SetClock(T + 9000, 35); return; }
        if (s >= 0) {
            EXPECT_NEAR(Ring(), frames[s].ring, 1e-5) << "step " << s;
            EXPECT_EQ(SyncFlags[1], 0) << "the scene clears the flag it used";
            checked++;
        }
        if (s + 1 >= 0 && s + 1 < count) {
            Harness_SetClock(frames[s + 1].time, 31, 50);
            if (frames[s + 1].flag) SyncFlags[1] = 1;
        }
    }, 30);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(checked, count);
}

// The veil over the whole view comes only from order 34 row 49 on and its
// timer starts once.
TEST_F(Metaballs, VeilFadesToTheBackgroundAtTheEnd)
{
    const int T = 200000;
    const struct { int time, order, row; bool veil; float alpha; } frames[] = {
        {T, 34, 48, false, 0}, {T + 100, 34, 49, true, 0}, {T + 400, 34, 63, true, 0.3f},
        {T + 900, 34, 50, true, 0.8f}, {T + 1500, 34, 60, true, 1.0f},
    };
    const int count = sizeof frames / sizeof frames[0];
    Harness_SetClock(T, 33, 50);   // phases 1 and 2 take one frame each
    int checked = 0;
    int result = Harness_Run(Scene_Metaballs, [&](int frame) {
        int s = frame - 2;
        if (s < -1) return;
        if (s >= 0 && s < count) {
            auto polys = Frame_Only(Frame_Primitives(Harness_EndFeedback()), GL_POLYGON_TOKEN);
            ASSERT_FALSE(polys.empty());
            const FeedbackPrimitive& last = polys.back();
            float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
            for (const auto& v : last.v) {
                minX = std::min(minX, v.x); maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y); maxY = std::max(maxY, v.y);
            }
            const float* c = last.v[0].color;
            bool veil = minX < 0.01f && minY < 0.01f && maxX > 63.99f && maxY > 47.99f &&
                        std::fabs(c[0] - 0.4f) < 1e-3f && std::fabs(c[1] - 0.5f) < 1e-3f && std::fabs(c[2] - 0.6f) < 1e-3f;
            EXPECT_EQ(veil, frames[s].veil) << "step " << s;
            if (veil) {
                EXPECT_NEAR(c[3], frames[s].alpha, 1e-3) << "step " << s;
            }
            checked++;
        }
        if (s + 1 < count) {
            Harness_SetClock(frames[s + 1].time, frames[s + 1].order, frames[s + 1].row);
            Harness_BeginFeedback();
        } else {
            Harness_SetClock(T + 3000, 35, 0);
        }
    }, 30);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(checked, count);
}

