// Scene 5: the dragon curve and its buffer, the Sierpinski pyramid and its
// capacity, the fixed field, the camera keys, and the scene's phases and
// iso levels on a clock the test drives.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include "music/music.h"
#include "scenes/part4.h"
#include "scenes/scenes.h"
#include "tests/support/feedback.h"
#include "tests/support/frame_checks.h"
#include "tests/support/reference_random.h"
#include "tests/support/scene_harness.h"
#include "toolkit/random.h"

namespace {

// Checks the scene's building blocks first and then the scene that uses them. The dragon text, the
// pyramid table, the scalar field and the camera are each called directly and compared with worked
// values. The scene tests then run all four phases under the harness, where the callback checks
// the frame just drawn and sets the time and song order the next step sees. State such as the
// field, the cell indices and the generator is global and outlives a run, so tests set or clear it
// before they rely on it.
class FractalsDrawing : public FeedbackTest {};

using Fractals = HarnessTest;


}  // namespace

// Each step turns n letters into 2n + 1, so s steps give 2^(s+1) - 1: 511 after 8 and 16383 after
// 13. A 14th would need 32767, so the text stays at 16383 and the call returns false.
TEST(FractalsDragon, RewritingDoublesAndStopsAtTheBuffer)
{
    static char text[DragonCapacity];
    const struct { int steps; bool whole; size_t length; } cases[] = {
        {0, true, 1}, {1, true, 3}, {8, true, 511}, {13, true, 16383}, {14, false, 16383}, {20, false, 16383},
    };
    for (const auto& c : cases) {
        // Filling with X exposes a missing terminator, since the length would then run on into the
        // filler.
        std::memset(text, 'X', sizeof text);
        EXPECT_EQ(Dragon_Rewrite(text, c.steps), c.whole) << c.steps << " steps";
        EXPECT_EQ(strnlen(text, DragonCapacity), c.length) << c.steps << " steps";
    }
    Dragon_Rewrite(text, 8);
    EXPECT_EQ(std::string(text, 16), "LLRLLRRLLLRRLRRL");
    EXPECT_EQ(std::string(text).find_first_not_of("LR"), std::string::npos);
}

TEST_F(FractalsDrawing, DragonStripIsCentredAndWarnsOnlyPastTheBuffer)
{
    // A text of n letters gives n + 1 vertices. Fourteen iterations draw the same number as
    // thirteen, plus the warning.
    const struct { int iterations; size_t vertices; bool warned; } cases[] = {
        {8, 512, false}, {13, 16384, false}, {14, 16384, true},
    };
    for (const auto& c : cases) {
        GLuint list = glGenLists(1);
        testing::internal::CaptureStderr();
        Dragon_BuildList(list, c.iterations);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Arrrghghghghghghg: Error in part4 :-P") != std::string::npos, c.warned) << err;

        Feedback_ObjectView(512);
        auto lines = Feedback_Capture([&] { glCallList(list); });
        glDeleteLists(list, 1);
        ASSERT_FALSE(lines.empty());
        // Feedback returns separate segments, so the strip is put together again from the first
        // start point and each segment's end.
        std::vector<FeedbackVertex> strip = {lines[0].v[0]};
        for (const auto& l : lines) {
            ASSERT_EQ(l.v[0].x, strip.back().x) << "one connected strip";
            ASSERT_EQ(l.v[0].y, strip.back().y) << "one connected strip";
            strip.push_back(l.v[1]);
        }
        EXPECT_EQ(strip.size(), c.vertices) << c.iterations << " iterations";
        // The positions below were worked out for 8 iterations only; the longer curves are checked
        // for connection, count and warning.
        if (c.iterations != 8) continue;

        // The walk ends at (16, -15); the box -5..21 by -21..10 is centred.
        EXPECT_NEAR(strip.front().x, -8, 1e-3);
        // The box has its middle at (8, -5.5), and taking that from a start at the origin gives
        // (-8, 5.5).
        EXPECT_NEAR(strip.front().y, 5.5, 1e-3);
        EXPECT_NEAR(strip.back().x, 16 - 8, 1e-3);
        EXPECT_NEAR(strip.back().y, -15 + 5.5, 1e-3);
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (const auto& v : strip) {
            lo[0] = std::min(lo[0], v.x); hi[0] = std::max(hi[0], v.x);
            lo[1] = std::min(lo[1], v.y); hi[1] = std::max(hi[1], v.y);
            EXPECT_NEAR(v.z, 0, 1e-3);
        }
        // Half of the box's 26 by 31 units on each side of the origin.
        EXPECT_NEAR(lo[0], -13, 1e-3);
        EXPECT_NEAR(hi[0], 13, 1e-3);
        EXPECT_NEAR(lo[1], -15.5, 1e-3);
        EXPECT_NEAR(hi[1], 15.5, 1e-3);
        // Every step is one unit along an axis.
        for (size_t i = 1; i < strip.size(); i++)
            ASSERT_NEAR(std::fabs(strip[i].x - strip[i - 1].x) + std::fabs(strip[i].y - strip[i - 1].y), 1, 1e-3) << i;
    }
}

