// Scene 7: the Lorenz curve, its six strips and their colour, and the lyric
// caption box it shares with scene 8 (texts, pacing, the slot cap).
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "music/music.h"
#include "scenes/attractor.h"
#include "scenes/caption.h"
#include "scenes/scenes.h"
#include "tests/support/feedback.h"
#include "tests/support/frame_checks.h"
#include "tests/support/scene_harness.h"
#include "toolkit/font.h"

namespace {

using Attractor = HarnessTest;

}  // namespace

// Checks each caption slot's length, characters and drawn width. The empty slots are compared with
// a fixed list in both directions, so filling or clearing a slot means changing that list too.
TEST(LyricSlots, LinesAreOursAndFitTheBox)
{
    ASSERT_EQ(Font_BuildGlyphs(), 1);
    const int empty[] = {0, 1, 7, 9, 12, 15, 18, 19, 20};
    for (int s = 0; s < LyricSlotCount; s++) {
        const char* line = LyricSlots[s];
        size_t length = strnlen(line, LyricSlotLength);
        ASSERT_LE(length, 35u) << "slot " << s;
        bool shouldBeEmpty = std::find(std::begin(empty), std::end(empty), s) != std::end(empty);
        EXPECT_EQ(length == 0, shouldBeEmpty) << "slot " << s;
        float width = 0;
        for (const char* c = line; *c; c++) {
            EXPECT_TRUE((*c >= 'a' && *c <= 'z') || std::strchr(" ,.:!()@", *c)) << "slot " << s << ": " << *c;
            // A space counts as 0.4 without a glyph lookup; other characters add their glyph's
            // advance.
            width += *c == ' ' ? 0.4f : FontGlyphs[Font_GlyphIndex(*c)].advance;
        }
        EXPECT_LE(width, 19.1f) << "slot " << s << " runs out of the frame";
    }
    EXPECT_STREQ(LyricSlots[13], LyricSlots[10]);
}

// One character is due per 30 ms, rounded down: 1109 ms gives 36, and at 1110 ms the slot advances
// with nothing typed. A late call still moves one slot only, as 5000 ms takes 12 to 13. Slot 20
// stays where it is but starts typing again. The caption begins with 7 typed so that a count left
// unwritten would show.
TEST_F(Attractor, PacingScrollsAfter1110MsAndHoldsAtTheLastSlot)
{
    const struct { int index, e3, index2, typed; bool restarted; } cases[] = {
        {2, 0, 2, 0, false}, {2, 1080, 2, 36, false}, {2, 1109, 2, 36, false}, {2, 1110, 3, 0, true},
        {12, 5000, 13, 0, true}, {19, 1110, 20, 0, true}, {20, 1110, 20, 0, true}, {20, 500, 20, 16, false},
    };
    for (const auto& c : cases) {
        Harness_SetClock(50000);
        Timer_Start(3);
        Harness_SetClock(50000 + c.e3);
        Caption caption = {c.index, 7};
        Caption_Pace(caption);
        EXPECT_EQ(caption.index, c.index2) << c.index << " at " << c.e3;
        EXPECT_EQ(caption.typed, c.typed) << c.index << " at " << c.e3;
        EXPECT_EQ(Timer_Elapsed(3), c.restarted ? 0 : c.e3) << c.index << " at " << c.e3;
    }
}

// The seed is (0.1, 0, 0) and the step 0.01, and the seed itself is not stored: point 0 is already
// one step on, (0.09, 0.028, 0) at t = 0. The second case expects sigma and rho both 0.2 higher at
// t = 200000.
TEST_F(Attractor, IntegrationStartsOneStepFromTheSeedAndMirrors)
{
    // After one step: x = 0.1 - 0.001 sigma, y = 0.001 rho, z = 0.
    const struct { int t; double sigma, rho; } cases[] = {{0, 10, 28}, {200000, 10.2, 28.2}};
    for (const auto& c : cases) {
        Attractor_Integrate(c.t);
        EXPECT_NEAR(AttractorCurve[0].x, 0.1 - 0.001 * c.sigma, 1e-6) << c.t;
        EXPECT_NEAR(AttractorCurve[0].y, 0.001 * c.rho, 1e-6) << c.t;
        EXPECT_EQ(AttractorCurve[0].z, 0.0f);
        bool lobes[2] = {};
        for (int i = 0; i < AttractorPoints; i++) {
            const Vector3 &p = AttractorCurve[i], &m = AttractorMirror[i];
            ASSERT_TRUE(m.x == -p.x && m.y == -p.y && m.z == -p.z) << i;
            ASSERT_TRUE(std::fabs(p.x) < 25 && std::fabs(p.y) < 35 && p.z >= 0 && p.z < 55) << "point " << i << " left the attractor";
            lobes[p.x > 0] = true;
        }
        EXPECT_TRUE(lobes[0] && lobes[1]) << "the curve visits both wings";
    }
    // Point 2 of t = 0, stepped by hand from point 1.
    double x = 0.09, y = 0.028, z = 0;
    // All three use the old x, y and z, as the scene must: x2 = 0.09 - 0.0062 = 0.0838 and y2 =
    // 0.028 + 0.02492 = 0.05292. Feeding a new value into the next line would give another curve.
    double y2 = y + 0.01 * ((28 - z) * x - y), z2 = z + 0.01 * (x * y - 8.0 / 3 * z), x2 = x + 0.01 * ((y - x) * 10);
    Attractor_Integrate(0);
    EXPECT_FLOAT_EQ(AttractorCurve[1].x, (float)x2);
    EXPECT_FLOAT_EQ(AttractorCurve[1].y, (float)y2);
    EXPECT_FLOAT_EQ(AttractorCurve[1].z, (float)z2);
}

