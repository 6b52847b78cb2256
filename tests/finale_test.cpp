// Scene 12: the cube's faces and the lattice's two passes, and on a clock
// the test drives the fade-in, the title under its white veil from row 63,
// the fade to black and its fully black last 1450 ms (quitting: quit_test.cpp).
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "music/music.h"
#include "scenes/finale.h"
#include "scenes/scenes.h"
#include "tests/support/feedback.h"
#include "tests/support/frame_checks.h"
#include "tests/support/scene_harness.h"

namespace {

class FinaleDrawing : public FeedbackTest {};

using Finale = HarnessTest;

int Byte(float c) { return (int)std::lround(c * 255); }

// The smallest and largest colour components of the whole 64 x 48 frame.
void Extremes(int* least, int* most)
{
    std::vector<GLubyte> px(64 * 48 * 4);
    glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    *least = 255, *most = 0;
    for (size_t i = 0; i < px.size(); i++) {
        if (i % 4 == 3) continue;
        *least = std::min(*least, (int)px[i]);
        *most = std::max(*most, (int)px[i]);
    }
}

}  // namespace

TEST_F(FinaleDrawing, CubeFacesRunCounterClockwiseFromOutsideWithTheirNormals)
{
    const float cx = 1, cy = -2, cz = 3, h = 1.25f;
    const struct { const char* face; float n[3]; } faces[] = {
        {"front", {0, 0, 1}}, {"right", {1, 0, 0}}, {"back", {0, 0, -1}},
        {"left", {-1, 0, 0}}, {"top", {0, 1, 0}}, {"bottom", {0, -1, 0}},
    };
    Feedback_ObjectView(8);
    auto quads = Feedback_Quads(Feedback_Capture([&] { Finale_DrawCube(cx, cy, cz, 2.5f); }));
    ASSERT_EQ(quads.size(), 6u);
    for (int f = 0; f < 6; f++) {
        const auto& q = quads[f];
        const float* n = faces[f].n;
        for (const auto& v : q) {
            EXPECT_FLOAT_EQ(std::fabs(v.x - cx), h) << faces[f].face;
            EXPECT_FLOAT_EQ(std::fabs(v.y - cy), h) << faces[f].face;
            EXPECT_NEAR(std::fabs(v.z - cz), h, 1e-5) << faces[f].face;
            EXPECT_NEAR((v.x - cx) * n[0] + (v.y - cy) * n[1] + (v.z - cz) * n[2], h, 1e-5) << faces[f].face;
        }
        // Counter-clockwise about the outward normal.
        double ax = q[1].x - q[0].x, ay = q[1].y - q[0].y, az = q[1].z - q[0].z;
        double bx = q[2].x - q[0].x, by = q[2].y - q[0].y, bz = q[2].z - q[0].z;
        double turn = (ay * bz - az * by) * n[0] + (az * bx - ax * bz) * n[1] + (ax * by - ay * bx) * n[2];
        EXPECT_GT(turn, 0) << faces[f].face;
    }
    // Lit by the default light along +z with a white colour material: only
    // the face whose normal is +z gets the full diffuse term.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(1, 1, 1);
    auto lit = Feedback_Quads(Feedback_Capture([&] { Finale_DrawCube(cx, cy, cz, 2.5f); }));
    ASSERT_EQ(lit.size(), 6u);
    for (int f = 0; f < 6; f++)
        EXPECT_NEAR(lit[f][0].color[0], faces[f].n[2] > 0 ? 1.0f : 0.2f, 1e-5) << faces[f].face;
}

