// Scene 11: the greeted names, the inside-out torus, the face beams, the
// frame kept across the swap, and on a clock the test drives the typing,
// the random face changes, the fade and both ways out.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "music/music.h"
#include "scenes/greetings.h"
#include "scenes/scenes.h"
#include "shell/demo.h"
#include "tests/support/feedback.h"
#include "tests/support/frame_checks.h"
#include "tests/support/reference_random.h"
#include "tests/support/scene_harness.h"
#include "toolkit/font.h"
#include "toolkit/ico.h"
#include "toolkit/motion.h"
#include "toolkit/random.h"

namespace {

class GreetingsDrawing : public FeedbackTest {
protected:
    void SetUp() override
    {
        FeedbackTest::SetUp();
        Ico_ComputeFaceNormals();
    }
};

using Greetings = HarnessTest;

const int M = 32, N = 16;

double Dot(const Vector3& a, double x, double y, double z) { return a.x * x + a.y * y + a.z * z; }

// The letters typed in a frame: glyph quads are the polygon pairs whose
// second corner carries a glyph's (texLeft, texTop); Mesa splits a quad
// a, b, c, d into (a, b, d) and (b, c, d).
std::string Typed(const std::vector<FeedbackPrimitive>& prims)
{
    std::string s;
    for (size_t i = 0; i + 1 < prims.size(); i++) {
        if (prims[i].token != GL_POLYGON_TOKEN || prims[i].v.size() != 3) continue;
        const FeedbackVertex& b = prims[i].v[1];
        for (int g = 7; g < FontGlyphCount; g++) {
            if (FontGlyphs[g].texLeft == b.tex[0] && FontGlyphs[g].texTop == b.tex[1]) {
                s += (char)('A' + g - 7);
                i++;
                break;
            }
        }
    }
    return s;
}


}  // namespace

TEST(GreetingsTexts, TwentySevenNamesThenABlankSlotTypedBeforeTheFade)
{
    int typingMs = 0;
    for (int g = 0; g < 27; g++) {
        size_t length = std::strlen(GreetingNames[g]);
        EXPECT_GE(length, 5u) << g;
        EXPECT_LE(length, 12u) << g;
        for (size_t i = 0; i < length; i++)
            EXPECT_TRUE((GreetingNames[g][i] >= 'A' && GreetingNames[g][i] <= 'Z') || GreetingNames[g][i] == ' ')
                << GreetingNames[g];
        EXPECT_NE(GreetingNames[g][0], ' ') << g;
        for (int h = 0; h < g; h++) EXPECT_STRNE(GreetingNames[g], GreetingNames[h]);
        typingMs += (int)(length + 1) * 75;
    }
    EXPECT_STREQ(GreetingNames[27], "           ");
    // One character per 75 ms plus one held: the list is through as the
    // picture fades (16 s to 17.3 s), about 16.4 s after the scene starts.
    EXPECT_GE(typingMs, 16000);
    EXPECT_LE(typingMs, 16800);
}

