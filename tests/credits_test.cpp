// The credits scene on a clock the test drives: the noise fan and tile
// field from their fixed seeds, the eight phases on their song events and
// timers, the beat that freezes the flicker, the disc ring's pulse, the
// lattice fade and the song jump (quitting in every phase: quit_test.cpp).
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include "music/music.h"
#include "scenes/credits.h"
#include "scenes/scenes.h"
#include "tests/support/feedback.h"
#include "tests/support/frame_checks.h"
#include "tests/support/reference_random.h"
#include "tests/support/scene_harness.h"
#include "tests/support/scene_script.h"
#include "toolkit/random.h"

namespace {

using Credits = HarnessTest;

int Byte(float c) { return (int)std::lround(c * 255); }

// Window coordinates of the 64 x 48 harness window back to the plane z = -20.
float PlaneX(const FeedbackVertex& v) { return (v.x / 64 * 2 - 1) * 8; }
float PlaneY(const FeedbackVertex& v) { return (v.y / 48 * 2 - 1) * 6; }

const int SceneStart = 8727;

// Runs the scene on the script until quitFrame (or to its end when -1),
// calling watch(frame) before each step.
int RunScript(int quitFrame, const std::function<void(int)>& watch, int* frames)
{
    Harness_SetClock(SceneStart, 1, 32);
    return Harness_Run(Scene_Credits, [&](int frame) {
        *frames = frame + 1;
        if (watch) watch(frame);
        if (frame == quitFrame || frame >= CreditsScriptFrames) GL32_PostQuit();
        else Script_Apply(CreditsScript[frame]);
    }, 40);
}

// Passes phases 1 to 4 in one frame each (phase 5 starts at 4000 ms,
// order 4), then per row sets the clock with setRow(row) and returns the
// feedback of the frame drawn after it.
std::vector<std::vector<float>> PhaseFiveFrames(int rows, const std::function<void(int)>& setRow)
{
    std::vector<std::vector<float>> fbs;
    Harness_SetClock(0, 1, 63);
    int result = Harness_Run(Scene_Credits, [&](int frame) {
        if (frame < 4) {
            SyncFlags[254] = 1;
            Harness_SetClock(1000 * (frame + 1), 4, 0);
            return;
        }
        if (frame > 4) fbs.push_back(Harness_EndFeedback());
        if (frame - 4 == rows) {
            GL32_PostQuit();
            return;
        }
        setRow(frame - 4);
        Harness_BeginFeedback();
    });
    EXPECT_EQ(result, 0);
    return fbs;
}

}  // namespace

TEST_F(Credits, FanIs258VerticesColouredFromSeedZero)
{
    const int shift = 37;
    Feedback_ObjectView(16);
    auto prims = Feedback_Capture([] { Credits_DrawFan(200, shift, 99); });
    Feedback_WindowView();

    // One fan of 258 vertices is 256 triangles around the centre.
    ASSERT_EQ(prims.size(), 256u);
    ReferenceLcg lcg{0};
    int p = ((shift + lcg.Next()) & 63) + 64;
    std::map<int, int> rimRed;   // rim index (256ths of a turn) -> red
    for (const auto& t : prims) {
        ASSERT_EQ(t.token, GL_POLYGON_TOKEN);
        ASSERT_EQ(t.v.size(), 3u);
        int centres = 0;
        for (const auto& v : t.v) {
            EXPECT_EQ(Byte(v.color[3]), 99);
            double r = std::hypot(v.x, v.y);
            if (r < 1e-4) {
                centres++;
                EXPECT_EQ(Byte(v.color[0]), 200);
                EXPECT_EQ(Byte(v.color[2]), 200);
                continue;
            }
            EXPECT_NEAR(r, 10, 1e-3);
            EXPECT_EQ(Byte(v.color[2]), Byte(v.color[0]) + 40);
            int k = (int)std::lround(std::atan2(v.y, v.x) / (2 * M_PI / 256) + 256) % 256;
            auto seen = rimRed.emplace(k, Byte(v.color[0]));
            EXPECT_EQ(seen.first->second, Byte(v.color[0])) << "rim point " << k << " has two colours";
        }
        EXPECT_EQ(centres, 1);
    }
    // The first rim point and the closing one share their colour.
    ASSERT_EQ(rimRed.size(), 256u);
    EXPECT_EQ(rimRed[0], p);
    for (int k = 1; k < 256; k++) EXPECT_EQ(rimRed[k], ((shift + lcg.Next()) & 63) + 128) << "rim " << k;
    EXPECT_EQ(RandState, LcgAfter(0, 256));
}

