// Scene 10: the dome list's reversed winding and inward normals, the
// terrain list's triangles, walls and floor with their normals, the same
// terrain on every entry, the camera path, and both ways out.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include "music/music.h"
#include "scenes/dome.h"
#include "scenes/scenes.h"
#include "tests/support/feedback.h"
#include "tests/support/frame_checks.h"
#include "tests/support/reference_random.h"
#include "tests/support/scene_harness.h"
#include "toolkit/ico.h"
#include "toolkit/random.h"

namespace {

// Tests the dome scene in two ways: the display lists' geometry on their own, and the whole scene
// run frame by frame under the harness. The dome list is read back through feedback capture, while
// the terrain list goes through Triangles, a transform feedback path that returns object-space
// corners with their normals. Both sets of triangles are then held against normals worked out from
// their own corners with the small P3 helpers. The fixture fills the shared icosahedral tables
// before each drawing test, because the dome's expected values come from them. The harness tests
// move the clock from the frame callback, so what a callback sets is seen by the next frame.
class DomeDrawing : public FeedbackTest {
protected:
    void SetUp() override
    {
        FeedbackTest::SetUp();
        Ico_ComputeFaceNormals();
        Geo_Build();
    }
};

using Dome = HarnessTest;

// Doubles hold float coordinates exactly, so grid positions such as -31.5 can be compared with no
// tolerance.
struct P3 {
    double x, y, z;
};
P3 At(const FeedbackVertex& v) { return {v.x, v.y, v.z}; }
P3 Sub(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 Cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector gives NaN here, so a triangle with no area fails the greater-than and less-than
// checks on its front normal.
P3 Unit(P3 a)
{
    double l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// The side a triangle shows when its corners run counter-clockwise.
P3 FrontNormal(const FeedbackPrimitive& p)
{
    // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1): the normal points at a viewer who sees them
    // run counter-clockwise.
    return Unit(Cross(Sub(At(p.v[1]), At(p.v[0])), Sub(At(p.v[2]), At(p.v[0]))));
}

// Object axes x, y, z turned onto the eye's +z, where light 0 shines from.
const struct { P3 axis; float angle, rx, ry, rz; } Axes[] = {
    {{1, 0, 0}, -90, 0, 1, 0}, {{0, 1, 0}, 90, 1, 0, 0}, {{0, 0, 1}, 0, 0, 0, 1},
};

// Red of every polygon of the list, lit by the default light 0 with a white
// colour material: 0.2 ambient + the normal's component along the axis.
std::vector<float> LitRed(GLuint list, int axis)
{
    Feedback_ObjectView(128);
    // Light 0's default position is held in eye coordinates, so this turns the object and leaves
    // the light in place. For axis 0, -90 degrees about y carries +x onto +z.
    glRotatef(Axes[axis].angle, Axes[axis].rx, Axes[axis].ry, Axes[axis].rz);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(1, 1, 1);
    std::vector<float> red;
    // The first corner's colour stands for the whole polygon, which holds as long as a face has
    // one normal.
    for (const auto& p : Feedback_Capture([&] { glCallList(list); })) red.push_back(p.v[0].color[0]);
    // Light 0 and colour material stay enabled, but they do not alter drawn colours once lighting
    // is off.
    glDisable(GL_LIGHTING);
    glLoadIdentity();
    return red;
}

float ExpectedRed(P3 normal, int axis)
{
    // A component of 0.5 gives 0.7, one of 1 is clamped from 1.2 to 1, and one facing away leaves
    // only the 0.2 ambient.
    return (float)std::min(1.0, 0.2 + std::max(0.0, Dot(normal, Axes[axis].axis)));
}

std::vector<FeedbackPrimitive> Polygons(GLuint list)
{
    // Feedback returns only what survives clipping, so the view has to be large enough for the
    // dome's radius of 80.
    Feedback_ObjectView(128);
    return Feedback_Capture([&] { glCallList(list); });
}

// Mesa 22 replays a display list that mixes quads with other primitives
// wrongly in feedback mode (quads lost, or a crash). Transform feedback takes
// the normal drawing path: every triangle the list draws, in order, with its
// object-space corners and the normal given for each.
struct Triangle {
    P3 v[3];
    P3 n[3];
    // Worked out from the corners alone, never from n, so the two can be checked against each
    // other.
    P3 Front() const { return Unit(Cross(Sub(v[1], v[0]), Sub(v[2], v[0]))); }
};

// The capacity is in triangles. GL drops what does not fit and the query counts only what was
// written, so too small a value shows up as a short result. The terrain list needs 8444 of the
// 9000 its callers pass.
std::vector<Triangle> Triangles(GLuint list, size_t capacity)
{
    // No matrix is applied to the outputs, which is what keeps the corners in object space. The
    // fixed gl_Position does not matter because nothing is rasterised.
    const char* source =
        "#version 130\n"
        "out vec3 tfPos; out vec3 tfNormal;\n"
        "void main() { tfPos = gl_Vertex.xyz; tfNormal = gl_Normal; gl_Position = vec4(0, 0, 0, 1); }\n";
    GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    const char* varyings[] = {"tfPos", "tfNormal"};
    // The outputs to capture take effect at the next link, so this has to come before
    // glLinkProgram.
    glTransformFeedbackVaryings(program, 2, varyings, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);

    GLuint buffer, query;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
    // One triangle takes 18 floats: three corners of position and normal, three floats each.
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, capacity * 18 * sizeof(float), nullptr, GL_STATIC_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    glGenQueries(1, &query);
    glUseProgram(program);
    // Capture happens before rasterisation, so discarding the fragments loses no triangles and
    // leaves the frame untouched.
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
    glBeginTransformFeedback(GL_TRIANGLES);
    glCallList(list);
    glEndTransformFeedback();
    glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    glDisable(GL_RASTERIZER_DISCARD);
    glUseProgram(0);
    GLuint written = 0;
    // Asking for the result waits until GL has finished the capture, so the buffer is complete
    // when it is read below.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &written);

    std::vector<float> data(written * 18);
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, data.size() * sizeof(float), data.data());
    std::vector<Triangle> out(written);
    for (size_t t = 0; t < written; t++) {
        for (int k = 0; k < 3; k++) {
            // Corner 1 of triangle 2 starts at float 2 * 18 + 6 = 42, its normal three floats
            // later.
            const float* f = &data[t * 18 + k * 6];
            out[t].v[k] = {f[0], f[1], f[2]};
            out[t].n[k] = {f[3], f[4], f[5]};
        }
    }
    glDeleteQueries(1, &query);
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);
    glDeleteShader(shader);
    // GL keeps an error until it is asked for, so this one check covers every call of the capture.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    return out;
}

}  // namespace

