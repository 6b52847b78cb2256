// Scene 9 on a clock the test drives: the word ladder, the word's width
// from the glyph advances, the sphere list and its three paths, the four
// phases with the word index, caption and veil, and quitting in each phase.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "music/music.h"
#include "scenes/scenes.h"
#include "scenes/wordmorph.h"
#include "tests/support/feedback.h"
#include "tests/support/frame_checks.h"
#include "tests/support/scene_harness.h"
#include "toolkit/font.h"
#include "toolkit/ico.h"
#include "toolkit/random.h"

namespace {

class WordMorphDrawing : public FeedbackTest {
protected:
    void SetUp() override
    {
        FeedbackTest::SetUp();
        Font_BuildGlyphs();
        Ico_ComputeFaceNormals();
        Geo_Build();
    }
};

using WordMorph = HarnessTest;

bool White(const FeedbackVertex& v)
{
    return v.color[0] == 1 && v.color[1] == 1 && v.color[2] == 1 && v.color[3] == 1;
}

// A glyph quad read back from feedback: Mesa splits quad a, b, c, d into
// (a, b, d) and (b, c, d); b is the top left corner with (texLeft, texTop).
struct Letter {
    char c;
    float left, bottom, top;
};

// The white glyph quads a frame or a call starts with, up to the first
// primitive of another colour.
std::vector<Letter> Letters(const std::vector<FeedbackPrimitive>& prims)
{
    std::vector<Letter> out;
    for (size_t i = 0; i + 1 < prims.size(); i += 2) {
        const auto& t1 = prims[i];
        const auto& t2 = prims[i + 1];
        if (t1.token != GL_POLYGON_TOKEN || t1.v.size() != 3 || !White(t1.v[0])) break;
        EXPECT_EQ(t2.v.size(), 3u) << "glyph quad " << i / 2;
        const FeedbackVertex& b = t1.v[1];
        char c = '?';
        for (int g = 7; g < FontGlyphCount; g++)
            if (FontGlyphs[g].texLeft == b.tex[0] && FontGlyphs[g].texTop == b.tex[1]) c = (char)('a' + g - 7);
        out.push_back({c, b.x, t2.v[1].y, b.y});
    }
    return out;
}

std::string Text(const std::vector<Letter>& letters, size_t from, size_t count)
{
    std::string s;
    for (size_t i = from; i < from + count && i < letters.size(); i++) s += letters[i].c;
    return s;
}

float Advances(const char* word)
{
    float width = 0;
    for (int i = 0; i < 7; i++) width += FontGlyphs[Font_GlyphIndex(word[i])].advance;
    return width;
}

// Window coordinates of the 64 x 48 harness window back to the plane z = -20.
float PlaneX(float x) { return (x / 64 * 2 - 1) * 8; }
float PlaneY(float y) { return (y / 48 * 2 - 1) * 6; }

}  // namespace

TEST(WordMorphTexts, LadderOfSevenLetterWordsEndsInTheGroupName)
{
    EXPECT_STREQ(MorphWords[7], "corvane");
    for (int w = 0; w < 8; w++) {
        ASSERT_EQ(std::strlen(MorphWords[w]), 7u) << w;
        for (int i = 0; i < 7; i++) EXPECT_TRUE(MorphWords[w][i] >= 'a' && MorphWords[w][i] <= 'z') << w;
        if (w == 0) continue;
        int changed = 0;
        for (int i = 0; i < 7; i++) changed += MorphWords[w][i] != MorphWords[w - 1][i];
        EXPECT_EQ(changed, 1) << MorphWords[w - 1] << " -> " << MorphWords[w];
    }
    EXPECT_STREQ(MorphCaption, "c o r v a n e");
}