TEST_F(Credits, TileAlphaFollowsSeedShiftAndFade)
{
    const struct { float fade; int shift; int lo, hi; } cases[] = {
        {1.0f, 0, 16, 47}, {1.0f, 77, 16, 47}, {0.5f, 5, 8, 23}, {0.002f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Feedback_ObjectView(16);
        auto quads = Feedback_Quads(Feedback_Capture([&] { Credits_DrawTiles(10, 20, 30, c.shift, c.fade); }));
        Feedback_WindowView();
        ASSERT_EQ(quads.size(), 400u) << "fade " << c.fade;
        EXPECT_EQ(RandState, LcgAfter(5249, 400));

        ReferenceLcg lcg{5249};
        int lo = 255, hi = 0;
        for (int i = 0; i < 400; i++) {
            const auto& q = quads[i];
            int x = i % 20 - 10, y = i / 20 - 10;
            EXPECT_FLOAT_EQ(q[0].x, x + 1); EXPECT_FLOAT_EQ(q[0].y, y + 1);
            EXPECT_FLOAT_EQ(q[2].x, x);     EXPECT_FLOAT_EQ(q[2].y, y);
            int alpha = Byte(q[0].color[3]);
            EXPECT_EQ(alpha, (int)((((lcg.Next() + c.shift) % 32) + 16) * c.fade)) << "tile " << i;
            EXPECT_EQ(Byte(q[0].color[0]), 10);
            EXPECT_EQ(Byte(q[0].color[2]), 30);
            lo = std::min(lo, alpha);
            hi = std::max(hi, alpha);
        }
        EXPECT_EQ(lo, c.lo) << "fade " << c.fade << " shift " << c.shift;
        EXPECT_EQ(hi, c.hi) << "fade " << c.fade << " shift " << c.shift;
    }
}

// Each phase change starts its timer slot at the song time of that frame;
// the frames between them show which event moved the scene on.
TEST_F(Credits, PhasesFollowTheSongEvents)
{
    std::map<int, std::map<int, int>> starts;   // frame -> slot -> new stamp
    int last[4] = {TimerSlots[0], TimerSlots[1], TimerSlots[2], TimerSlots[3]};
    bool jumped = false, beatCleared = false, allWhite = true;
    std::map<int, bool> veiled;   // frames 15 to 17: a see-through veil over the title
    int frames = 0;
    int result = RunScript(-1, [&](int frame) {
        if (frame >= 15 && frame <= 17) {
            veiled[frame] = false;
            for (const FeedbackVertex& v : Feedback_PolygonVertices(Frame_Primitives(Harness_EndFeedback())))
                if (v.color[3] < 0.5f) veiled[frame] = true;
        }
        for (int s = 0; s < 4; s++)
            if (TimerSlots[s] != last[s]) starts[frame][s] = last[s] = TimerSlots[s];
        if (frame == 9) beatCleared = SyncFlags[0] == 0;
        if (frame == 11) jumped = Music_GetOrder() == 11 && Music_GetRow() == 0;
        if (frame == 13) {
            GLubyte px[64 * 48 * 4];
            glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, px);
            for (int i = 0; i < 64 * 48; i++)
                if (px[i * 4] != 255 || px[i * 4 + 1] != 255 || px[i * 4 + 2] != 255) allWhite = false;
        }
        if (frame >= 14 && frame <= 16) Harness_BeginFeedback();
        if (frame == 16) SyncFlags[7] = 1;
    }, &frames);

    EXPECT_EQ(result, 1);
    EXPECT_EQ(frames, CreditsScriptFrames);
    const std::map<int, std::map<int, int>> expected = {
        {0, {{0, 8727}}},                  // entry
        {2, {{0, 11636}}},                 // end of phase 1
        {4, {{1, 17454}}},                 // end of phase 2
        {5, {{2, 17600}}},                 // first beat of phase 3 only
        {7, {{1, 23272}}},                 // end of phase 3
        {8, {{1, 29090}}},                 // end of phase 4
        {9, {{2, 30000}}},                 // beat in phase 5
        {10, {{2, 40727}, {3, 40727}}},    // beat, and order 7 starts the lattice
        {11, {{1, 64000}}},                // end of phase 5
        {14, {{0, 65275}}},                // end of phase 6 at veil 255
    };
    EXPECT_EQ(starts, expected);
    // Phase 7 draws its veil, clear from 1020 ms on, until the scale reaches
    // 1 at frame 16; phase 8 shows the title alone.
    const std::map<int, bool> phaseSeven = {{15, true}, {16, true}, {17, false}};
    EXPECT_EQ(veiled, phaseSeven);
    EXPECT_TRUE(beatCleared) << "phase 5 clears each beat it sees";
    EXPECT_TRUE(jumped) << "the song jumps back to order 11, row 0";
    EXPECT_TRUE(allWhite) << "the veil covers everything at 255";
    EXPECT_EQ(SyncFlags[7], 1) << "the last phases leave the flags alone";
    EXPECT_EQ(RandState, LcgAfter(5249, 400)) << "the last tile field drawn leaves the generator";
    EXPECT_EQ(Harness_AttribDepth(), 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// A beat in phase 1 is not cleared when the phase ends, so phase 2 keeps
// the centre at 220 where it would flicker to 254.
TEST_F(Credits, BeatDuringFadeInStopsTheFlicker)
{
    const struct { bool beat; int grey; } cases[] = {{false, 254}, {true, 220}};
    for (const auto& c : cases) {
        Sync_Clear();
        std::vector<float> fb;
        Harness_SetClock(SceneStart, 1, 32);
        int result = Harness_Run(Scene_Credits, [&](int frame) {
            if (frame == 0) {
                if (c.beat) SyncFlags[0] = 1;
            } else if (frame == 1) {
                SyncFlags[254] = 1;
                Harness_SetClock(11632, 1, 63);   // t / 8 = 1454: sin^2 of an even quarter turn
                Harness_BeginFeedback();
            } else {
                fb = Harness_EndFeedback();
                GL32_PostQuit();
            }
        });
        EXPECT_EQ(result, 0);
        int found = 0;
        for (const auto& v : Feedback_PolygonVertices(Frame_Primitives(fb)))
            if (std::fabs(v.x - 32) < 0.01f && std::fabs(v.y - 24) < 0.01f) {
                found++;
                EXPECT_EQ(Byte(v.color[0]), c.grey) << (c.beat ? "beat in phase 1" : "no beat");
            }
        EXPECT_GT(found, 0) << "the fan's centre is drawn";
    }
}

// The ring's quads are found by their top-left corner, the only vertices
// with texture coordinate (0, 0) right of the emblem.
TEST_F(Credits, DiscRingSnapsOutOnEveryBeat)
{
    const int T1 = 4000;   // phase 5's start
    const struct { int clock; bool beat; float radius; } rows[] = {
        {22000, false, 2.0f},  // before the first beat timer 2 runs from the song's start
        {22100, true, 3.0f},
        {22130, false, 2.6f},
        {22175, false, 2.0f},
        {22600, true, 3.0f},   // every beat snaps it out again
    };
    const int rowCount = sizeof rows / sizeof rows[0];
    auto fbs = PhaseFiveFrames(rowCount, [&](int row) {
        if (rows[row].beat) SyncFlags[0] = 1;
        Harness_SetClock(rows[row].clock, 5);
    });
    ASSERT_EQ(fbs.size(), (size_t)rowCount);
    for (int row = 0; row < rowCount; row++) {
        // The ring turns about (5.25, y), y falling one unit every 1981 ms.
        float cy = 9 - (rows[row].clock - T1) / 1981.0f;
        int quads = 0;
        for (const auto& v : Feedback_PolygonVertices(Frame_Primitives(fbs[row]))) {
            if (v.tex[0] != 0 || v.tex[1] != 0 || PlaneX(v) < 0.5f) continue;
            quads++;
            float dx = PlaneX(v) + 0.75f - 5.25f, dy = PlaneY(v) - 0.75f - cy;
            EXPECT_NEAR(std::hypot(dx, dy), rows[row].radius, 2e-3) << "row " << row;
        }
        EXPECT_GE(quads, 2) << "row " << row << ": ring quads in view";
    }
}

// The lattice is drawn in outline only, so its lines carry its alpha.
TEST_F(Credits, LatticeFadesInFromOrderSeven)
{
    const struct { int clock, order, alpha; } rows[] = {
        {5000, 6, 0}, {6000, 7, 0}, {8550, 7, 127}, {12000, 8, 255},
    };
    const int rowCount = sizeof rows / sizeof rows[0];
    auto fbs = PhaseFiveFrames(rowCount, [&](int row) { Harness_SetClock(rows[row].clock, rows[row].order); });
    ASSERT_EQ(fbs.size(), (size_t)rowCount);
    for (int row = 0; row < rowCount; row++) {
        int lines = 0;
        for (const auto& p : Frame_Primitives(fbs[row]))
            if (p.token == GL_LINE_TOKEN || p.token == GL_LINE_RESET_TOKEN) {
                lines++;
                EXPECT_EQ(Byte(p.v[0].color[3]), rows[row].alpha) << "row " << row;
                EXPECT_EQ(Byte(p.v[0].color[0]), 128);
            }
        EXPECT_GT(lines, 0) << "row " << row;
    }
}