TEST_F(DomeDrawing, DomeShowsItsInsideWithInwardNormals)
{
    GLuint list = glGenLists(1);
    Dome_BuildList(list);
    auto tris = Polygons(list);
    ASSERT_EQ(tris.size(), 180u);
    for (int t = 0; t < 180; t++) {
        ASSERT_EQ(tris[t].v.size(), 3u);
        for (int k = 0; k < 3; k++) {
            // The index runs backwards within each triangle: triangle 0 must show vertices 2, 1,
            // 0. That reversal turns the front faces inward.
            const Vector3& g = GeoVertices[3 * t + 2 - k];
            EXPECT_NEAR(tris[t].v[k].x, 80 * g.x, 1e-3) << t;
            EXPECT_NEAR(tris[t].v[k].y, 80 * g.y, 1e-3) << t;
            EXPECT_NEAR(tris[t].v[k].z, 80 * g.z, 1e-3) << t;
        }
        // This is the triangle's first corner, seen from the origin. Any point of its plane gives
        // the same dot product with the normal, so one corner is enough to tell which side faces
        // in.
        P3 centre = At(tris[t].v[0]);
        EXPECT_LT(Dot(FrontNormal(tris[t]), centre), 0) << "triangle " << t << " faces the centre";
    }
    // One lighting pass shows one component of the normal, and a negative one reads only as
    // ambient. Turning each axis to the light in turn covers all three.
    for (int axis = 0; axis < 3; axis++) {
        auto red = LitRed(list, axis);
        ASSERT_EQ(red.size(), 180u);
        for (int t = 0; t < 180; t++) {
            const Vector3& n = GeoInwardNormals[t];
            EXPECT_NEAR(red[t], ExpectedRed({n.x, n.y, n.z}, axis), 1e-4) << "triangle " << t << " axis " << axis;
        }
    }
    // Calling the list must leave the state as it was: normalising off and no matrix left on the
    // stack.
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    glDeleteLists(list, 1);
}