TEST_F(FinaleDrawing, LatticeFillsThenOutlinesEachOf27Cubes)
{
    // No song: timer 0 reads 0, so the lattice is not turned.
    const unsigned char fill[4] = {192, 192, 192, 50}, line[4] = {55, 55, 55, 100};
    Feedback_ObjectView(16);
    auto prims = Feedback_Capture([&] { Finale_DrawLattice(fill, line); });
    ASSERT_EQ(prims.size(), 27u * (12 + 24));
    int cube = 0;
    for (float z = -4; z <= 4; z += 4) {
        for (float y = -4; y <= 4; y += 4) {
            for (float x = -4; x <= 4; x += 4, cube++) {
                const auto* p = &prims[cube * 36];
                for (int k = 0; k < 12; k++) {
                    ASSERT_EQ(p[k].token, GL_POLYGON_TOKEN) << "cube " << cube;
                    EXPECT_EQ(Byte(p[k].v[0].color[3]), 50) << "cube " << cube;
                    for (const auto& v : p[k].v) {
                        EXPECT_NEAR(std::fabs(v.x - (x - 6)), 1.25, 1e-5) << "cube " << cube;
                        EXPECT_NEAR(std::fabs(v.y - y), 1.25, 1e-5) << "cube " << cube;
                        EXPECT_NEAR(std::fabs(v.z - z), 1.25, 1e-5) << "cube " << cube;
                    }
                }
                for (int k = 12; k < 36; k++) {
                    ASSERT_TRUE(p[k].token == GL_LINE_TOKEN || p[k].token == GL_LINE_RESET_TOKEN) << "cube " << cube;
                    EXPECT_EQ(Byte(p[k].v[0].color[0]), 55) << "cube " << cube;
                    EXPECT_EQ(Byte(p[k].v[0].color[3]), 100) << "cube " << cube;
                }
            }
        }
    }
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

// Entry at 290000 ms, order 50. Row k: the clock callback k sets, then what
// frame k shows: the white veil's alpha (phase 2) or the black one's (phase 3).
TEST_F(Finale, FadesInThenUnveilsTheTitleThenFadesToBlack)
{
    struct Step { int time, order, row; int white, black; };
    const Step script[] = {
        {291000, 50, 30, -1, -1},   // 0 E0 = 0: both lattice colours transparent
        {293000, 50, 63, -1, -1},   // 1 E0 = 1000; row 63 ends phase 1: timer 1 at 293000
        {293640, 50, 70, 255, -1},  // 2 phase 2, E1 = 0
        {295000, 50, 100, 127, -1}, // 3 E1 = 640
        {297000, 51, 0, 0, -1},     // 4 E1 = 2000; 4000 ms end phase 2: timer 1 at 297000
        {298000, 51, 10, -1, 0},    // 5 phase 3, E1 = 0
        {299549, 51, 20, -1, 100},  // 6 E1 = 1000
        {299550, 51, 30, -1, 254},  // 7 E1 = 2549: not yet black
        {300999, 51, 40, -1, 255},  // 8 E1 = 2550: black from here
        {301000, 51, 50, -1, 255},  // 9 E1 = 3999; 4000 returns 1
    };
    Harness_SetClock(290000, 50, 0);
    std::vector<std::vector<FeedbackPrimitive>> frames(10);
    int brightest[10] = {}, darkest[10] = {};
    int count = 0;
    int result = Harness_Run(Scene_Finale, [&](int frame) {
        count = frame + 1;
        if (frame >= 1 && frame <= 6) frames[frame] = Frame_Primitives(Harness_EndFeedback());
        else Extremes(&darkest[frame], &brightest[frame]);
        Harness_SetClock(script[frame].time, script[frame].order, script[frame].row);
        if (frame <= 5) Harness_BeginFeedback();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(darkest[0], 255) << "the first frame is plain white";

    // Phase 1 at E0 = 1000: faces at alpha 50, outlines at alpha 100 (lit, so
    // only the alpha keeps the colour given).
    auto fills = Frame_Only(frames[1], GL_POLYGON_TOKEN), lines = Frame_Only(frames[1], GL_LINE_TOKEN);
    ASSERT_FALSE(fills.empty());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Byte(fills[0].v[0].color[3]), 50);
    EXPECT_EQ(Byte(lines[0].v[0].color[3]), 100);
    for (int f = 2; f <= 6; f++) {
        const auto& prims = frames[f];
        ASSERT_GE(prims.size(), 4u) << "frame " << f;
        // The title first: texture (1, 0) at the top right corner (16, 8).
        EXPECT_EQ(prims[0].v[0].tex[0], 1.0f) << "frame " << f;
        EXPECT_EQ(prims[0].v[0].tex[1], 0.0f) << "frame " << f;
        EXPECT_NEAR(prims[0].v[0].x, 64, 1e-3) << "frame " << f;
        EXPECT_NEAR(prims[0].v[0].y, 40, 1e-3) << "frame " << f;
        if (script[f].white >= 0) {
            const auto& veil = prims[2];
            EXPECT_EQ(Byte(veil.v[0].color[0]), 255) << "frame " << f;
            EXPECT_EQ(Byte(veil.v[0].color[3]), script[f].white) << "frame " << f;
        } else {
            const auto& veil = prims.back();
            EXPECT_EQ(Byte(veil.v[0].color[0]), 0) << "frame " << f;
            EXPECT_EQ(Byte(veil.v[0].color[3]), script[f].black) << "frame " << f;
            for (const auto& v : veil.v) EXPECT_TRUE(v.x == 0 || v.x == 64) << "frame " << f << ": the whole width";
        }
    }
    EXPECT_GT(brightest[7], 0) << "at 2549 ms the veil is not yet opaque";
    EXPECT_EQ(brightest[8], 0) << "black from 2550 ms";
    EXPECT_EQ(brightest[9], 0) << "black to the end";
    EXPECT_EQ(Harness_AttribDepth(), 0) << "nothing pushed";
}

TEST_F(Finale, RowAlready63EndsTheFadeInAfterOneFrame)
{
    Harness_SetClock(290000, 50, 63);
    int frames = 0;
    int white = -1;
    int result = Harness_Run(Scene_Finale, [&](int frame) {
        frames = frame + 1;
        if (frame == 1) {
            std::vector<GLubyte> px(4);
            glReadPixels(60, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            white = px[0];
            GL32_PostQuit();
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(white, 255) << "frame 1 is phase 2: the title under its opaque white veil";
}