TEST_F(FractalsDrawing, SierpinskiHoldsExactly125PiecesInDepthFirstOrder)
{
    Sierpinski_Build();
    // Three levels of splitting into five pieces: 5 x 5 x 5.
    ASSERT_EQ(SierpinskiCount, 125);
    const float r = 1.4142135f;
    // Pieces 0 to 3 are the base of the smallest pyramid and 4 is its top, one sqrt 2 higher.
    // Piece 5 begins the next group of five, 4 units along x. The last piece is the peak at 7 sqrt
    // 2 = 9.899.
    const struct { int index; float x, y, z; } cases[] = {
        {0, -7, 0, 7}, {1, -5, 0, 7}, {2, -7, 0, 5}, {3, -5, 0, 5}, {4, -6, r, 6}, {5, -3, 0, 7}, {124, 0, 9.899494f, 0},
    };
    for (const auto& c : cases) {
        const Vector3& p = SierpinskiPositions[c.index];
        EXPECT_FLOAT_EQ(p.x, c.x) << c.index;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.index;
        EXPECT_FLOAT_EQ(p.z, c.z) << c.index;
    }
    bool level[8] = {};
    for (int i = 0; i < 125; i++) {
        int k = (int)std::lround(SierpinskiPositions[i].y / r);
        // The range is asserted before k indexes the array. The three levels raise a piece by 4, 2
        // or 1 times sqrt 2, which gives every height from 0 to 7.
        ASSERT_TRUE(k >= 0 && k < 8) << i;
        EXPECT_NEAR(SierpinskiPositions[i].y, k * r, 1e-5) << i;
        level[k] = true;
    }
    for (int k = 0; k < 8; k++) EXPECT_TRUE(level[k]) << "height " << k << " sqrt 2";

    // One more piece does not fit: the box is shown and nothing is stored.
    Vector3 last = SierpinskiPositions[124];
    testing::internal::CaptureStderr();
    Sierpinski_Subdivide(1, 50, 60, 70);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("part4: Harrrgh"), std::string::npos) << err;
    EXPECT_EQ(SierpinskiCount, 125);
    EXPECT_EQ(SierpinskiPositions[124].x, last.x);
    EXPECT_EQ(SierpinskiPositions[124].y, last.y);

    // Without a reset of the count, the first piece would already be one too many and print the
    // message again.
    testing::internal::CaptureStderr();
    Sierpinski_Build();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a rebuild starts from 0";
    EXPECT_EQ(SierpinskiCount, 125);
}

TEST(FractalsField, PeaksAtTheEightCornersAndStaysLowOnTheFarFaces)
{
    Fractals_FillField();
    float peak = -1e9f, farFaces = -1e9f;
    for (int i = 0; i < McPoints; i++) peak = std::max(peak, FractalsField[i]);
    EXPECT_NEAR(peak, 1.206, 5e-4);
    for (int z = 0; z < McSide; z++)
        for (int y = 0; y < McSide; y++)
            for (int x = 0; x < McSide; x++) {
                // The index advances by 1 in x, 24 in y and 24 x 24 = 576 in z.
                float v = FractalsField[z * 576 + y * 24 + x];
                // The peaks sit at 4 or 20 on each axis, 8 from the middle point 12. Exact
                // equality below requires all eight to have the very same value and no other point
                // to reach it.
                bool corner = std::abs(x - 12) == 8 && std::abs(y - 12) == 8 && std::abs(z - 12) == 8;
                EXPECT_EQ(v == peak, corner) << x << " " << y << " " << z;
                if (x == 23 || y == 23 || z == 23) farFaces = std::max(farFaces, v);
            }
    // The lowest level the scene uses is 0.9, at the end of phase 4.
    EXPECT_LT(farFaces, 0.8f) << "the polygoniser needs the far faces below every level used";
    // The middle point is minus infinity, which the phase test uses as its sign that the field has
    // been filled.
    EXPECT_TRUE(std::isinf(FractalsField[12 * 576 + 12 * 24 + 12]) && FractalsField[12 * 576 + 12 * 24 + 12] < 0);
}