TEST_F(WordMorphDrawing, WordIsCentredAndAsWideAsItsGlyphAdvances)
{
    const struct { int index; float scale; int shown; } cases[] = {
        {0, 1.0f, 0}, {3, 2.5f, 3}, {7, 0.5f, 7}, {8, 1.0f, 7}, {100, 2.0f, 7}, {-1, 1.0f, 0},
    };
    Feedback_ObjectView(16);
    for (const auto& c : cases) {
        auto letters = Letters(Feedback_Capture([&] { Morph_DrawWord(c.index, c.scale); }));
        ASSERT_EQ(letters.size(), 7u) << "index " << c.index;
        EXPECT_EQ(Text(letters, 0, 7), MorphWords[c.shown]) << "index " << c.index;
        float width = Advances(MorphWords[c.shown]);
        EXPECT_NEAR(letters[0].left, -0.5f * width * c.scale, 1e-4) << "index " << c.index;
        EXPECT_NEAR(letters[0].bottom, -0.5f * c.scale, 1e-4) << "index " << c.index;
        EXPECT_NEAR(letters[0].top, 0.5f * c.scale, 1e-4) << "index " << c.index;
        const Glyph& last = FontGlyphs[Font_GlyphIndex(MorphWords[c.shown][6])];
        EXPECT_NEAR(letters[6].left + last.advance * c.scale, 0.5f * width * c.scale, 1e-4)
            << "the word ends as far right as it starts left";
    }
    GLint depth = -1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1) << "matrix popped";
}

TEST_F(WordMorphDrawing, SphereListFillsThenOutlinesAllGeodesicTriangles)
{
    GLuint list = glGenLists(1);
    Morph_BuildSphereList(list);
    Feedback_ObjectView(16);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);   // the list sets its own modes
    auto prims = Feedback_Capture([&] { glCallList(list); });
    ASSERT_EQ(prims.size(), 180u + 540u);
    for (int t = 0; t < 180; t++) {
        ASSERT_EQ(prims[t].token, GL_POLYGON_TOKEN) << t;
        for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(prims[t].v[k].x, GeoVertices[3 * t + k].x) << t;
        EXPECT_FLOAT_EQ(prims[t].v[0].color[3], 0.5f);
        EXPECT_FLOAT_EQ(prims[t].v[0].color[2], 0.7f);
    }
    for (size_t i = 180; i < prims.size(); i++) {
        ASSERT_TRUE(prims[i].token == GL_LINE_TOKEN || prims[i].token == GL_LINE_RESET_TOKEN) << i;
        EXPECT_FLOAT_EQ(prims[i].v[0].color[0], 0.6f);
        EXPECT_FLOAT_EQ(prims[i].v[0].color[3], 1.0f);
    }
    GLint mode[2];
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
    EXPECT_EQ(mode[1], GL_FILL);
    glDeleteLists(list, 1);
}

TEST_F(WordMorphDrawing, SpheresFollowTheirThreePathsScaledAsAWhole)
{
    // The angles: t times the float constants, formed in double; only a is
    // rounded to a float. Late in the song a float product would move sphere
    // 1 by about 1e-4.
    auto at = [](double t) {
        double a = (float)(t * 0.005f);
        return std::vector<double>{
            2 * std::sin(t * 0.01f), 2 * std::sin(a), 2 * std::cos(t * 0.008333334f),
            2 * std::cos(t * 0.0045454544f), 2 * std::sin(t * 0.006666667f), 2 * std::cos(t * 0.0055555557f),
            2 * std::sin(t * 0.006666667f), 2 * std::cos(a), 2 * std::cos(t * 0.008333334f)};
    };
    const struct { float t, scale; } cases[] = {
        {0, 1}, {0, 3}, {1000, 1}, {61234.5f, 2.5f}, {110579, 1}, {119999.5f, 3}};
    GLuint list = glGenLists(1);
    Morph_BuildSphereList(list);
    Feedback_ObjectView(32);
    for (const auto& c : cases) {
        auto prims = Feedback_Capture([&] { Morph_DrawSpheres(list, c.scale, c.t); });
        ASSERT_EQ(prims.size(), 3u * 720) << c.t;
        std::vector<double> p = at(c.t);
        for (int s = 0; s < 3; s++) {
            const FeedbackVertex& v = prims[s * 720].v[0];
            const Vector3& g = GeoVertices[0];
            EXPECT_NEAR(v.x, (g.x + p[3 * s]) * c.scale, 3e-5) << "sphere " << s + 1 << " t " << c.t;
            EXPECT_NEAR(v.y, (g.y + p[3 * s + 1]) * c.scale, 3e-5) << "sphere " << s + 1 << " t " << c.t;
            EXPECT_NEAR(v.z, (g.z + p[3 * s + 2]) * c.scale, 3e-5) << "sphere " << s + 1 << " t " << c.t;
        }
    }
    GLint depth = -1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1) << "matrices popped";
    glDeleteLists(list, 1);
}

