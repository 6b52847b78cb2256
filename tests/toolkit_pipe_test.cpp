#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>
#include "tests/support/feedback.h"
#include "toolkit/pipe.h"

namespace {
typedef std::tuple<float, float, float> P;
P At(const FeedbackVertex& v)
{
    return P(v.x, v.y, v.z);
}
}  // namespace

class PipeBuilders : public FeedbackTest {
protected:
    void SetUp() override
    {
        FeedbackTest::SetUp();
        Feedback_ObjectView(64);
    }
};

TEST_F(PipeBuilders, StraightIsAStripOf34VerticesClosingOnItself)
{
    // Swap y and z exactly, so that the ring lies in the exact x-y plane of the feedback.
    const GLfloat swapYZ[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    glLoadMatrixf(swapYZ);
    auto quads = Feedback_Quads(Feedback_Capture([] { Pipe_DrawStraight(16, -3, 5, 2); }));
    ASSERT_EQ(quads.size(), 16u);
    std::set<P> points;
    for (const auto& q : quads)
        for (const FeedbackVertex& v : q) {
            points.insert(At(v));
            EXPECT_TRUE(v.z == -3 || v.z == 5) << v.z;
            EXPECT_NEAR(std::hypot(v.x, v.y), 2.0, 3e-6);
        }
    // 17 positions round each end, the last a hair short of the first.
    EXPECT_EQ(points.size(), 34u);
    int atStart = 0, hairShort = 0;
    for (const P& p : points) {
        atStart += std::get<0>(p) == 2.0f && std::get<1>(p) == 0.0f;
        hairShort += std::get<0>(p) == 2.0f && std::get<1>(p) < 0.0f && std::get<1>(p) > -1e-5f;
    }
    EXPECT_EQ(atStart, 2);
    EXPECT_EQ(hairShort, 2);

    EXPECT_TRUE(Feedback_Capture([] { Pipe_DrawStraight(-1, 0, 1, 1); }).empty());
}

TEST_F(PipeBuilders, BendIsAQuarterTorus)
{
    const struct {
        float turn, tube;
        size_t quads;
    } cases[] = {{16, 16, 64}, {8, 16, 32}, {16, 8, 32}, {12, 3, 9}, {0, 16, 0}, {16, 0, 0}, {-4, 16, 0}, {16, -2, 0},
                 {6, 4, 8}};   // a turn count not divisible by 4 overshoots the quarter: two steps of 60 degrees
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.turn << " x " << c.tube);
        const float R = 4, r = 1.5f;
        auto quads = Feedback_Quads(Feedback_Capture([&] { Pipe_DrawBend(c.turn, c.tube, R, r); }));
        EXPECT_EQ(quads.size(), c.quads);
        for (const auto& q : quads)
            for (const FeedbackVertex& v : q) {
                double ring = std::hypot(v.x, v.y) - R;
                EXPECT_NEAR(ring * ring + (double)v.z * v.z, r * r, 1e-4);
                if (c.turn != 6) EXPECT_GE(v.x, -1e-5);
                EXPECT_GE(v.y, 0.0f);
            }
    }
    // With 16 turn segments it covers exactly 0 to 90 degrees: its first quad
    // starts at (R + r, 0, 0) and the last ring lies in the plane x = 0
    auto quads = Feedback_Quads(Feedback_Capture([] { Pipe_DrawBend(16, 16, 4, 1.5f); }));
    ASSERT_EQ(quads.size(), 64u);
    EXPECT_EQ(At(quads[0][0]), P(5.5f, 0.0f, 0.0f));
    // (the float quarter turn is a hair short of 90 degrees, so x stays positive)
    for (int j = 0; j < 16; j++) EXPECT_TRUE(quads[48 + j][1].x > 0 && quads[48 + j][1].x < 3e-6) << quads[48 + j][1].x;
}

TEST_F(PipeBuilders, ListDrawsTheClosedLoopAndRestoresTheMatrix)
{
    const struct {
        float H, r, R;
    } cases[] = {{15, 2, 2.4f}, {10, 2, 4}, {40, 4, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "half-size " << c.H);
        float scale = c.H > 20 ? 0.5f : 1.0f;   // keep the largest inside the feedback extent
        GLuint list = glGenLists(1);
        Pipe_BuildList(c.H, c.r, c.R, list);
        glLoadIdentity();
        glScalef(scale, scale, scale);
        GLfloat before[16], after[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, before);
        auto quads = Feedback_Quads(Feedback_Capture([&] { glCallList(list); }));
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(quads.size(), 1520u);

        // Spans -H-r to H+r on every axis, centred on the origin.
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        std::map<std::pair<P, P>, int> edges;
        for (const auto& q : quads)
            for (int k = 0; k < 4; k++) {
                const float p[3] = {q[k].x / scale, q[k].y / scale, q[k].z / scale};
                for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
                P u = At(q[k]), w = At(q[(k + 1) % 4]);
                edges[u < w ? std::make_pair(u, w) : std::make_pair(w, u)]++;
            }
        for (int a = 0; a < 3; a++) {
            EXPECT_NEAR(lo[a], -c.H - c.r, 2e-3) << "axis " << a;
            EXPECT_NEAR(hi[a], c.H + c.r, 2e-3) << "axis " << a;
        }
        // Edges used by one quad only are the pieces' open ends and seams.
        // Joined end to end, each such edge meets another one within rounding.
        std::vector<std::pair<P, P>> open;
        for (const auto& e : edges)
            if (e.second == 1) open.push_back(e.first);
        auto near = [](const P& p, const P& o) {
            return std::hypot(std::get<0>(p) - std::get<0>(o), std::get<1>(p) - std::get<1>(o),
                              std::get<2>(p) - std::get<2>(o)) < 2e-3;
        };
        int lonely = 0;
        for (size_t i = 0; i < open.size(); i++) {
            bool met = false;
            for (size_t j = 0; j < open.size() && !met; j++)
                met = j != i && ((near(open[i].first, open[j].first) && near(open[i].second, open[j].second)) ||
                                 (near(open[i].first, open[j].second) && near(open[i].second, open[j].first)));
            lonely += !met;
        }
        EXPECT_EQ(lonely, 0);
        glDeleteLists(list, 1);
    }
}