TEST_F(FractalsDrawing, CameraRunsOneKeyPerSecondAndWraps)
{
    // The whole seconds, modulo the key count, choose the key and the fraction blends towards the
    // next. With 8 keys, 9.5 s is halfway from key 1 to key 2.
    const struct {
        const CameraKey* keys; int count; float seconds;
        float eye[3], centre[3];
    } cases[] = {
        {PyramidCameraKeys, 24, 0, {0, 30, 30}, {0, 0, 0}},
        {PyramidCameraKeys, 24, 0.25f, {3.75f, 26.25f, 30}, {0, 0, 0}},
        {PyramidCameraKeys, 24, 23.5f, {0, 35, -17}, {12.5f, 14, 8}},    // halfway from key 23 to key 0
        {PyramidCameraKeys, 24, 31.5f, {2, 2, 0}, {5, 2, 0}},           // keys 7 and 8 on the second lap
        {SurfaceCameraKeys, 8, 9.5f, {15, 35, -10}, {0, 0, 0}},
        {SurfaceCameraKeys, 8, 7.5f, {0, 0, 20}, {0.5f, -0.5f, -0.5f}},
    };
    for (const auto& c : cases) {
        float got[16], want[16];
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        Fractals_SetCamera(c.keys, c.count, c.seconds);
        glGetFloatv(GL_MODELVIEW_MATRIX, got);
        glLoadIdentity();
        // The expected matrix comes from GLU with the blended eye and centre, so the keys and the
        // blending are what is tested.
        gluLookAt(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], 0, 1, 0);
        glGetFloatv(GL_MODELVIEW_MATRIX, want);
        for (int k = 0; k < 16; k++) EXPECT_NEAR(got[k], want[k], 1e-4) << c.seconds << " s, element " << k;
    }
}

// Each phase restarts timer 0 and ends on its order; the field is filled
// when phase 3 starts. The clock moves 100 ms a frame.
TEST_F(Fractals, PhasesEndOnTheirOrders)
{
    // Each row holds the order set after the frame and the phase that frame belongs to. Order 24
    // set after frame 2 ends phase 1, so frame 3 is the first of phase 2; 28, 29 and 30 end the
    // others.
    const struct { int order; int phase; } frames[] = {
        {22, 1}, {23, 1}, {24, 1}, {27, 2}, {28, 2}, {28, 3}, {29, 3}, {29, 4}, {29, 4}, {30, 4},
    };
    const int count = sizeof frames / sizeof frames[0];
    // An earlier test may have filled the global field, and the infinity left behind would make
    // phases 1 and 2 look filled.
    Mc_ClearField(FractalsField);
    Harness_SetClock(100000, 22);
    int phaseStart = 0, lastPhase = 1, seen = 0;
    int result = Harness_Run(Scene_Fractals, [&](int frame) {
        seen = frame + 1;
        // The frame is counted before this return, so a scene that runs past the table fails the
        // count below.
        if (frame >= count) return;
        if (frames[frame].phase != lastPhase) phaseStart = frame, lastPhase = frames[frame].phase;
        // The first frame of a phase must read 0: frame 3 reads 0 and frame 4 reads 100.
        EXPECT_EQ(Timer_Elapsed(0), (frame - phaseStart) * 100) << "frame " << frame;
        bool filled = std::isinf(FractalsField[12 * 576 + 12 * 24 + 12]);
        EXPECT_EQ(filled, frames[frame].phase >= 3) << "frame " << frame;
        Harness_SetClock(100000 + (frame + 1) * 100, frames[frame].order);
    }, 50);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen, count);
}

TEST_F(Fractals, EveryPhaseDrawsOneFrameWhenTheSongIsAlreadyPast)
{
    Harness_SetClock(175000, 30);
    int frames = 0;
    EXPECT_EQ(Harness_Run(Scene_Fractals, [&](int frame) { frames = frame + 1; }, 20), 1);
    // A phase looks at the order only after drawing, so order 30 still lets each of the four show
    // one frame.
    EXPECT_EQ(frames, 4);
}