// Entry at 10000 ms, order 39. Row k: the clock that callback k sets (for
// frame k's end test and frame k + 1), then what frame k shows.
TEST_F(WordMorph, PhasesStepTheWordThenScrollTheCaptionAndFadeToWhite)
{
    struct Step { int time, order, row; const char* word; float captionX; float veil; };
    const Step script[] = {
        {10500, 39, 16, nullptr, 0, -1},        // 0 phase 1 ends: timer 1 at 10500
        {10799, 39, 20, "packing", 0, -1},      // 1 phase 2, E1 = 0
        {10800, 39, 20, "packing", 0, -1},      // 2 E1 = 299
        {12600, 39, 30, "parking", 0, -1},      // 3 E1 = 300
        {12700, 40, 0, "corvane", 0, -1},       // 4 E1 = 2100; order 40 ends phase 2
        {13300, 40, 10, "corvane", 99, -1},     // 5 phase 3: caption at x = 8, off the view
        {13300, 40, 48, "corvane", 6, -1},      // 6 E1 = 600: caption at 6; row 48 ends phase 3
        {13800, 40, 50, "corvane", 6, 0},       // 7 phase 4: veil alpha 0
        {14300, 40, 60, "corvane", 4.333333f, 0.5f},   // 8 E1 = 1100, E2 = 500
        {14400, 41, 0, nullptr, 0, 1},          // 9 E2 = 1000: all white; order 41 ends
    };
    SyncFlags[7] = 1;
    ASSERT_TRUE(LiveLists().empty());
    Harness_SetClock(10000, 39, 0);
    std::vector<std::vector<FeedbackPrimitive>> frames(10);
    GLubyte corner[4] = {}, centre[4] = {};
    int count = 0;
    int result = Harness_Run(Scene_WordMorph, [&](int frame) {
        count = frame + 1;
        if (frame >= 1 && frame <= 8) frames[frame] = Frame_Primitives(Harness_EndFeedback());
        if (frame == 9) {
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
            glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        }
        if (frame < 10) Harness_SetClock(script[frame].time, script[frame].order, script[frame].row);
        if (frame < 8) Harness_BeginFeedback();
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(SyncFlags[7], 0) << "flags cleared on entry";

    for (int f = 1; f <= 8; f++) {
        auto letters = Letters(frames[f]);
        ASSERT_GE(letters.size(), 7u) << "frame " << f;
        EXPECT_EQ(Text(letters, 0, 7), script[f].word) << "frame " << f;
        float scale = (script[f - 1].time - 10000) * 0.001f;   // E0 of frame f
        EXPECT_NEAR(PlaneY(letters[0].top) - PlaneY(letters[0].bottom), scale, 1e-3) << "frame " << f;
        // The caption's visible letters: c and o at E1 = 600, more later.
        if (script[f].captionX == 0) {
            EXPECT_EQ(letters.size(), 7u) << "frame " << f << ": no caption";
        } else if (script[f].captionX > 8) {
            EXPECT_EQ(letters.size(), 7u) << "frame " << f << ": caption still right of the view";
        } else {
            ASSERT_GE(letters.size(), 9u) << "frame " << f;
            EXPECT_EQ(Text(letters, 7, 2), "co") << "frame " << f;
            EXPECT_NEAR(PlaneX(letters[7].left), script[f].captionX, 1e-3) << "frame " << f;
            EXPECT_NEAR(PlaneY(letters[7].bottom), -0.5, 1e-3) << "frame " << f;
        }
        // The veil is the frame's last polygon pair, over the whole view.
        const FeedbackPrimitive& last = frames[f].back();
        bool veil = last.token == GL_POLYGON_TOKEN && last.v[0].color[0] == 1 && last.v[0].color[1] == 1;
        EXPECT_EQ(veil, script[f].veil >= 0) << "frame " << f;
        if (veil) {
            EXPECT_NEAR(last.v[0].color[3], script[f].veil, 1e-6) << "frame " << f;
        }
    }
    for (GLubyte* px : {corner, centre}) {
        EXPECT_EQ(px[0], 255);
        EXPECT_EQ(px[1], 255);
        EXPECT_EQ(px[2], 255);
    }
    EXPECT_TRUE(LiveLists().empty()) << "sphere list deleted";
    EXPECT_EQ(Harness_AttribDepth(), 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(WordMorph, SphereScaleGrowsForThreeSecondsFromEntryThenHolds)
{
    // Phase 2 frames 2000, 3000 and 4500 ms after entry. The first sphere
    // polygon after the word belongs to sphere 1: each of its corners must be
    // a geodesic vertex at the expected scale, projected into the window.
    const struct { int time; float scale; } cases[] = {{12000, 2.0f}, {13000, 3.0f}, {14500, 3.0f}};
    Harness_SetClock(10000, 39, 0);
    std::vector<std::vector<FeedbackPrimitive>> frames(4);
    int result = Harness_Run(Scene_WordMorph, [&](int frame) {
        if (frame >= 2) frames[frame - 1] = Frame_Primitives(Harness_EndFeedback());
        if (frame == 0) Harness_SetClock(10000, 39, 16);
        if (frame >= 1 && frame <= 3) {
            Harness_SetClock(cases[frame - 1].time, 39, 20);
            Harness_BeginFeedback();
        }
        if (frame == 4) GL32_PostQuit();
    });
    EXPECT_EQ(result, 0);
    auto nearest = [](const FeedbackVertex& v, float scale, double t) {
        double off[3] = {2 * std::sin(t / 100), 2 * std::sin(t / 200), 2 * std::cos(t / 120)};
        double best = 1e9;
        for (const Vector3& g : GeoVertices) {
            double x = scale * (g.x + off[0]), y = scale * (g.y + off[1]), z = scale * (g.z + off[2]) - 20;
            double wx = (x / -z / 0.4 + 1) * 32, wy = (y / -z / 0.3 + 1) * 24;
            best = std::min(best, std::hypot(wx - v.x, wy - v.y));
        }
        return best;
    };
    for (int k = 0; k < 3; k++) {
        const auto& prims = frames[k + 1];
        size_t first = 0;
        while (first < prims.size() && White(prims[first].v[0])) first++;
        ASSERT_LT(first, prims.size()) << cases[k].time;
        ASSERT_FLOAT_EQ(prims[first].v[0].color[3], 0.5f) << "a sphere's fill";
        double t = cases[k].time * 0.5;
        for (const FeedbackVertex& v : prims[first].v) {
            EXPECT_LT(nearest(v, cases[k].scale, t), 0.01) << cases[k].time;
            EXPECT_GT(nearest(v, (cases[k].time - 10000) * 0.001f + 0.5f, t), 0.01) << "not a larger scale";
        }
    }
}

TEST_F(WordMorph, QuitInAnyPhaseDeletesTheListAndRestoresAttributes)
{
    // The clock steps that lead into phases 2, 3 and 4 in turn.
    const struct { int order, row; } into[] = {{39, 16}, {40, 0}, {40, 48}};
    for (int phase = 1; phase <= 4; phase++) {
        Harness_SetClock(10000, 39, 0);
        int frames = 0;
        uint32_t rand = RandState;
        int result = Harness_Run(Scene_WordMorph, [&](int frame) {
            frames = frame + 1;
            if (frame < phase - 1) Harness_SetClock(10000 + 100 * frame, into[frame].order, into[frame].row);
            else GL32_PostQuit();
        });
        EXPECT_EQ(result, 0) << "phase " << phase;
        EXPECT_EQ(frames, phase) << "phase " << phase << ": no frame after the quit";
        EXPECT_TRUE(LiveLists().empty()) << "phase " << phase;
        EXPECT_EQ(Harness_AttribDepth(), 0) << "phase " << phase;
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "phase " << phase;
        EXPECT_EQ(RandState, rand) << "the scene draws nothing from the generator";
    }
}
