// The flash counter of bench/flashes: WCAG's relative luminance, the means
// over the frame, its quarters and cells, which moves of a luminance series
// count as changes, and the most changes in a second.
#include <gtest/gtest.h>
#include <vector>
#include "bench/flash_count.h"

TEST(FlashCount, RelativeLuminanceOfSrgbColours)
{
    const struct { int r, g, b; double luminance; } cases[] = {
        {0, 0, 0, 0},           {255, 255, 255, 1},       {255, 0, 0, 0.2126},
        {0, 255, 0, 0.7152},    {0, 0, 255, 0.0722},      {128, 128, 128, 0.2158605},
        {10, 10, 10, 0.0030353},   // the straight part of the sRGB curve
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Flash_Luminance(c.r, c.g, c.b), c.luminance, 1e-6) << c.r << "," << c.g << "," << c.b;
}

TEST(FlashCount, MeansOverTheFrameItsQuartersAndItsCells)
{
    // 8 x 4, top row first, so a cell is 2 x 1: the top-left quarter white,
    // the bottom-right quarter grey 128, one more white pixel at (6, 0) in
    // the top row's last cell, the rest black.
    const int w = 8, h = 4;
    const double grey = 0.2158605;
    std::vector<uint8_t> rgb(w * h * 3, 0);
    auto paint = [&](int x, int y, uint8_t v) {
        for (int k = 0; k < 3; k++) rgb[(y * w + x) * 3 + k] = v;
    };
    for (int y = 0; y < h / 2; y++)
        for (int x = 0; x < w / 2; x++) paint(x, y, 255), paint(x + w / 2, y + h / 2, 128);
    paint(6, 0, 255);
    double means[FlashAreas];
    Flash_AreaMeans(rgb.data(), w, h, means);

    std::vector<double> expected = {(9 + 8 * grey) / 32, 1, 1.0 / 8, 0, grey};
    const double cells[4][4] = {{1, 1, 0, 0.5}, {1, 1, 0, 0}, {0, 0, grey, grey}, {0, 0, grey, grey}};
    for (const auto& row : cells) expected.insert(expected.end(), row, row + 4);
    ASSERT_EQ(expected.size(), (size_t)FlashAreas);
    for (int a = 0; a < FlashAreas; a++) EXPECT_NEAR(means[a], expected[a], 1e-6) << "area " << a;
}

TEST(FlashCount, ChangesEndAtTurningPointsOfATenthOrMoreWithTheDarkerBelow08)
{
    const struct {
        const char* what;
        std::vector<double> series;
        std::vector<int> changes;
    } cases[] = {
        {"empty", {}, {}},
        {"steady", {0.5, 0.5, 0.5}, {}},
        {"one rise, ending where it stops", {0.2, 0.2, 0.35, 0.5, 0.5}, {3}},
        {"rise and fall: a flash", {0.2, 0.5, 0.2}, {1, 2}},
        {"a step of exactly 0.1 counts", {0.5, 0.6, 0.5}, {1, 2}},
        {"a step just under 0.1 does not", {0.5, 0.59, 0.5, 0.59, 0.5}, {}},
        {"every frame between 0.51 and 0.62", {0.51, 0.62, 0.51, 0.62, 0.51, 0.62}, {1, 2, 3, 4, 5}},
        {"the darker side at 0.8 or above does not count", {0.85, 1.0, 0.85, 1.0}, {}},
        {"the darker side below 0.8 does", {0.79, 1.0, 0.79}, {1, 2}},
        {"small dips in a slow rise do not split it", {0.1, 0.15, 0.13, 0.2, 0.18, 0.3, 0.28, 0.4}, {7}},
        {"a fall from a turning point the series never left by 0.1 first", {0.5, 0.55, 0.3, 0.3}, {2}},
        {"a bright blink through a dark fade", {0.9, 0.6, 0.3, 0.9, 0.3, 0.0}, {2, 3, 5}},
    };
    for (const auto& c : cases) EXPECT_EQ(Flash_Changes(c.series), c.changes) << c.what;
}

TEST(FlashCount, MostChangesInAnyWindow)
{
    const struct { std::vector<int> changes; int most, first; } cases[] = {
        {{}, 0, -1},
        {{5}, 1, 5},
        {{0, 10, 20, 59, 60, 61, 130}, 5, 10},   // 10 to 61 lie within 60 frames; 0 to 60 do not
        {{0, 60, 120}, 1, 0},
    };
    for (const auto& c : cases) {
        int first = 99;
        EXPECT_EQ(Flash_MostInWindow(c.changes, 60, &first), c.most) << testing::PrintToString(c.changes);
        EXPECT_EQ(first, c.first) << testing::PrintToString(c.changes);
    }
}
