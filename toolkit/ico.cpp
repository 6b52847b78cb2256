/*
 * Derives two sets of read-only geometry from one constant icosahedron: a centroid vector for each
 * face, and a finer sphere with its flat normals. Geo_Build cuts the faces into triangles, moves
 * the new points out to the corner radius with Geo_PushOut, and then computes normals from the
 * finished triangles. Ico_ComputeFaceNormals and Geo_Build do not depend on each other, but their
 * tables hold zeros until they have run.
 */
#include "toolkit/ico.h"

// The golden ratio's reciprocal; it makes all edges equally long, 2 * G or about 1.236.
static const float G = 0.618034f;

const Vector3 IcoVertices[IcoVertexCount] = {
    {0, 1, G},  {0, 1, -G},  {1, G, 0},  {1, -G, 0},
    {0, -1, -G}, {0, -1, G}, {G, 0, 1},  {-G, 0, 1},
    {G, 0, -1}, {-G, 0, -1}, {-1, G, 0}, {-1, -G, 0},
};

const int IcoFaces[IcoFaceCount][3] = {
    {0, 2, 1},  {1, 2, 8},  {1, 8, 9},  {9, 8, 4},  {9, 4, 11},
    {11, 4, 5}, {11, 5, 7}, {7, 5, 6},  {7, 6, 0},  {0, 6, 2},
    {11, 7, 10}, {7, 0, 10}, {0, 1, 10}, {1, 9, 10}, {9, 11, 10},
    {5, 4, 3},  {6, 5, 3},  {2, 6, 3},  {8, 2, 3},  {4, 8, 3},
};

Vector3 IcoFaceNormals[IcoFaceCount];
Vector3 GeoVertices[GeoTriangleCount * 3];
Vector3 GeoInwardNormals[GeoTriangleCount];

static const float Third = 0.33333334f, TwoThirds = 0.6666667f;

// s*p, stored.
static Vector3 Scaled(const Vector3& p, float s)
{
    Vector3 v;
    Vec3_Copy(&v, &p);
    Vec3_Scale(&v, s);
    return v;
}

void Ico_ComputeFaceNormals()
{
    // Adding the corners' thirds gives the centroid. It is not normalized, so its length still
    // carries the face's distance from the centre.
    for (int i = 0; i < IcoFaceCount; i++) {
        Vector3 a = Scaled(IcoVertices[IcoFaces[i][0]], Third);
        Vector3 b = Scaled(IcoVertices[IcoFaces[i][1]], Third);
        Vector3 c = Scaled(IcoVertices[IcoFaces[i][2]], Third);
        Vec3_Add(&a, &b, &IcoFaceNormals[i]);
        Vec3_Add(&IcoFaceNormals[i], &c, &IcoFaceNormals[i]);
    }
}

void Geo_PushOut(Vector3& p)
{
    // Any corner would do, since all have length sqrt(1 + G*G), about 1.1756.
    float r = (float)Vec3_Length(&IcoVertices[0]);
    Vec3_Normalize(&p);
    Vec3_Scale(&p, r);
}

// p*s + q*t, pushed onto the sphere.
static Vector3 EdgePoint(const Vector3& p, float s, const Vector3& q, float t)
{
    Vector3 a = Scaled(p, s), b = Scaled(q, t), out;
    Vec3_Add(&a, &b, &out);
    Geo_PushOut(out);
    return out;
}

void Geo_Build()
{
    Vector3* out = GeoVertices;
    for (int f = 0; f < IcoFaceCount; f++) {
        const Vector3& A = IcoVertices[IcoFaces[f][0]];
        const Vector3& B = IcoVertices[IcoFaces[f][1]];
        const Vector3& C = IcoVertices[IcoFaces[f][2]];
        // ab1 lies nearer A and ab2 nearer B. The neighbouring face weights the same two corners
        // by the same thirds, so the points on a shared edge agree and leave no gap.
        Vector3 ab1 = EdgePoint(A, TwoThirds, B, Third);
        Vector3 ab2 = EdgePoint(A, Third, B, TwoThirds);
        Vector3 bc1 = EdgePoint(B, TwoThirds, C, Third);
        Vector3 bc2 = EdgePoint(B, Third, C, TwoThirds);
        Vector3 ca1 = EdgePoint(C, TwoThirds, A, Third);
        Vector3 ca2 = EdgePoint(C, Third, A, TwoThirds);
        Vector3 m, a3 = Scaled(A, Third), b3 = Scaled(B, Third), c3 = Scaled(C, Third);
        Vec3_Add(&a3, &b3, &m);
        Vec3_Add(&m, &c3, &m);
        Geo_PushOut(m);
        // Each triple runs in the same direction as A, B, C; the normals below rely on that
        // winding. Twenty faces of 27 vertices fill the 540 entries exactly.
        const Vector3 tris[27] = {
            A, ab1, ca2,   ab1, m, ca2,   ab1, ab2, m,
            ab2, bc1, m,   B, bc1, ab2,   ca2, m, ca1,
            m, bc2, ca1,   m, bc1, bc2,   ca1, bc2, C,
        };
        for (const Vector3& v : tris)
            *out++ = v;
    }
    for (int t = 0; t < GeoTriangleCount; t++) {
        const Vector3* p = &GeoVertices[3 * t];
        Vector3 d1, d0, n;
        Vec3_Sub(&p[2], &p[1], &d1);
        Vec3_Sub(&p[0], &p[1], &d0);
        // With counter-clockwise corners this product points outward, so the scale by -1 turns it
        // inward.
        Vec3_Cross(&d1, &d0, &n);
        Vec3_Normalize(&n);
        Vec3_Scale(&n, -1.0f);
        GeoInwardNormals[t] = n;
    }
}