TEST(GreetingsTorus, InsideOutMeshOnTheRingAroundZ)
{
    static Vector3 v[(M + 1) * (N + 1)], n[M * N];
    const struct { int sign; double side; } cases[] = {{-1, 1}, {1, -1}};
    for (const auto& c : cases) {
        TorusMesh_Build(M, N, 16.0f, 8.0f, v, n, c.sign);
        for (int i = 0; i <= M; i++) {
            for (int j = 0; j <= N; j++) {
                const Vector3& p = v[i * (N + 1) + j];
                double phi = j * 6.283184 / N, theta = i * 6.283184 / M;
                EXPECT_NEAR(std::hypot(p.x, p.y), 16 + 8 * std::cos(phi), 1e-4) << i << "," << j;
                EXPECT_NEAR(p.z, 8 * std::sin(phi), 1e-4) << i << "," << j;
                EXPECT_NEAR(std::atan2(p.y, p.x), std::remainder(theta, 2 * M_PI), 1e-4) << i << "," << j;
                // Angles and ring radius in double, each coordinate rounded once.
                double turn = 6.283184f, th = i * turn / M, ph = j * turn / N, ring = 16 + 8 * std::cos(ph);
                EXPECT_EQ(p.x, (float)(std::cos(th) * ring)) << i << "," << j;
                EXPECT_EQ(p.y, (float)(std::sin(th) * ring)) << i << "," << j;
                EXPECT_EQ(p.z, (float)(8 * std::sin(ph))) << i << "," << j;
            }
        }
        // The seams almost meet: the angle is a hair under a full turn.
        EXPECT_NEAR(v[M * (N + 1)].x, v[0].x, 1e-3);
        EXPECT_NE(v[M * (N + 1)].y, v[0].y);
        for (int i = 0; i < M; i++) {
            for (int j = 0; j < N; j++) {
                const Vector3& nn = n[i * N + j];
                const Vector3 *p = &v[i * (N + 1) + j], *q = p + (N + 1);
                EXPECT_NEAR(std::sqrt(Dot(nn, nn.x, nn.y, nn.z)), 1, 1e-5);
                // Towards the tube's centre line for sign -1, away for +1.
                double mx = (p[0].x + q[1].x) / 2, my = (p[0].y + q[1].y) / 2, mz = (p[0].z + q[1].z) / 2;
                double r = std::hypot(mx, my), cx = mx / r * 16, cy = my / r * 16;
                EXPECT_GT(c.side * Dot(nn, cx - mx, cy - my, -mz), 0) << "quad " << i << "," << j;
                // The quad P(i,j), P(i,j+1), P(i+1,j+1) turns counter-clockwise about its normal.
                double ax = p[1].x - p[0].x, ay = p[1].y - p[0].y, az = p[1].z - p[0].z;
                double bx = q[1].x - p[0].x, by = q[1].y - p[0].y, bz = q[1].z - p[0].z;
                EXPECT_GT(-c.sign *
                              Dot(nn, ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx), 0)
                    << "quad " << i << "," << j;
            }
        }
    }
}

TEST_F(GreetingsDrawing, TorusDrawsEveryQuadInMeshOrder)
{
    static Vector3 v[(M + 1) * (N + 1)], n[M * N];
    TorusMesh_Build(M, N, 16.0f, 8.0f, v, n, -1);
    Feedback_ObjectView(32);
    auto quads = Feedback_Quads(Feedback_Capture([&] { TorusMesh_Draw(M, N, v, n); }));
    ASSERT_EQ(quads.size(), (size_t)(M * N));
    const struct { int i, j; } cases[] = {{0, 0}, {0, 15}, {17, 4}, {31, 15}};
    for (const auto& c : cases) {
        const auto& q = quads[c.i * N + c.j];
        const int at[4] = {c.i * (N + 1) + c.j, c.i * (N + 1) + c.j + 1, (c.i + 1) * (N + 1) + c.j + 1,
                           (c.i + 1) * (N + 1) + c.j};
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(q[k].x, v[at[k]].x, 1e-4) << c.i << "," << c.j << " corner " << k;
            EXPECT_NEAR(q[k].y, v[at[k]].y, 1e-4) << c.i << "," << c.j << " corner " << k;
            EXPECT_NEAR(q[k].z, v[at[k]].z, 1e-4) << c.i << "," << c.j << " corner " << k;
        }
    }
}

