// The capture tool's colour conversion: BGRA frames, bottom row first, to
// upright I420 for the encoder.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "capture/capture.h"

namespace {

// Checks Yuv_FromBgra in two ways: flat primary colours against fixed values, and noise against
// the integer formula worked out per sample. Convert fills a Frame with seeded noise and runs the
// conversion into its yuv buffer. The accessors then pair each output sample with its source
// pixels, hiding that the input rows run bottom up and the output rows top down.
struct Frame {
    int width, height;
    std::vector<uint8_t> bgra, yuv;
    uint8_t Y(int x, int y) const { return yuv[(size_t)y * width + x]; }
    uint8_t U(int x, int y) const { return yuv[(size_t)width * height + (size_t)y * (width / 2) + x]; }
    uint8_t V(int x, int y) const
    {
        // V follows a full luma plane and a quarter-size U plane: at 34 x 2, luma takes 68 bytes,
        // U starts at 68 and V at 85.
        return yuv[(size_t)width * height * 5 / 4 + (size_t)y * (width / 2) + x];
    }
    // Pixel (x, y) counted from the top, in the bottom-up buffer.
    const uint8_t* At(int x, int y) const { return &bgra[((size_t)(height - 1 - y) * width + x) * 4]; }
};

Frame Convert(int width, int height, uint32_t seed)
{
    Frame f{width, height, std::vector<uint8_t>((size_t)width * height * 4),
            std::vector<uint8_t>((size_t)width * height * 3 / 2)};
    // Alpha gets noise too, so a conversion that let it into any sample would fail the comparison.
    for (uint8_t& c : f.bgra) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a generator modulo a power of two repeat
        // after short periods.
        c = (uint8_t)(seed >> 24);
    }
    uint8_t* y = f.yuv.data();
    Yuv_FromBgra(f.bgra.data(), width, height, y, y + width * height, y + width * height * 5 / 4);
    return f;
}

TEST(CaptureYuv, PrimaryColoursGiveTheirStudioRangeValues)
{
    const struct { const char* name; uint8_t b, g, r, y, u, v; } cases[] = {
        {"black", 0, 0, 0, 16, 128, 128},   {"white", 255, 255, 255, 235, 128, 128},
        {"red", 0, 0, 255, 82, 90, 240},    {"green", 0, 255, 0, 144, 54, 34},
        {"blue", 255, 0, 0, 41, 240, 110},
    };
    for (const auto& c : cases) {
        // Wide enough for the sixteen-pixel path and a plain tail.
        const int width = 34, height = 2;
        std::vector<uint8_t> bgra, yuv(width * height * 3 / 2);
        for (int i = 0; i < width * height; i++) bgra.insert(bgra.end(), {c.b, c.g, c.r, 255});
        Yuv_FromBgra(bgra.data(), width, height, &yuv[0], &yuv[width * height], &yuv[width * height * 5 / 4]);
        for (int i = 0; i < width * height; i++) ASSERT_EQ(yuv[i], c.y) << c.name << " luma " << i;
        for (int i = 0; i < width / 2; i++) {
            ASSERT_EQ(yuv[width * height + i], c.u) << c.name << " U " << i;
            ASSERT_EQ(yuv[width * height * 5 / 4 + i], c.v) << c.name << " V " << i;
        }
    }
}

// Every sample against the formula, pixel by pixel, on noise: row order,
// channel order and the columns past the last block of sixteen.
TEST(CaptureYuv, EverySampleFollowsTheFormulaUpright)
{
    // Sizes stay even because chroma halves both. Width 2 is below one block, 16 and 1920 leave no
    // tail, and 18, 46 and 100 leave 2, 14 and 4 columns.
    const struct { int width, height; } sizes[] = {{2, 2}, {16, 2}, {18, 4}, {46, 6}, {100, 4}, {1920, 2}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        Frame f = Convert(s.width, s.height, (uint32_t)(s.width * 7919 + s.height));
        for (int y = 0; y < f.height; y++)
            for (int x = 0; x < f.width; x++) {
                const uint8_t* p = f.At(x, y);
                int luma = ((66 * p[2] + 129 * p[1] + 25 * p[0] + 128) >> 8) + 16;
                ASSERT_EQ(f.Y(x, y), luma) << "luma at " << x << "," << y;
            }
        for (int y = 0; y < f.height / 2; y++)
            for (int x = 0; x < f.width / 2; x++) {
                int b = 0, g = 0, r = 0;
                for (int k = 0; k < 4; k++) {
                    // k walks the 2 x 2 block as (0,0), (1,0), (0,1), (1,1).
                    const uint8_t* p = f.At(2 * x + k % 2, 2 * y + k / 2);
                    b += p[0];
                    g += p[1];
                    r += p[2];
                }
                // The sums hold four pixels, so the shift is 10 instead of 8 and 512 rounds. It
                // must round down for negatives: pure red gives -38248 >> 10 = -38, hence 90.
                ASSERT_EQ(f.U(x, y), ((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128) << "U at " << x << "," << y;
                ASSERT_EQ(f.V(x, y), ((112 * r - 94 * g - 18 * b + 512) >> 10) + 128) << "V at " << x << "," << y;
            }
    }
}

}  // namespace