TEST_F(DomeDrawing, TerrainIsTheSameFromAnyGeneratorState)
{
    GLuint a = glGenLists(1), b = glGenLists(1);
    Rand_Seed(99);
    Terrain_BuildList(a);
    EXPECT_EQ(RandState, LcgAfter(2, 26665)) << "reseeded with 2, then the height field's draws";
    Rand_Seed(31337);
    // The extra draw leaves the generator in the middle of a sequence, not just at another seed.
    Rand_Next();
    Terrain_BuildList(b);
    auto ta = Triangles(a, 9000), tb = Triangles(b, 9000);
    // Sizes first, since the loop indexes both by ta's length. The heights are compared exactly,
    // as the same draws must give the same bits.
    ASSERT_EQ(ta.size(), tb.size());
    for (size_t i = 0; i < ta.size(); i++)
        for (int k = 0; k < 3; k++) ASSERT_EQ(ta[i].v[k].y, tb[i].v[k].y) << i;
    glDeleteLists(a, 1);
    glDeleteLists(b, 1);
}

TEST_F(DomeDrawing, TerrainTrianglesWallsAndFloorFaceOutWithTheirNormals)
{
    GLuint list = glGenLists(1);
    Terrain_BuildList(list);
    auto tris = Triangles(list, 9000);
    glDeleteLists(list, 1);
    // 63 x 63 cells of two triangles make 7938, four walls of 63 quads make 504, and the floor
    // adds two. The list must emit them in this order, because the loops below find each part by
    // its offset.
    const size_t terrain = 7938, walls = 4 * 63 * 2;
    ASSERT_EQ(tris.size(), terrain + walls + 2);
    // The tolerance is for normals computed from the corners; walls and floor have constant
    // normals and are compared with 0.
    auto sameNormal = [](const Triangle& t, P3 n, double tolerance) {
        for (const P3& m : t.n)
            if (std::fabs(m.x - n.x) > tolerance || std::fabs(m.y - n.y) > tolerance || std::fabs(m.z - n.z) > tolerance)
                return false;
        return true;
    };

    // Grid cells row by row, two triangles each, corners on the grid,
    // counter-clockwise from above, each with its own face normal.
    int zeros = 0;
    for (int i = 0; i < 63; i++) {
        for (int j = 1; j < 64; j++) {
            // Pairs are column, then row. The two triangles share the diagonal from (j - 1, i + 1)
            // to (j, i).
            const int corners[2][3][2] = {{{j - 1, i + 1}, {j, i}, {j - 1, i}}, {{j, i + 1}, {j, i}, {j - 1, i + 1}}};
            for (int h = 0; h < 2; h++) {
                // Columns start at 1, hence j - 1: the first cell of row 1 is triangle 126.
                const Triangle& t = tris[2 * (i * 63 + j - 1) + h];
                for (int k = 0; k < 3; k++) {
                    ASSERT_EQ(t.v[k].x, corners[h][k][0] - 31.5) << "row " << i << " column " << j;
                    ASSERT_EQ(t.v[k].z, corners[h][k][1] - 31.5) << "row " << i << " column " << j;
                    ASSERT_GE(t.v[k].y, 0.0);
                    // Counts corners, not grid points: a point inside the grid belongs to six
                    // triangles and is counted six times.
                    zeros += t.v[k].y == 0;
                }
                ASSERT_GT(t.Front().y, 0) << "row " << i << " column " << j;
                ASSERT_TRUE(sameNormal(t, t.Front(), 1e-5)) << "row " << i << " column " << j;
            }
        }
    }
    EXPECT_GT(zeros, 100) << "flat floors where the heights clamp at zero";
    // The last triangle belongs to row 62, column 63, and its first corner is (j, i + 1) = (63,
    // 63).
    EXPECT_EQ(tris[terrain - 1].v[0].y, 16.0) << "corner (63, 63) is never displaced";

    // Four walls from the terrain's edge down to y = -8, each facing out.
    const P3 out[4] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}};
    for (int w = 0; w < 4; w++) {
        // Both start values lie inside or below the expected range, so only real corners can bring
        // them to -31.5 and 31.5.
        double low = 0, high = -100;
        for (int q = 0; q < 126; q++) {
            const Triangle& t = tris[terrain + 126 * w + q];
            EXPECT_GT(Dot(t.Front(), out[w]), 0.999) << "wall " << w << " triangle " << q;
            EXPECT_TRUE(sameNormal(t, out[w], 0)) << "wall " << w << " triangle " << q;
            for (const P3& v : t.v) {
                // The distance along the outward normal is the same for each corner, so the wall
                // stands upright exactly on the terrain's edge.
                EXPECT_EQ(Dot(v, out[w]), 31.5) << "wall " << w;
                EXPECT_TRUE(v.y == -8 || v.y >= 0) << "wall " << w << ": skirt or terrain edge";
                // Walls facing along z extend in x, the other two in z.
                double along = out[w].z != 0 ? v.x : v.z;
                low = std::min(low, along);
                high = std::max(high, along);
            }
        }
        EXPECT_EQ(low, -31.5) << "wall " << w;
        EXPECT_EQ(high, 31.5) << "wall " << w;
    }
    // The floor, far below the walls, facing down.
    for (size_t i = terrain + walls; i < tris.size(); i++) {
        for (const P3& v : tris[i].v) {
            EXPECT_EQ(v.y, -32);
            // With both coordinates at 31.5 in size, the two triangles use only the four outer
            // corners.
            EXPECT_EQ(std::fabs(v.x), 31.5);
            EXPECT_EQ(std::fabs(v.z), 31.5);
        }
        EXPECT_LT(tris[i].Front().y, -0.999);
        EXPECT_TRUE(sameNormal(tris[i], {0, -1, 0}, 0));
    }
}