TEST_F(GreetingsDrawing, BeamWidensFromTheFaceOutAlongItsNormal)
{
    Feedback_ObjectView(64);
    for (int face : {0, 7, 19}) {
        auto tris = Feedback_Capture([&] { Ico_DrawFaceBeam(face); });
        ASSERT_EQ(tris.size(), 8u) << "three side walls of two triangles, the face and its far copy";
        const Vector3& nn = IcoFaceNormals[face];
        for (int k = 0; k < 3; k++) {
            const Vector3& a = IcoVertices[IcoFaces[face][k]];
            const FeedbackVertex& inner = tris[6].v[k];
            const FeedbackVertex& outer = tris[7].v[k];
            EXPECT_NEAR(inner.x, a.x, 1e-4) << face;
            EXPECT_NEAR(inner.z, a.z, 1e-4) << face;
            EXPECT_NEAR(outer.x, a.x * 5 + nn.x * 32, 1e-3) << face;
            EXPECT_NEAR(outer.y, a.y * 5 + nn.y * 32, 1e-3) << face;
            EXPECT_NEAR(outer.z, a.z * 5 + nn.z * 32, 1e-3) << face;
        }
        // The walls join only these six corners.
        for (int w = 0; w < 6; w++) {
            for (const FeedbackVertex& p : tris[w].v) {
                bool corner = false;
                for (int k = 0; k < 3; k++)
                    for (const FeedbackVertex* q : {&tris[6].v[k], &tris[7].v[k]})
                        corner |= std::fabs(p.x - q->x) + std::fabs(p.y - q->y) + std::fabs(p.z - q->z) < 1e-3;
                EXPECT_TRUE(corner) << "face " << face << " wall triangle " << w;
            }
        }
    }
}

