/*
 * Checks the terrain generator from its single random offset up to the finished field. The
 * generator state is global, so the helpers seed it anew on every call and a test's result does
 * not depend on what ran before. Fields are stored row by row, with point (j, i) at index i * w +
 * j.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "toolkit/heightfield.h"
#include "toolkit/random.h"

namespace {
// Runs the shared generator itself and so overwrites RandState. Seed again before the call under
// test.
uint32_t StateAfter(uint32_t seed, int draws)
{
    Rand_Seed(seed);
    for (int i = 0; i < draws; i++) Rand_Next();
    return RandState;
}
// The lift is added to every height before negative ones are clamped to 0. The passes count the
// smoothing runs.
std::vector<Vector3> Terrain(uint32_t seed, int w = 64, int h = 64, int passes = 2, float lift = 16.0f)
{
    std::vector<Vector3> field(w * h);
    Rand_Seed(seed);
    HeightField_Build(field.data(), w, h, passes, lift);
    return field;
}
}  // namespace

TEST(HeightField, JitterDrawsOnceAndKeepsItsRange)
{
    // Taken before the seeding below, since computing it moves the generator.
    const uint32_t after = StateAfter(77, 1);
    Rand_Seed(77);
    EXPECT_EQ(HeightField_Jitter(1), -0.375);
    EXPECT_EQ(RandState, after);

    // The offsets are (n - range / 2) * 0.75 for n from 0 to range - 1. Range 63 gives -31.5 *
    // 0.75 = -23.625 at the bottom and 30.5 * 0.75 = 22.875 at the top, so the two ends are not
    // symmetric.
    const struct {
        int range;
        double low, high;
    } cases[] = {{63, -23.625, 22.875}, {2, -0.75, 0.0}, {8, -3.0, 2.25}};
    for (const auto& c : cases) {
        double low = 1e9, high = -1e9;
        for (int i = 0; i < 4000; i++) {
            double j = HeightField_Jitter(c.range);
            low = std::min(low, j);
            high = std::max(high, j);
            // Steps of 0.75 from the low end: the half range keeps its fraction.
            double steps = (j - c.low) / 0.75;
            // Small multiples of 0.75 are exact in a double, so no tolerance is needed.
            ASSERT_EQ(steps, std::floor(steps)) << c.range << " gave " << j;
        }
        EXPECT_EQ(low, c.low) << c.range;
        EXPECT_EQ(high, c.high) << c.range;
    }
}

TEST(HeightField, SubdivisionWritesEveryPointButTheLastCorner)
{
    // Unwritten points would stay NaN; the subdivision reads only points it wrote.
    std::vector<Vector3> field(64 * 64, Vector3{0, NAN, 0});
    // The corners are the input of the subdivision. Left at NaN, they would spread into every
    // point averaged from them.
    for (int k : {0, 63, 64 * 63, 64 * 64 - 1}) field[k].y = 0.0f;
    Rand_Seed(2);
    HeightField_Subdivide(field.data(), 64, 0, 0, 63, 63);
    for (int k = 0; k < 64 * 64; k++) ASSERT_FALSE(std::isnan(field[k].y)) << "point " << k % 64 << "," << k / 64;
    EXPECT_EQ(field[64 * 64 - 1].y, 0.0f);
    // 5333 rectangles of five draws each.
    EXPECT_EQ(RandState, StateAfter(2, 26665));
}

TEST(HeightField, TheDemosTerrain)
{
    auto field = Terrain(2);
    EXPECT_EQ(RandState, StateAfter(2, 26665));
    EXPECT_EQ(field[64 * 64 - 1].y, 16.0f);   // the corner never written, lifted
    int floors = 0;
    for (int i = 0; i < 64; i++)
        for (int j = 0; j < 64; j++) {
            const Vector3& v = field[i * 64 + j];
            // Half of the 63 steps is subtracted, which centres the field on the origin: x and z
            // run from -31.5 to 31.5.
            ASSERT_EQ(v.x, j - 31.5f);
            ASSERT_EQ(v.z, i - 31.5f);
            ASSERT_GE(v.y, 0.0f);
            floors += v.y == 0.0f;
        }
    EXPECT_GT(floors, 200);   // flat floors where the terrain was clamped
    EXPECT_LT(floors, 64 * 64 / 2);
}

TEST(HeightField, SameSeedSameTerrainOtherSeedOther)
{
    auto a = Terrain(2), b = Terrain(2), c = Terrain(3);
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)));
    EXPECT_NE(0, std::memcmp(a.data(), c.data(), a.size() * sizeof(Vector3)));
}

TEST(HeightField, SmoothingAveragesTheEightNeighboursInPlace)
{
    // A lift high enough that the clamp never acts.
    const int w = 5, h = 4;
    // The same seed gives both fields the same rough heights, so they differ by the one smoothing
    // pass alone.
    auto rough = Terrain(9, w, h, 0, 1000.0f), smooth = Terrain(9, w, h, 1, 1000.0f);
    std::vector<double> H(w * h);
    for (int k = 0; k < w * h; k++) H[k] = rough[k].y - 1000.0;
    // Border points keep their rough value in H, so the comparison below covers them as well.
    for (int i = 1; i < h - 1; i++)
        for (int j = 1; j < w - 1; j++) {
            double sum = 0;
            for (int di = -1; di <= 1; di++)
                for (int dj = -1; dj <= 1; dj++)
                    if (di || dj) sum += H[(i + di) * w + j + dj];
            H[i * w + j] = sum / 8;   // later points see this new value
        }
    // Floats near 1000 are about 0.00006 apart, so adding the lift costs some digits and the
    // tolerance allows for that.
    for (int k = 0; k < w * h; k++) EXPECT_NEAR(smooth[k].y - 1000.0, H[k], 1e-3) << "point " << k % w << "," << k / w;
    // The borders are never smoothed.
    for (int j = 0; j < w; j++) EXPECT_EQ(smooth[j].y, rough[j].y);
}

TEST(HeightField, TinyFieldsDoNotDivideByZero)
{
    // With a width of 1, w - 1 is zero. The heights stay 0 and the lift of 3 is all that remains.
    auto one = Terrain(2, 1, 4, 1, 3.0f);
    for (const Vector3& v : one) EXPECT_EQ(v.y, 3.0f);
}
