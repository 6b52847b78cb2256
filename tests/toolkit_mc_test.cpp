/*
 * Checks marching cubes from the bottom up: the lookup tables, the classification of cells, the
 * crossing on an edge, the metaball field, the slots where cells share points, and at last the
 * triangles drawn, read back through GL feedback. The grid has 24 points and 23 cells along each
 * axis, with x running fastest, then y, then z. Drawn coordinates are grid coordinates minus 12.
 * Balls add to whatever the field holds, so tests clear it before they place any.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>
#include "tests/support/feedback.h"
#include "toolkit/mc.h"

namespace {
int Bits(int v)
{
    return __builtin_popcount(v);
}
// Index of a cell, with 23 * 23 = 529 cells to a layer. Using the point strides here would address
// a different cell.
int Cell(int x, int y, int z)
{
    return z * 529 + y * 23 + x;
}
// Index of a grid point, with 24 * 24 = 576 points to a layer. It returns a reference so that
// tests can also write the value.
float& Point(McField f, int x, int y, int z)
{
    return f[z * 576 + y * 24 + x];
}
void Fill(McField f, float v)
{
    for (int i = 0; i < McPoints; i++) f[i] = v;
}
}  // namespace

TEST(MarchingCubes, EdgeTableMarksTheCutEdges)
{
    Mc_BuildEdgeTable();
    const struct {
        // Bit e stands for edge e. Index 1 has only corner 0 below the level and cuts the edges 0,
        // 3 and 8 that meet there: 1 + 8 + 256 = 0x109. Index 15 separates the corners 0 to 3 from
        // 4 to 7 and cuts the four edges between them, 8 to 11, which is 0xF00.
        int index, edges;
    } known[] = {{0, 0}, {1, 0x109}, {15, 0xF00}, {16, 0x190}, {128, 0x8C0}, {254, 0x109}, {255, 0}};
    for (const auto& k : known) EXPECT_EQ(McEdgeTable[k.index], k.edges) << k.index;
    for (int c = 0; c < 256; c++) {
        EXPECT_EQ(McEdgeTable[c], McEdgeTable[255 - c]) << c;   // inside and outside swap, same cuts
        EXPECT_EQ(McEdgeTable[c] & ~0xFFF, 0) << c;
    }
    // A single corner inside cuts exactly the three edges that meet at it.
    for (int n = 0; n < 8; n++) EXPECT_EQ(Bits(McEdgeTable[1 << n]), 3) << "corner " << n;
}

TEST(MarchingCubes, TriangleTableIsThePublishedOne)
{
    Mc_BuildEdgeTable();
    const struct {
        int index;
        std::vector<int> edges;
    } rows[] = {
        {0, {}}, {255, {}}, {1, {0, 8, 3}}, {7, {2, 8, 3, 2, 10, 8, 10, 9, 8}},
        {245, {3, 0, 9, 3, 9, 11, 1, 2, 9, 2, 11, 9}}, {254, {0, 3, 8}},
    };
    for (const auto& r : rows) {
        std::vector<int> got;
        // Each row lists edge numbers in threes, one triple per triangle, and ends at the first
        // -1.
        for (int k = 0; McTriTable[r.index][k] != -1; k++) got.push_back(McTriTable[r.index][k]);
        EXPECT_EQ(got, r.edges) << "row " << r.index;
    }
    int rowsWith[6] = {}, triangles = 0;
    for (int c = 0; c < 256; c++) {
        const int* row = McTriTable[c];
        int n = 0, used = 0;
        while (n < 16 && row[n] != -1) {
            ASSERT_TRUE(row[n] >= 0 && row[n] <= 11) << "row " << c;
            // Collects the edges named in this row as bits, in the layout of the edge table.
            used |= 1 << row[n++];
        }
        EXPECT_EQ(n % 3, 0) << "row " << c;
        for (int k = n; k < 16; k++) EXPECT_EQ(row[k], -1) << "row " << c << " position " << k;
        // Both tables must agree. A triangle using an edge not marked as cut would take a point
        // that was never computed for this cell.
        EXPECT_EQ(used, McEdgeTable[c]) << "row " << c;
        // Five triangles fill 15 of the 16 entries and leave one for the closing -1. The check
        // also guards the index into rowsWith.
        ASSERT_LE(n / 3, 5);
        rowsWith[n / 3]++;
        triangles += n / 3;
    }
    // The counts add up to 256 rows, and 16 + 2 * 50 + 3 * 80 + 4 * 76 + 5 * 32 = 820 triangles.
    const int expected[6] = {2, 16, 50, 80, 76, 32};
    for (int t = 0; t < 6; t++) EXPECT_EQ(rowsWith[t], expected[t]) << t << " triangles";
    EXPECT_EQ(triangles, 820);
}

TEST(MarchingCubes, ClassifySetsOneBitPerCornerBelowTheLevel)
{
    static McField f;
    // Corner n of cell (5, 5, 5), per the published numbering.
    const int corner[8][3] = {{5, 5, 6}, {6, 5, 6}, {6, 5, 5}, {5, 5, 5}, {5, 6, 6}, {6, 6, 6}, {6, 6, 5}, {5, 6, 5}};
    for (int n = 0; n < 8; n++) {
        // Refilling removes the low point of the previous round, which would otherwise set a
        // second bit.
        Fill(f, 2.0f);
        Point(f, corner[n][0], corner[n][1], corner[n][2]) = 0.5f;
        Mc_Classify(f, 1.0f);
        EXPECT_EQ(McCubeIndex[Cell(5, 5, 5)], 1 << n) << "corner " << n;
    }
    // Constant fields: a value equal to the level is not below it.
    const struct {
        float value, iso;
        int index;
    } flat[] = {{0.0f, 1.0f, 255}, {1.0f, 1.0f, 0}, {2.0f, 1.0f, 0}, {-1.0f, -0.5f, 255}, {0.0f, 0.0f, 0}};
    for (const auto& c : flat) {
        Fill(f, c.value);
        Mc_Classify(f, c.iso);
        for (int i = 0; i < McCells; i++)
            ASSERT_EQ(McCubeIndex[i], c.index) << "value " << c.value << " level " << c.iso << " cell " << i;
    }
}

TEST(MarchingCubes, InterpolateFindsTheCrossingWithoutSnapping)
{
    const struct {
        float a, b, fa, fb, iso, want;
    } cases[] = {
        {2, 3, 5, 5, 1, 2.5f},        // equal values: the midpoint
        {0, 1, 0, 2, 1, 0.5f},
        {-12, -11, 2, 0, 1, -11.5f},  // falling values
        {4, 5, 1, 3, 1, 4.0f},        // the level at a: exactly a
        {4, 5, 0, 1, 1, 5.0f},        // the level at b: exactly b
        {0, 1, 0, 4, 1, 0.25f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mc_Interpolate(c.a, c.b, c.fa, c.fb, c.iso), c.want) << c.a << " " << c.b << " " << c.fa << " " << c.fb;
}

TEST(MarchingCubes, MetaballsAddInverseSquareFields)
{
    static McField f;
    Mc_ClearField(f);
    for (int i = 0; i < McPoints; i++) ASSERT_EQ(f[i], 0.0f);
    Point(f, 1, 2, 3) = 7.0f;
    const Metaball balls[2] = {{5, 6, 7, 2}, {0.5f, 0, 0, 1}};
    // A count of zero or below adds nothing, which the next two lines confirm for a preset point
    // and for a ball's own centre.
    Mc_AddMetaballs(f, balls, 0);
    Mc_AddMetaballs(f, balls, -3);
    EXPECT_EQ(Point(f, 1, 2, 3), 7.0f);
    EXPECT_EQ(Point(f, 5, 6, 7), 0.0f);
    Mc_AddMetaballs(f, balls, 2);
    // Each ball adds its strength divided by the squared distance. At (0, 0, 0) the squared
    // distances are 110 and 0.25, so the sum is 2 / 110 + 4.
    const struct {
        int x, y, z;
        float want;
    } points[] = {
        {5, 6, 7, 2 / 0.00001f + 1 / (0.0f + 36 + 20.25f)},   // a ball on the point: strength / 0.00001
        {5, 6, 8, 2 / 1.0f + 1 / (64.0f + 36 + 20.25f)},
        {0, 0, 0, 2 / ((49.0f + 36) + 25) + 1 / 0.25f},
        {1, 2, 3, 7.0f + 2 / ((16.0f + 16) + 16) + 1 / ((9.0f + 4) + 0.25f)},   // added to what was there
    };
    for (const auto& p : points) EXPECT_FLOAT_EQ(Point(f, p.x, p.y, p.z), p.want) << p.x << "," << p.y << "," << p.z;
    EXPECT_EQ(Point(f, 5, 6, 7), 2 / 0.00001f + 1 / 56.25f);
}

TEST(MarchingCubes, EdgeVertexFindsTheOwnerCellsSlot)
{
    // Columns are the offset of the owner cell in x, y and z, then the slot. A cell stores only
    // the edges that start at its lowest corner: slot 0 along x, 1 along z and 2 along y. Edge 9
    // of cell (3, 4, 5) is therefore slot 2 of cell (4, 4, 6), and all cells around an edge find
    // the same point.
    const int owner[12][4] = {{0, 0, 1, 0}, {1, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 1, 0}, {1, 1, 0, 1},
                              {0, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 2}, {1, 0, 1, 2}, {1, 0, 0, 2}, {0, 0, 0, 2}};
    for (int e = 0; e < 12; e++)
        EXPECT_EQ(Mc_EdgeVertex(3, 4, 5, e),
                  &McVertexStore[Cell(3 + owner[e][0], 4 + owner[e][1], 5 + owner[e][2])][owner[e][3]])
            << "edge " << e;
    // Far faces have no owner cell.
    EXPECT_EQ(Mc_EdgeVertex(22, 0, 0, 1), nullptr);
    EXPECT_EQ(Mc_EdgeVertex(0, 22, 0, 6), nullptr);
    EXPECT_EQ(Mc_EdgeVertex(0, 0, 22, 0), nullptr);
    // Edge 2 starts at the cell's own lowest corner, so even the last cell owns it.
    EXPECT_NE(Mc_EdgeVertex(22, 22, 22, 2), nullptr);
}

namespace {
// Kept outside the test because the message hook is a plain function and cannot capture local
// variables.
std::vector<std::pair<std::string, std::string>> Boxes;
void RecordBox(const char* text, const char* caption)
{
    Boxes.push_back({text, caption});
}
}  // namespace

TEST(MarchingCubes, BadEdgeNumberShowsTheErrorAndGivesNoPoint)
{
    ToolkitMessageBox = RecordBox;
    for (int edge : {12, -1, 100}) {
        // Clearing makes the size check below count the boxes of this one call.
        Boxes.clear();
        EXPECT_EQ(Mc_EdgeVertex(1, 1, 1, edge), nullptr) << edge;
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].first, "Arrrrrrrrrrgh. Marching cubes error !");
        EXPECT_EQ(Boxes[0].second, "");
    }
    // The hook is global and would otherwise keep sending later messages to the recorder.
    ToolkitMessageBox = nullptr;
}

class Polygonise : public FeedbackTest {
protected:
    void SetUp() override
    {
        // The override replaces the base set-up, so that has to be called explicitly, and before
        // the view is changed.
        FeedbackTest::SetUp();
        Mc_BuildEdgeTable();
        Feedback_ObjectView(16);
    }
    // Draws the surface and returns its triangles in drawing order. Callers index three vertices
    // in each one, which is why the size is checked here.
    std::vector<std::vector<FeedbackVertex>> Triangles(const McField f, float iso)
    {
        std::vector<std::vector<FeedbackVertex>> out;
        for (const FeedbackPrimitive& p : Feedback_Capture([&] { Mc_Polygonise(f, iso); })) {
            EXPECT_EQ(p.token, GL_POLYGON_TOKEN);
            EXPECT_EQ(p.v.size(), 3u);
            out.push_back(p.v);
        }
        return out;
    }
};

TEST_F(Polygonise, FieldsWithoutACrossingDrawNothing)
{
    static McField f;
    const struct {
        // Every cell has all corners below the level or none, index 255 or 0, and both rows of the
        // triangle table are empty.
        float value, iso;
    } cases[] = {{0.0f, 1.0f}, {0.0f, 0.001f}, {1.0f, 1.0f}, {5.0f, 1.0f}};
    for (const auto& c : cases) {
        Fill(f, c.value);
        EXPECT_TRUE(Triangles(f, c.iso).empty()) << c.value << " at level " << c.iso;
    }
}

TEST_F(Polygonise, OneBallGivesAClosedOutwardSphere)
{
    static McField f;
    Mc_ClearField(f);
    const Metaball ball = {12, 12, 12, 8};
    Mc_AddMetaballs(f, &ball, 1);
    auto tris = Triangles(f, 1.0f);
    EXPECT_EQ(tris.size(), 296u);
    // Declared outside the loop because the values left by the last triangle are compared with
    // GL's current normal further down.
    double nx = 0, ny = 0, nz = 0;
    int degenerate = 0;
    for (const auto& t : tris) {
        double cx = 0, cy = 0, cz = 0;
        for (const FeedbackVertex& v : t) {
            double r = std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z);
            // The exact radius is sqrt(8) = 2.828, but interpolating linearly along an edge lands
            // slightly outside. Between distances 2 and 3 the field falls from 2 to 0.889, so the
            // crossing is put at 2 + 1 / 1.111 = 2.9.
            EXPECT_TRUE(r >= 2.82 && r <= 2.93) << r;
            cx += v.x / 3;
            cy += v.y / 3;
            cz += v.z / 3;
        }
        double ax = t[1].x - t[0].x, ay = t[1].y - t[0].y, az = t[1].z - t[0].z;
        double bx = t[2].x - t[0].x, by = t[2].y - t[0].y, bz = t[2].z - t[0].z;
        nx = ay * bz - az * by;
        ny = az * bx - ax * bz;
        nz = ax * by - ay * bx;
        // Grid points exactly at the level make some triangles collapse to a
        // line or a point; every other one faces outward.
        if (nx == 0 && ny == 0 && nz == 0)
            degenerate++;
        else
            EXPECT_GT(nx * cx + ny * cy + nz * cz, 0.0) << "triangle faces inward";
    }
    // The twelve grid points at offsets (2, 2, 0) and its sign and axis
    // changes are exactly at the level; six collapsed triangles meet at each.
    EXPECT_EQ(degenerate, 72);
    // The normal sent with the last triangle is its unit face normal (zero
    // for a collapsed one, never NaN).
    GLfloat n[4];
    glGetFloatv(GL_CURRENT_NORMAL, n);
    double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A collapsed triangle has length 0. Dividing by 1 keeps the expected normal at zero instead
    // of NaN.
    if (len == 0) len = 1;
    EXPECT_NEAR(n[0], nx / len, 1e-4);
    EXPECT_NEAR(n[1], ny / len, 1e-4);
    EXPECT_NEAR(n[2], nz / len, 1e-4);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Polygonise, SurfacesAreClosedAndConsistentlyWound)
{
    // Several overlapping balls exercise most of the table's cases.
    static McField f;
    const Metaball sets[][5] = {
        {{8, 9, 10, 6}, {14, 12, 11, 5}, {11, 15, 13, 4}, {12, 8, 15, 3}, {16, 16, 8, 4}},
        {{6.5f, 12, 12, 3}, {9.2f, 12.3f, 12.1f, 3}, {12, 6.7f, 9.9f, 2}, {15.5f, 15.5f, 15.5f, 7}, {11, 11, 17, 2}},
    };
    for (const auto& balls : sets) {
        Mc_ClearField(f);
        Mc_AddMetaballs(f, balls, 5);
        auto tris = Triangles(f, 1.0f);
        EXPECT_GT(tris.size(), 300u);
        // Exact floats can serve as keys here, since cells that share an edge read its point from
        // the same slot and send identical coordinates.
        typedef std::tuple<float, float, float> P;
        std::map<std::pair<P, P>, int> edges;
        for (const auto& t : tris)
            for (int k = 0; k < 3; k++) {
                const FeedbackVertex &a = t[k], &b = t[(k + 1) % 3];
                edges[{P(a.x, a.y, a.z), P(b.x, b.y, b.z)}]++;
            }
        int unmatched = 0;
        for (const auto& e : edges) {
            EXPECT_EQ(e.second, 1);
            // Adds one for each edge whose reverse is missing, so the sum is the number of open or
            // wrongly wound edges.
            unmatched += edges.count({e.first.second, e.first.first}) != 1;
        }
        EXPECT_EQ(unmatched, 0);
    }
}

TEST_F(Polygonise, SurfaceReachingTheFarFacesStaysInsideTheGrid)
{
    // Values at the last grid plane above the level would need points with
    // no slot; those triangles are left out rather than drawn from garbage.
    static McField f;
    Mc_ClearField(f);
    const Metaball ball = {22, 22, 22, 12};
    Mc_AddMetaballs(f, &ball, 1);
    // Makes sure that the case really occurs: the last point is at squared distance 3 and has the
    // value 12 / 3 = 4. The full sphere would reach 22 + 3.46, beyond the last plane at 23.
    ASSERT_GE(Point(f, 23, 23, 23), 1.0f);
    auto tris = Triangles(f, 1.0f);
    EXPECT_FALSE(tris.empty());
    for (const auto& t : tris)
        for (const FeedbackVertex& v : t) {
            // Grid points 0 to 23 become -12 to 11 after the shift, and the ball's centre at 22
            // becomes 10.
            EXPECT_TRUE(v.x >= -12 && v.x <= 11 && v.y >= -12 && v.y <= 11 && v.z >= -12 && v.z <= 11)
                << v.x << "," << v.y << "," << v.z;
            double r = std::sqrt(std::pow(v.x - 10.0, 2) + std::pow(v.y - 10.0, 2) + std::pow(v.z - 10.0, 2));
            // The triangles that remain must still lie on the sphere. The tolerance covers the
            // outward error of the linear interpolation.
            EXPECT_NEAR(r, std::sqrt(12.0), 0.25);
        }
}
