/*
 * Pins down the vector helpers to exact results: memory layout, outputs that alias inputs,
 * returned pointers, and double precision inside length and normalise. Most comparisons use plain
 * equality, so a change in rounding or in the order of arithmetic can fail a test.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "toolkit/vector.h"

// Equality treats -0 and 0 as the same, so the sign of a zero is not checked here.
static void ExpectVec(const Vector3& v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST(Vector, LayoutIsThreePackedFloats)
{
    EXPECT_EQ(sizeof(Vector3), 12u);
    Vector3 a[2];
    EXPECT_EQ((char*)&a[1] - (char*)&a[0], 12);
    EXPECT_EQ((char*)&a[0].z - (char*)&a[0].x, 8);
}

TEST(Vector, CrossAddAndSubAllowTheOutputToBeAnInput)
{
    // Each case runs with out separate, out == a and out == b.
    enum Op { Cross, Add, Sub };
    const struct {
        Op op;
        Vector3 a, b, want;
    } cases[] = {
        {Cross, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {Cross, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {Cross, {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {Add, {1, 2, 3}, {0.5f, -2, 10}, {1.5f, 0, 13}},
        {Sub, {1, 2, 3}, {0.5f, -2, 10}, {0.5f, 4, -7}},
    };
    for (const auto& c : cases)
        for (int alias = 0; alias < 3; alias++) {
            SCOPED_TRACE(testing::Message() << "op " << c.op << " alias " << alias);
            // Copied afresh on each pass, since an aliased output overwrites its input.
            Vector3 a = c.a, b = c.b, sep;
            Vector3* out = alias == 0 ? &sep : alias == 1 ? &a : &b;
            if (c.op == Cross) Vec3_Cross(&a, &b, out);
            if (c.op == Add) Vec3_Add(&a, &b, out);
            if (c.op == Sub) Vec3_Sub(&a, &b, out);
            ExpectVec(*out, c.want.x, c.want.y, c.want.z);
        }
}

TEST(Vector, InPlaceOperationsReturnTheirArgument)
{
    Vector3 v;
    EXPECT_EQ(Vec3_Set(&v, 3, 0, 4), &v);
    ExpectVec(v, 3, 0, 4);
    EXPECT_EQ(Vec3_Normalize(&v), &v);
    ExpectVec(v, 0.6f, 0.0f, 0.8f);
    EXPECT_EQ(Vec3_Scale(&v, -2.5f), &v);
    ExpectVec(v, -1.5f, -0.0f, -2.0f);
}

TEST(Vector, LengthIsExactInDouble)
{
    // 1e20 squared is 1e40, beyond the range of a float, so the last row needs the squares formed
    // in double.
    const struct {
        Vector3 v;
        double want;
    } cases[] = {{{1, 2, 2}, 3.0}, {{0, 0, 0}, 0.0}, {{-3, 4, 12}, 13.0}, {{1e20f, 0, 0}, (double)1e20f}};
    for (const auto& c : cases) EXPECT_EQ(Vec3_Length(&c.v), c.want);
    Vector3 v = {0.1f, 0.2f, 0.3f};
    double wide = std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z);
    EXPECT_EQ(Vec3_Length(&v), wide);   // not rounded to a float on the way
}

TEST(Vector, NormalizeMultipliesByOneReciprocal)
{
    // For (1, 1, 1) one reciprocal k = 1/sqrt(3) gives all three components k
    // rounded; the normalised vector has unit length to float precision.
    Vector3 v = {1, 1, 1};
    Vec3_Normalize(&v);
    float k = (float)(1.0 / std::sqrt(3.0));
    ExpectVec(v, k, k, k);
    Vector3 w = {1e-20f, 0, 0};
    Vec3_Normalize(&w);
    ExpectVec(w, 1, 0, 0);   // tiny but non-zero vectors still normalise
    // Only the returned pointer and the absence of NaN are required for a zero vector, which has
    // no direction.
    Vector3 zero = {0, -0.0f, 0};
    EXPECT_EQ(Vec3_Normalize(&zero), &zero);
    EXPECT_FALSE(std::isnan(zero.x) || std::isnan(zero.y) || std::isnan(zero.z));
}

TEST(Vector, CopyIsBitForBit)
{
    uint32_t bits[3] = {0x7FC01234u, 0x80000000u, 0x00000001u};   // a NaN payload, -0, a denormal
    Vector3 src, dst = {1, 2, 3};
    std::memcpy(&src, bits, 12);
    Vec3_Copy(&dst, &src);
    // Compared as bytes, because a NaN is unequal to itself and -0 equals 0.
    EXPECT_EQ(0, std::memcmp(&dst, bits, 12));
}
