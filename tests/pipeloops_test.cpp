// Scene 8: the large loop's fade-in, the eight small loops' fade-out, the
// caption going on from scene 7's timer (quitting: quit_test.cpp).
#include <GL/gl.h>
#include <gtest/gtest.h>
#include "music/music.h"
#include "scenes/caption.h"
#include "scenes/scenes.h"
#include "tests/support/frame_checks.h"
#include "tests/support/scene_harness.h"

namespace {

using PipeLoops = HarnessTest;

}  // namespace

// Phase 1: the filled large loop fades in to half opacity over 500 ms under
// its outline. Phase 2: wireframes only, fading from pale blue to the
// background over 5.4 s of timer 1.
TEST_F(PipeLoops, LoopsFadeOnTheirTimers)
{
    const int T = 216000;
    const struct { int time, orderAfter; bool large; float r, g, b, a; } frames[] = {
        {T, 37, true, 0.1f, 0.2f, 0.3f, 0},
        {T + 250, 37, true, 0.1f, 0.2f, 0.3f, 0.25f},
        {T + 1000, 38, true, 0.1f, 0.2f, 0.3f, 0.5f},
        {T + 1600, 38, false, 0.7f, 0.8f, 0.9f, 1},
        {T + 4300, 38, false, 0.55f, 0.65f, 0.75f, 1},
        {T + 7000, 38, false, 0.4f, 0.5f, 0.6f, 1},
        {T + 10600, 39, false, 0.4f, 0.5f, 0.6f, 1},
    };
    const int count = sizeof frames / sizeof frames[0];
    Harness_SetClock(T, 37);
    Harness_BeginFeedback();
    int checked = 0;
    int result = Harness_Run(Scene_PipeLoops, [&](int frame) {
        const auto& f = frames[frame];
        auto prims = Frame_Primitives(Harness_EndFeedback());
        auto polys = Frame_Only(prims, GL_POLYGON_TOKEN);
        auto lines = Frame_Only(prims, GL_LINE_TOKEN);
        ASSERT_FALSE(lines.empty()) << "frame " << frame;
        const float* c = f.large ? (polys.empty() ? nullptr : polys[0].v[0].color) : lines[0].v[0].color;
        ASSERT_NE(c, nullptr) << "frame " << frame;
        EXPECT_NEAR(c[0], f.r, 1e-3) << "frame " << frame;
        EXPECT_NEAR(c[1], f.g, 1e-3) << "frame " << frame;
        EXPECT_NEAR(c[2], f.b, 1e-3) << "frame " << frame;
        EXPECT_NEAR(c[3], f.a, 1e-3) << "frame " << frame;
        if (f.large) {
            EXPECT_NEAR(lines[0].v[0].color[0], 0.4, 1e-3) << "outline";
            EXPECT_NEAR(lines[0].v[0].color[3], 0.5, 1e-3) << "outline";
        } else {
            // Only the caption's box and glyphs are filled.
            std::vector<int> glyphs = Caption_GlyphsPerLine(prims);
            EXPECT_EQ(polys.size(), 2u + 2 * (glyphs[0] + glyphs[1] + glyphs[2])) << "frame " << frame;
        }
        checked++;
        if (frame + 1 < count) {
            Harness_SetClock(frames[frame + 1].time, f.orderAfter);
            Harness_BeginFeedback();
        } else {
            Harness_SetClock(f.time, f.orderAfter);
        }
    }, count);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(checked, count);
}

// Timer 3 is the one scene 7 last started: a line typed long ago scrolls
// after the first frame. Slot 13 repeats slot 10.
TEST_F(PipeLoops, CaptionGoesOnFromTheAttractorsTimer)
{
    const int T = 216000;
    Harness_SetClock(T - 2000);
    Timer_Start(3);
    const struct { int time; std::vector<int> glyphs; } frames[] = {
        {T, {Caption_Glyphs(10, 99), Caption_Glyphs(11, 99), 0}},
        {T + 30, {Caption_Glyphs(11, 99), 0, 0}},
        {T + 330, {Caption_Glyphs(11, 99), 0, Caption_Glyphs(13, 1)}},
        {T + 630, {Caption_Glyphs(11, 99), 0, Caption_Glyphs(10, 11)}},
    };
    const int count = sizeof frames / sizeof frames[0];
    Harness_SetClock(T, 38);   // phase 1 takes one frame; phase 2 has no filled loops
    Harness_BeginFeedback();
    int checked = 0;
    int result = Harness_Run(Scene_PipeLoops, [&](int frame) {
        auto prims = Frame_Primitives(Harness_EndFeedback());
        if (frame > 0) {
            EXPECT_EQ(Caption_GlyphsPerLine(prims), frames[frame].glyphs) << "frame " << frame;
            checked++;
        }
        if (frame + 1 < count) {
            Harness_SetClock(frames[frame + 1].time, 38);
            Harness_BeginFeedback();
        } else {
            Harness_SetClock(frames[frame].time, 39);
        }
    }, count);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(checked, count - 1);
}

