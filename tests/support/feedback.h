// GL feedback mode made easy: run some drawing and get back what GL would
// rasterise, as a list of primitives with position, colour and texcoord.
#pragma once
#include <functional>
#include <vector>
#include <gtest/gtest.h>

struct FeedbackVertex {
    float x, y, z;          // window coordinates (see Feedback_ObjectView)
    float color[4];         // RGBA
    float tex[4];           // s, t, r, q
};

struct FeedbackPrimitive {
    int token;              // GL_POLYGON_TOKEN, GL_LINE_TOKEN, GL_LINE_RESET_TOKEN,
                            // GL_POINT_TOKEN, GL_BITMAP_TOKEN, GL_DRAW_PIXEL_TOKEN,
                            // GL_COPY_PIXEL_TOKEN or GL_PASS_THROUGH_TOKEN
    std::vector<FeedbackVertex> v;
    float passThrough;      // the value of a pass-through token
};

// Runs draw in GL_FEEDBACK mode (GL_3D_COLOR_TEXTURE) and parses the buffer.
// Polygons come back as GL reports them (Mesa splits quads into triangles)
// and after clipping and culling. Fails the current test if the buffer of
// capacity floats overflowed.
std::vector<FeedbackPrimitive> Feedback_Capture(const std::function<void()>& draw,
                                                int capacity = 1 << 22);

// Sets viewport, projection and an identity modelview so that feedback
// positions equal object coordinates for |x|, |y|, |z| <= extent (z is mapped
// back by Feedback_Capture until Feedback_WindowView is called). The
// precision is about extent * 2^-22.
void Feedback_ObjectView(float extent);
void Feedback_WindowView();

// Mesa reports a quad a, b, c, d as the triangles (a, b, d) and (b, c, d).
// Rejoins such pairs into quads in their original vertex order; fails the
// current test if the polygons are not such pairs.
std::vector<std::vector<FeedbackVertex>> Feedback_Quads(const std::vector<FeedbackPrimitive>& prims);

// All vertices of all polygon primitives, in order.
std::vector<FeedbackVertex> Feedback_PolygonVertices(const std::vector<FeedbackPrimitive>& prims);

// A fixture with a small real GL window (64x48, through GL32) for each test.
class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