// Under a wider frustum nothing is clipped: six strips of 999 segments,
// the first starting at the curve's first point turned as the scene turns it.
TEST_F(Attractor, SixStripsTumbleWithTheSongTime)
{
    // At this time the three song-driven angles are about 6900, 10350 and 20700 degrees, which is
    // 60, 270 and 180 after whole turns, so each rotation shows in the result.
    const int T = 207000;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-4, 4, -3, 3, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    Harness_SetClock(T, 37);
    Harness_BeginFeedback();
    std::vector<FeedbackPrimitive> lines, first;
    EXPECT_EQ(Harness_Run(Scene_Attractor, [&](int frame) {
        if (frame > 0) return;
        lines = Frame_Only(Frame_Primitives(Harness_EndFeedback()), GL_LINE_TOKEN);
        // The reference point is projected inside the frame's callback, through the same wide
        // frustum and from the curve the scene has just drawn.
        first = Feedback_Capture([] {
            glLoadIdentity();
            glTranslatef(0, 0, -150);
            float tf = (float)T;
            glRotatef(tf * 0.033333335f, 1, 0, 0);
            glRotatef(tf * 0.05f, 0, 1, 0);
            glRotatef(tf * 0.1f, 0, 0, 1);
            glRotatef(60, 1, 0, 0);
            glRotatef(60, 0, 1, 0);
            glRotatef(60, 0, 0, 1);
            glBegin(GL_POINTS);
            glVertex3fv(&AttractorCurve[0].x);
            glEnd();
        });
    }, 5), 1);
    ASSERT_EQ(lines.size(), 6u * 999);
    // Neighbouring segments of a strip share an end point exactly, so a mismatch marks a new
    // strip: six strips have five joins.
    int breaks = 0;
    for (size_t i = 1; i < lines.size(); i++)
        breaks += lines[i].v[0].x != lines[i - 1].v[1].x || lines[i].v[0].y != lines[i - 1].v[1].y;
    EXPECT_EQ(breaks, 5);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NEAR(lines[0].v[0].x, first[0].v[0].x, 1e-3);
    EXPECT_NEAR(lines[0].v[0].y, first[0].v[0].y, 1e-3);
}

// The colour rises from the background in 800 ms
// and starts again at the phase change; the caption types one character a
// 30 ms and draws the count of the frame before.
TEST_F(Attractor, StripsColourAndCaptionFollowTheClock)
{
    const int T = 204000;
    // Grey is 0.4 plus 0.4 times the age over 800 ms, capped at 0.8: 300 ms gives 0.55. The
    // caption lags a frame, so the row at 1080 ms shows the 10 characters typed by 300 ms. A count
    // of 99 exceeds any slot's 35 characters and means the whole line.
    const struct { int time, order; float grey; int top, middle, bottom; } frames[] = {
        {T, 35, 0.4f, 0, 0, 0},
        {T + 300, 35, 0.55f, 0, 0, 0},                            // drawn with last frame's 0
        {T + 1080, 35, 0.8f, 0, 0, Caption_Glyphs(2, 10)},
        {T + 1110, 36, 0.8f, 0, 0, Caption_Glyphs(2, 36)},                 // scrolls after this frame
        {T + 1410, 36, 0.4f, 0, Caption_Glyphs(2, 99), 0},                 // phase 2: colour again
        {T + 1710, 37, 0.55f, 0, Caption_Glyphs(2, 99), Caption_Glyphs(3, 10)},
    };
    const int count = sizeof frames / sizeof frames[0];
    Harness_SetClock(T, 35);
    Harness_BeginFeedback();
    int checked = 0;
    int result = Harness_Run(Scene_Attractor, [&](int frame) {
        if (frame >= count) return;
        auto prims = Frame_Primitives(Harness_EndFeedback());
        auto lines = Frame_Only(prims, GL_LINE_TOKEN);
        EXPECT_FALSE(lines.empty()) << "frame " << frame;
        if (!lines.empty()) {
            float red = frames[frame].grey, green = red + 0.1f, blue = red + 0.2f;
            EXPECT_NEAR(lines[0].v[0].color[0], red, 1e-3) << "frame " << frame;
            EXPECT_NEAR(lines[0].v[0].color[1], green, 1e-3) << "frame " << frame;
            EXPECT_NEAR(lines[0].v[0].color[2], blue, 1e-3) << "frame " << frame;
        }
        std::vector<int> want = {frames[frame].top, frames[frame].middle, frames[frame].bottom};
        EXPECT_EQ(Caption_GlyphsPerLine(prims), want) << "frame " << frame;
        checked++;
        if (frame + 1 < count) {
            // The next row's time goes with this row's order. Order 36 from the row at T + 1110 is
            // set along with T + 1410, which is where the colour starts again at 0.4.
            Harness_SetClock(frames[frame + 1].time, frames[frame].order);
            Harness_BeginFeedback();
        } else {
            Harness_SetClock(frames[frame].time, 37);
        }
    }, 20);
    EXPECT_EQ(result, 1);
    // Without this, a scene that ended early would leave the remaining rows untested and still
    // pass.
    EXPECT_EQ(checked, count);
    EXPECT_EQ(Harness_AttribDepth(), 0);
}

