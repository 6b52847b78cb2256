// The opening scene on a clock the test drives: the fade, the burst's
// flakes from the generator, the fade-out of the flakes, the two 0xFF
// effects (quitting in either phase: quit_test.cpp).
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include "music/music.h"
#include "scenes/scenes.h"
#include "tests/support/reference_random.h"
#include "tests/support/scene_harness.h"
#include "toolkit/random.h"

namespace {

struct Vertex { float x, y, a; };

// Polygon vertices of a raw feedback buffer (GL_3D_COLOR_TEXTURE), mapped
// back from window coordinates to the plane z = -20 of a 64 x 48 window.
std::vector<std::vector<Vertex>> Polygons(const std::vector<float>& fb)
{
    std::vector<std::vector<Vertex>> out;
    for (size_t i = 0; i < fb.size();) {
        int token = (int)fb[i++];
        if (token != GL_POLYGON_TOKEN) { ADD_FAILURE() << "unexpected token " << token; break; }
        int n = (int)fb[i++];
        std::vector<Vertex> poly;
        for (int k = 0; k < n; k++, i += 11)
            poly.push_back({(fb[i] / 64 * 2 - 1) * 8, (fb[i + 1] / 48 * 2 - 1) * 6, fb[i + 6]});
        out.push_back(poly);
    }
    return out;
}

using Opening = HarnessTest;

const int Burst = 5727;   // song time of the first 0xFF effect

}  // namespace

TEST_F(Opening, FadeFollowsTimerAndClampsAtWhite)
{
    const struct { int ms; int grey; } cases[] = {{0, 0}, {2906, 127}, {5813, 255}, {9000, 255}};
    int seen[4] = {};
    int result = Harness_Run(Scene_Opening, [&](int frame) {
        if (frame > 0) {
            GLubyte px[4];
            glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
            seen[frame - 1] = px[0];
            EXPECT_EQ(px[0], px[2]);
        }
        if (frame < 4) Harness_SetClock(cases[frame].ms);
        else GL32_PostQuit();
    });
    EXPECT_EQ(result, 0);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(seen[i], cases[i].grey, 1) << cases[i].ms << " ms";
}

TEST_F(Opening, BurstFlakesComeFromTheGeneratorAndFadeOut)
{
    std::vector<float> atT1, at2549, at2550;
    int frames = 0;
    int result = Harness_Run(Scene_Opening, [&](int frame) {
        frames = frame + 1;
        switch (frame) {
        case 0: SyncFlags[255] = 1; Harness_SetClock(Burst); break;
        case 1: Harness_SetClock(Burst + 300); Harness_BeginFeedback(); break;
        case 2: atT1 = Harness_EndFeedback(); Harness_SetClock(Burst + 2549); Harness_BeginFeedback(); break;
        case 3: at2549 = Harness_EndFeedback(); Harness_SetClock(Burst + 2550); Harness_BeginFeedback(); break;
        case 4: at2550 = Harness_EndFeedback(); SyncFlags[255] = 1; break;
        }
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(SyncFlags[255], 0) << "the ending flag is cleared";
    EXPECT_EQ(Harness_AttribDepth(), 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // 333 flakes of 16 triangles each; at t = 1 (300 ms) a flake's centre
    // is its velocity minus the drop 0.05.
    auto polys = Polygons(atT1);
    ASSERT_EQ(polys.size(), 333u * 16);
    const struct { int index; int degrees; int speed; } first[] = {{0, 41, 18467}, {1, 214, 26500}, {2, 89, 15724}};
    for (const auto& f : first) {
        const auto& centre = polys[f.index * 16][0];
        double s = f.speed / 32767.0, r = f.degrees * M_PI / 180;
        EXPECT_NEAR(centre.x, s * std::cos(r), 1e-4) << "flake " << f.index;
        EXPECT_NEAR(centre.y, s * std::sin(r) - 0.05, 1e-4) << "flake " << f.index;
        EXPECT_NEAR(polys[f.index * 16][1].x - centre.x, 0.2, 1e-4) << "rim starts at angle 0";
    }
    EXPECT_NEAR(polys[0][0].a, 225 / 255.0, 1e-6);
    EXPECT_NEAR(Polygons(at2549)[0][0].a, 1 / 255.0, 1e-6);
    for (const auto& p : Polygons(at2550)) EXPECT_EQ(p[0].a, 0.0f);

    // Two draws per flake and nothing else.
    const uint32_t state = LcgAfter(1, 666);
    EXPECT_EQ(RandState, state);
}

TEST_F(Opening, FlagRaisedBeforeEntryIsCleared)
{
    SyncFlags[255] = 1;
    int frames = 0;
    int result = Harness_Run(Scene_Opening, [&](int frame) {
        frames = frame + 1;
        if (frame == 3) GL32_PostQuit();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(frames, 4) << "phase 1 waited for a fresh flag";
}