// The level handed to the polygoniser is read back from its cell indices.
// Each step is one frame: timer 0 of its phase, the level it must use, and
// the order the song shows after it.
TEST_F(Fractals, IsoLevelFallsOnTimeInPhasesThreeAndFour)
{
    // The clock stands at Phase4 when order 29 ends phase 3, so timer 0 restarts there and the
    // later steps count from it.
    const int T = 160000, Phase4 = T + 7000;
    // Phase 3 falls by 0.1 a second from 1.3 and stops at 1.0 after 3000 ms. Phase 4 takes 5000 ms
    // to go from 1.0 to 0.9 and stays there.
    const struct { int e; float level; int orderAfter; } steps[] = {
        {0, 1.3f, 28}, {900, 1.21f, 28}, {1000, 1.2f, 28}, {2000, 1.1f, 28}, {3000, 1.0f, 28}, {6000, 1.0f, 29},
        {0, 1.0f, 29}, {2500, 0.95f, 29}, {5000, 0.9f, 29}, {8000, 0.9f, 30},
    };
    const int count = sizeof steps / sizeof steps[0];
    static unsigned char drawn[McCells];
    int checked = 0;
    Harness_SetClock(T, 28);   // phases 1 and 2 pass in one frame each
    int result = Harness_Run(Scene_Fractals, [&](int frame) {
        // Frames 0 and 1 belong to phases 1 and 2, so step 0 is frame 2.
        int s = frame - 2;
        if (s < 0 || s >= count) return;
        // Copied first, because Mc_Classify writes its own result into the same array.
        std::memcpy(drawn, McCubeIndex, sizeof drawn);
        Mc_Classify(FractalsField, steps[s].level);
        EXPECT_EQ(std::memcmp(drawn, McCubeIndex, sizeof drawn), 0) << "step " << s;
        int cut = 0;
        // Index 0 or 255 means all eight corners lie on one side of the level, so no surface
        // crosses the cell. Levels 1.3 and 1.21 are above the peak of 1.206 and cut nothing; 1.2
        // is the first that does.
        for (unsigned char c : drawn) cut += c != 0 && c != 255;
        EXPECT_EQ(cut > 0, steps[s].level < 1.206f) << "step " << s;
        checked++;
        // The last step has no successor, so it keeps its own time and only its order, 30, ends
        // the scene.
        int next = s + 1 < count ? s + 1 : s;
        Harness_SetClock((next < 6 ? T : Phase4) + steps[next].e, steps[s].orderAfter);
    }, 20);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(checked, count);
}

// Quitting in each phase (tests/quit_test.cpp checks the lists and state):
// the pyramids drew their starts once, and nothing was printed.
TEST_F(Fractals, PyramidsDrawThreeNumbersEachWhicheverPhaseIsLeft)
{
    // Each order ends the phases before the wanted one after a frame apiece, so frame p is the
    // first of phase p + 1. With order 28, frames 0 and 1 pass phases 1 and 2, and frame 2 quits
    // in phase 3.
    const int quitOrders[] = {22, 24, 28, 29};   // entering phases 1 to 4
    for (int p = 0; p < 4; p++) {
        uint32_t seed = 0x1234u + p;
        RandState = seed;
        Harness_SetClock(130000, quitOrders[p]);
        testing::internal::CaptureStderr();
        int result = Harness_Run(Scene_Fractals, [&](int frame) {
            if (frame == p) GL32_PostQuit();
        }, 20);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0) << "phase " << p + 1;
        EXPECT_EQ(err.find("part4"), std::string::npos) << err;
        // 125 pyramids times three. The total is the same for each exit, so no phase may draw
        // numbers of its own.
        EXPECT_EQ(RandState, LcgAfter(seed, 375)) << "three draws per pyramid";
    }
    // The first pyramid's start from the generator's first three numbers.
    RandState = 1;
    Fractals_FillStarts();
    // Seed 1 yields 41, 18467 and 6334, so the start is (-9, 17, -16), drawn in the order x, y, z.
    EXPECT_EQ(PyramidStartPositions[0].x, 41 % 100 - 50);
    EXPECT_EQ(PyramidStartPositions[0].y, 18467 % 100 - 50);
    EXPECT_EQ(PyramidStartPositions[0].z, 6334 % 100 - 50);
}
