/*
 * Checks the icosahedron and the finer sphere built from it, mostly by geometric properties:
 * distances from the origin, winding, and edges shared between triangles. Both solids are centred
 * on the origin, so the centroid of a triangle doubles as its outward direction. The computed
 * tables are global, and each test that reads them runs the builder first.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include "toolkit/ico.h"

namespace {
typedef std::tuple<long, long, long> Key;
// Corners shared by several faces may differ in their last bits when each face computes its own
// copy. Rounding to 0.00001 makes such copies equal, while distinct corners lie much further
// apart.
Key KeyOf(const Vector3& v)
{
    return Key(std::lround(v.x * 1e5), std::lround(v.y * 1e5), std::lround(v.z * 1e5));
}
double Dot(const Vector3& a, const Vector3& b)
{
    return (double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z;
}
Vector3 Centroid(const Vector3* p)
{
    return {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3, (p[0].z + p[1].z + p[2].z) / 3};
}
// (q - p) x (r - p), in double.
void Normal(const Vector3& p, const Vector3& q, const Vector3& r, double n[3])
{
    double ax = q.x - p.x, ay = q.y - p.y, az = q.z - p.z, bx = r.x - p.x, by = r.y - p.y, bz = r.z - p.z;
    // The result is not normalised: its length is twice the triangle's area. It points to the side
    // from which p, q and r run counter-clockwise.
    n[0] = ay * bz - az * by;
    n[1] = az * bx - ax * bz;
    n[2] = ax * by - ay * bx;
}
}  // namespace

TEST(Icosahedron, CornersAndFacesAreARegularSolidWoundOutward)
{
    EXPECT_EQ(IcoVertices[0].z, 0.6180340051651001f);
    // A corner such as (0, 1, 0.618034) lies sqrt(1 + 0.381966) = 1.1755705 from the origin.
    // Neighbouring corners are 2 * 0.618034 = 1.236068 apart.
    for (const Vector3& v : IcoVertices) EXPECT_NEAR(Vec3_Length(&v), 1.1755705, 1e-6);
    int uses[IcoVertexCount] = {};
    for (const auto& f : IcoFaces) {
        const Vector3 &a = IcoVertices[f[0]], &b = IcoVertices[f[1]], &c = IcoVertices[f[2]];
        for (int k = 0; k < 3; k++) uses[f[k]]++;
        Vector3 ab, bc;
        Vec3_Sub(&a, &b, &ab);
        Vec3_Sub(&b, &c, &bc);
        EXPECT_NEAR(Vec3_Length(&ab), 1.236068, 1e-6);
        EXPECT_NEAR(Vec3_Length(&bc), 1.236068, 1e-6);
        double n[3];
        Normal(a, b, c, n);
        Vector3 centre = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        EXPECT_GT(n[0] * centre.x + n[1] * centre.y + n[2] * centre.z, 0.0) << "face winds inward";
    }
    // Twenty faces have 60 corners, shared evenly by twelve vertices.
    for (int u : uses) EXPECT_EQ(u, 5);
}

TEST(Icosahedron, FaceNormalsAreCentroidsAtTheInradius)
{
    Ico_ComputeFaceNormals();
    EXPECT_NEAR(IcoFaceNormals[0].x, 0.333333, 1e-6);
    EXPECT_NEAR(IcoFaceNormals[0].y, 0.872678, 1e-6);
    EXPECT_EQ(IcoFaceNormals[0].z, 0.0f);
    for (int i = 0; i < IcoFaceCount; i++) {
        // These vectors are not unit length. A face centre lies sqrt(1.381966 - 1.236068 *
        // 1.236068 / 3) = 0.934172 from the origin, and code that uses them as normals has to
        // allow for that.
        EXPECT_NEAR(Vec3_Length(&IcoFaceNormals[i]), 0.934172, 1e-6) << i;
        double n[3];
        Normal(IcoVertices[IcoFaces[i][0]], IcoVertices[IcoFaces[i][1]], IcoVertices[IcoFaces[i][2]], n);
        double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const Vector3& c = IcoFaceNormals[i];
        // This is the length of the centroid's projection onto the true normal. It reaches the
        // full 0.934172 only when both point the same way.
        EXPECT_NEAR((n[0] * c.x + n[1] * c.y + n[2] * c.z) / len, 0.934172, 1e-6) << "face " << i << " not along its normal";
    }
}

TEST(Geodesic, VerticesLieOnTheSphereInFaceOrder)
{
    Geo_Build();
    const Vector3& v0 = GeoVertices[0];
    // Bitwise equality: the original corners are expected unchanged, not recomputed with a
    // rounding error.
    EXPECT_EQ(0, std::memcmp(&v0, &IcoVertices[0], sizeof(Vector3)));
    // Edges are cut in thirds. The point one third of the way from A to B is (0.333333, 0.872678,
    // 0.412023) with length 1.021; scaling it by 1.1755705 / 1.021 = 1.15139 gives vertex 1.
    // Vertex 2 lies likewise on the edge from A to C.
    const struct {
        int index;
        float x, y, z;
    } known[] = {{1, 0.383797f, 1.004794f, 0.474399f}, {2, 0.0f, 1.151392f, 0.237200f}};
    for (const auto& k : known) {
        EXPECT_NEAR(GeoVertices[k.index].x, k.x, 2e-6) << k.index;
        EXPECT_NEAR(GeoVertices[k.index].y, k.y, 2e-6) << k.index;
        EXPECT_NEAR(GeoVertices[k.index].z, k.z, 2e-6) << k.index;
    }
    for (const Vector3& v : GeoVertices) EXPECT_NEAR(Vec3_Length(&v), 1.1755705, 3e-7);
    for (int f = 0; f < IcoFaceCount; f++) {
        // Each face becomes nine triangles of three vertices. Index 12 therefore opens the fifth
        // triangle and 26 is the last vertex. The 12 bytes compared are three floats.
        const Vector3* face = &GeoVertices[27 * f];
        EXPECT_EQ(0, std::memcmp(&face[0], &IcoVertices[IcoFaces[f][0]], 12)) << "face " << f << " starts with A";
        EXPECT_EQ(0, std::memcmp(&face[12], &IcoVertices[IcoFaces[f][1]], 12)) << "face " << f << " triangle 5 starts with B";
        EXPECT_EQ(0, std::memcmp(&face[26], &IcoVertices[IcoFaces[f][2]], 12)) << "face " << f << " ends with C";
    }
}

TEST(Geodesic, TrianglesWindOutwardAndNormalsPointIn)
{
    Geo_Build();
    // Every edge is met once in each direction: a closed surface, wound consistently.
    std::map<std::pair<Key, Key>, int> edges;
    for (int t = 0; t < GeoTriangleCount; t++) {
        const Vector3* p = &GeoVertices[3 * t];
        Vector3 c = Centroid(p);
        double n[3];
        Normal(p[0], p[1], p[2], n);
        EXPECT_GT(n[0] * c.x + n[1] * c.y + n[2] * c.z, 0.0) << "triangle " << t << " winds inward";
        EXPECT_NEAR(Vec3_Length(&GeoInwardNormals[t]), 1.0, 1e-6) << t;
        EXPECT_LT(Dot(GeoInwardNormals[t], c), 0.0) << t;
        for (int k = 0; k < 3; k++) edges[{KeyOf(p[k]), KeyOf(p[(k + 1) % 3])}]++;
    }
    // 180 triangles with three directed edges each. An edge met twice in the same direction would
    // lower the number of keys.
    EXPECT_EQ(edges.size(), 540u);
    for (const auto& e : edges) {
        EXPECT_EQ(e.second, 1);
        // The neighbouring triangle walks the shared edge the other way. A missing reverse means a
        // hole or a flipped triangle.
        EXPECT_EQ(edges.count({e.first.second, e.first.first}), 1u);
    }
}

TEST(Geodesic, BuildingAgainWritesTheSameTables)
{
    Geo_Build();
    // Copies are needed because the second build writes into the same global arrays.
    Vector3 vertices[GeoTriangleCount * 3], normals[GeoTriangleCount];
    std::memcpy(vertices, GeoVertices, sizeof vertices);
    std::memcpy(normals, GeoInwardNormals, sizeof normals);
    Geo_Build();
    EXPECT_EQ(0, std::memcmp(vertices, GeoVertices, sizeof vertices));
    EXPECT_EQ(0, std::memcmp(normals, GeoInwardNormals, sizeof normals));
}

TEST(Geodesic, PushOutMovesAPointOntoTheSphere)
{
    // Points inside and outside the sphere and one already on it. (3, 4, 0) has length 5 and must
    // shrink, while (0, 0, 0.5) must grow.
    const Vector3 cases[] = {{0, 0, 0.5f}, {3, 4, 0}, {-1, -1, -1}, {0, 1, 0.618034f}};
    for (const Vector3& c : cases) {
        Vector3 p = c;
        Geo_PushOut(p);
        EXPECT_NEAR(Vec3_Length(&p), 1.1755705, 3e-7);
        // The cosine between the old and new position. A value of 1 means that the direction was
        // kept; a point pushed through the origin would give -1.
        double along = Dot(p, c) / (Vec3_Length(&p) * Vec3_Length(&c));
        EXPECT_NEAR(along, 1.0, 1e-6);
    }
}