// Keeping and restoring the frame, for any viewport: the kept frame exactly
// where nothing was drawn since the depth clear, black before anything is
// kept or after the view changed size, and whatever was drawn left alone.
TEST(GreetingsFrame, RestoreFillsTheUncoveredPixelsWithTheKeptFrame)
{
    ASSERT_EQ(GL32_Init("Quillory", 100, 75, 0, Reshape), 0);
    Greetings_OpenFrameStore();
    const struct { int w, h; } views[] = {{100, 50}, {64, 48}, {37, 21}, {100, 75}};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (const auto& view : views) {
        Reshape(view.w, view.h);
        std::vector<GLubyte> pattern(view.w * view.h * 3), px(pattern.size());
        for (int y = 0; y < view.h; y++)
            for (int x = 0; x < view.w; x++) {
                GLubyte* p = &pattern[(y * view.w + x) * 3];
                p[0] = (GLubyte)(x * 7 + y), p[1] = (GLubyte)(y * 11 + x * 3), p[2] = (GLubyte)(x ^ y);
            }
        // A cover over the left half of the view, in front of the overlay plane.
        auto drawOver = [&](bool cover) {
            glClearColor(1, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            if (cover) {
                glLoadIdentity();
                glColor3ub(10, 200, 30);
                glTranslatef(0, 0, -19);
                glRectf(-8, -6, 0, 6);
                glLoadIdentity();
            }
            Greetings_RestoreFrame();
            glDisable(GL_DEPTH_TEST);
            glReadPixels(0, 0, view.w, view.h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        };
        const GLubyte coverColour[3] = {10, 200, 30}, black[3] = {0, 0, 0};
        auto wrongPixels = [&](const GLubyte* uncovered, bool byPattern, bool cover) {
            int wrong = 0;
            for (int y = 0; y < view.h; y++)
                for (int x = 0; x < view.w; x++) {
                    size_t i = (size_t)(y * view.w + x) * 3;
                    bool covered = cover && x < view.w / 2;
                    const GLubyte* want = covered ? coverColour : byPattern ? &pattern[i] : uncovered;
                    wrong += std::memcmp(&px[i], want, 3) != 0;
                }
            return wrong;
        };
        for (bool cover : {false, true}) {
            drawOver(cover);
            EXPECT_EQ(wrongPixels(black, false, cover), 0) << view.w << "x" << view.h << ": nothing kept at this size";
        }

        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRasterPos2f(-1, -1);   // the view's lower left pixel
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glDrawPixels(view.w, view.h, GL_RGB, GL_UNSIGNED_BYTE, pattern.data());
        Greetings_KeepFrame();
        for (bool cover : {false, true}) {
            drawOver(cover);
            EXPECT_EQ(wrongPixels(nullptr, true, cover), 0) << view.w << "x" << view.h << (cover ? " half covered" : "");
        }
    }
    EXPECT_EQ(Harness_AttribDepth(), 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint func;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LESS);
    Greetings_CloseFrameStore();
    GL32_Kill();
}

// Entry at 300000 ms. Row k: the song time callback k sets, then the
// letters frame k shows: each frame draws the count the one before computed.
TEST_F(Greetings, NamesAreTypedOneCharacterPer75MsAndReplacedAfterTheirLast)
{
    struct Step { int ms; const char* typed; };
    const Step script[] = {
        {74, ""},     // 0 E2 = 0
        {75, ""},     // 1 E2 = 74: still 0
        {200, ""},    // 2 E2 = 75: 1 for the next frame
        {449, "O"},   // 3
        {450, "OC"},  // 4 E2 = 449: 5.99 characters, not yet 6
        {525, "OCHRE"},   // 5 E2 = 450: 6 >= 5 + 1, replaced; timer 2 restarts
        {600, ""},    // 6 the next name from 0
        {0, "T"},     // 7
    };
    const int entry = 300000;
    Harness_SetClock(entry, 47, 0);
    std::vector<std::string> typed(8);
    int result = Harness_Run(Scene_Greetings, [&](int frame) {
        if (frame >= 1 && frame <= 7) typed[frame] = Typed(Frame_Primitives(Harness_EndFeedback()));
        if (frame < 7) {
            Harness_SetClock(entry + script[frame].ms, 47, 0);
            Harness_BeginFeedback();
        } else {
            GL32_PostQuit();
        }
    });
    EXPECT_EQ(result, 0);
    for (int f = 1; f <= 7; f++) EXPECT_EQ(typed[f], script[f].typed) << "frame " << f;
}

TEST_F(Greetings, AfterTheLastNameTheBlankSlotIsRetypedForever)
{
    // A jump of 2 s replaces the name in the same frame: one slot per frame.
    // After frame 26 slot 26 is up; 300 ms later four of its letters show.
    // Long after, the blank slot 27 is typed again and again.
    int t = 300000;
    Harness_SetClock(t, 47, 0);
    std::string late, last;
    int result = Harness_Run(Scene_Greetings, [&](int frame) {
        if (frame == 28) late = Typed(Frame_Primitives(Harness_EndFeedback()));
        if (frame == 71) {
            last = Typed(Frame_Primitives(Harness_EndFeedback()));
            GL32_PostQuit();
            return;
        }
        t += frame == 26 || frame == 69 ? 300 : 2000;
        Harness_SetClock(t, 47, 0);
        if (frame == 27 || frame == 70) Harness_BeginFeedback();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(late, std::string(GreetingNames[26], 4));
    EXPECT_EQ(last, "") << "slot 27 shows nothing";
}

TEST_F(Greetings, FacesChangeAtRandomEvery250MsOrWithReducedMotionEverySecond)
{
    // Timer 1 starts at entry; a frame with more than 250 ms (reduced
    // motion: 1000 ms) on it restarts it and, per face, draws rand() % 3
    // and, on a 2, rand() % 20.
    const int entry = 300000;
    struct Step { int ms; bool draws; };
    const struct { bool reduced; std::vector<Step> script; } cases[] = {
        {false, {{0, false}, {250, false}, {251, true}, {400, false}, {600, true}, {852, true}, {1102, false}}},
        {true, {{0, false}, {251, false}, {1000, false}, {1001, true}, {1500, false}, {2002, true}, {2100, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reduced ? "reduced motion" : "as designed");
        Motion_SetReduced(c.reduced);
        Rand_Seed(2);
        for (int i = 0; i < 26665; i++) Rand_Next();   // as scene 10 leaves it
        ReferenceLcg lcg{RandState};
        int expected[3] = {0, 5, 3};
        const int frames = (int)c.script.size();
        Harness_SetClock(entry, 47, 0);
        int result = Harness_Run(Scene_Greetings, [&](int frame) {
            if (c.script[frame].draws)
                for (int& face : expected)
                    if (lcg.Next() % 3 == 2) face = lcg.Next() % 20;
            EXPECT_EQ(RandState, lcg.state) << "frame " << frame;
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(GreetingFaces[k], expected[k]) << "frame " << frame << " face " << k;
            if (frame + 1 < frames) Harness_SetClock(entry + c.script[frame + 1].ms, 47, 0);
            else GL32_PostQuit();
        });
        EXPECT_EQ(result, 0);
        EXPECT_NE(expected[0] * 400 + expected[1] * 20 + expected[2], 0 * 400 + 5 * 20 + 3) << "the faces did change";
    }
    Motion_SetReduced(false);
}

TEST_F(Greetings, FadeToWhiteFrom16sOpaqueFrom17275Ms)
{
    // The veil is the frame's last polygon; its alpha is (E0 - 16000) / 5.
    const struct { int e0; int alpha; } script[] = {
        {16000, -1}, {16005, 1}, {16640, 128}, {17274, 254}, {17275, 255}, {20000, 255},
    };
    const int entry = 300000;
    Harness_SetClock(entry, 47, 0);
    std::vector<std::vector<FeedbackPrimitive>> frames(7);
    int result = Harness_Run(Scene_Greetings, [&](int frame) {
        if (frame >= 1) frames[frame] = Frame_Primitives(Harness_EndFeedback());
        if (frame < 6) {
            Harness_SetClock(entry + script[frame].e0, 49, 0);
            Harness_BeginFeedback();
        } else {
            Harness_SetClock(entry + 21000, 50, 0);
        }
    });
    EXPECT_EQ(result, 1) << "order 50 ends the scene";
    for (int f = 1; f <= 6; f++) {
        const FeedbackPrimitive& veil = frames[f].back();
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const auto& v : veil.v) {
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        }
        bool whole = veil.token == GL_POLYGON_TOKEN && veil.v[0].color[0] == 1 && veil.v[0].color[2] == 1 &&
                     x1 - x0 > 63.9f && y1 - y0 > 47.9f;
        EXPECT_EQ(whole, script[f - 1].alpha >= 0) << "E0 " << script[f - 1].e0;
        if (whole) {
            EXPECT_NEAR(veil.v[0].color[3] * 255, script[f - 1].alpha, 1e-3) << "E0 " << script[f - 1].e0;
        }
    }
}

TEST_F(Greetings, BothWaysOutLeaveTheAttributesAndNoTexture)
{
    const struct { const char* how; bool quit; int result; } cases[] = {{"order 50", false, 1}, {"quit", true, 0}};
    for (const auto& c : cases) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);   // the entry's bracket
        std::vector<GLuint> textures;
        for (GLuint n = 1; n < 64; n++)
            if (glIsTexture(n)) textures.push_back(n);
        Harness_SetClock(300000, 47, 0);
        int frames = 0;
        int result = Harness_Run(Scene_Greetings, [&](int frame) {
            frames = frame + 1;
            if (frame == 0) Harness_SetClock(305000, 49, 100);
            if (frame == 1) {
                if (c.quit) GL32_PostQuit();
                else Harness_SetClock(317500, 50, 0);
            }
        });
        EXPECT_EQ(result, c.result) << c.how;
        EXPECT_EQ(frames, 2) << c.how;
        EXPECT_EQ(Harness_AttribDepth(), 1) << c.how << ": not popped by the scene";
        std::vector<GLuint> after;
        for (GLuint n = 1; n < 64; n++)
            if (glIsTexture(n)) after.push_back(n);
        EXPECT_EQ(after, textures) << c.how << ": no texture made or left behind";
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.how;
        glPopAttrib();
    }
}