TEST_F(Dome, CameraCirclesTheCentreFromItsPath)
{
    // Milliseconds since the scene was entered at 50000, which is where its timer starts.
    const int times[] = {0, 1000, 4321};
    Harness_SetClock(50000, 41, 0);
    GLfloat m[3][16];
    int result = Harness_Run(Scene_Dome, [&](int frame) {
        // The matrix is read before the clock moves, so m[f] belongs to times[f]. The last frame
        // sets no new time and quits, which makes the run return 0.
        if (frame < 3) glGetFloatv(GL_MODELVIEW_MATRIX, m[frame]);
        if (frame < 2) Harness_SetClock(50000 + times[frame + 1], 41, 0);
        else GL32_PostQuit();
    });
    EXPECT_EQ(result, 0);
    for (int f = 0; f < 3; f++) {
        double t = times[f];
        // At t = 1000 the eye is near (-19.1, 142.1, -90.5). The different divisors for x and z
        // keep the path from being a true circle.
        double eye[3] = {100 * std::sin(t / 300), 50 * std::sin(t / 1000) + 100, 100 * std::cos(t / 370)};
        if (f == 0) {
            EXPECT_EQ(eye[0], 0);
            EXPECT_EQ(eye[1], 100);
            EXPECT_EQ(eye[2], 100);
        }
        // GL stores matrices by column, so a row's elements are four apart and its translation is
        // at 12 + row.
        auto apply = [&](const double p[3], int row) {
            return m[f][row] * p[0] + m[f][4 + row] * p[1] + m[f][8 + row] * p[2] + m[f][12 + row];
        };
        const double origin[3] = {0, 0, 0};
        double dist = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
        // A view matrix carries the eye to the origin and the point looked at onto the negative z
        // axis, at its distance: 141.4 at t = 0.
        for (int r = 0; r < 3; r++) EXPECT_NEAR(apply(eye, r), 0, 1e-2) << "eye at t " << t;
        EXPECT_NEAR(apply(origin, 0), 0, 1e-2) << "looks at the centre, t " << t;
        EXPECT_NEAR(apply(origin, 1), 0, 1e-2) << "looks at the centre, t " << t;
        EXPECT_NEAR(apply(origin, 2), -dist, 1e-2) << "t " << t;
    }
}

TEST_F(Dome, EndsAtOrder47AndLeavesTheAttributesToTheEntry)
{
    // The entry's bracket stands in as one pushed level; the scene neither
    // pushes nor pops, on either way out.
    const struct { const char* how; bool quit; int result; } cases[] = {{"order 47", false, 1}, {"quit", true, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(LiveLists().empty());
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        Rand_Seed(4242);
        Harness_SetClock(240000, 41, 0);
        int frames = 0;
        int result = Harness_Run(Scene_Dome, [&](int frame) {
            frames = frame + 1;
            EXPECT_EQ(LiveLists().size(), 2u) << c.how;
            // Row 127 of order 46 must not end the scene yet, so a second frame is still drawn.
            if (frame == 0) Harness_SetClock(250000, 46, 127);
            if (frame == 1) {
                if (c.quit) GL32_PostQuit();
                else Harness_SetClock(273400, 47, 0);
            }
        });
        EXPECT_EQ(result, c.result) << c.how;
        EXPECT_EQ(frames, 2) << c.how;
        EXPECT_TRUE(LiveLists().empty()) << c.how << ": both lists deleted";
        // Only the test's own push is left: a push by the scene would give 2, a stray pop 0.
        EXPECT_EQ(Harness_AttribDepth(), 1) << c.how;
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << c.how << ": state left for the entry's pop";
        EXPECT_EQ(RandState, LcgAfter(2, 26665)) << c.how << ": scene 11 continues from here";
        // Undoes the state the scene left, so that the second case starts from the same
        // attributes.
        glPopAttrib();
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    }
}
