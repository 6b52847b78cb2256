/*
 * Measures how often the picture's brightness swings, in stages that share no state. A frame is
 * reduced to one mean luminance per area, and the caller gathers these into a series for each
 * area. A series is then cut at its turning points, and the frame numbers of those that count go
 * to a sliding window that finds the busiest stretch. That search relies on the numbers being in
 * ascending order.
 */
#include "bench/flash_count.h"

#include <algorithm>
#include <cmath>

namespace {

const double Step = 0.1;         // a tenth of the largest relative luminance
const double Dark = 0.8;         // the darker side must be below this
const double Rounding = 1e-9;    // 0.6 - 0.5 is a step of 0.1

double Linear(int c)
{
    double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

}  // namespace

double Flash_Luminance(int red, int green, int blue)
{
    return 0.2126 * Linear(red) + 0.7152 * Linear(green) + 0.0722 * Linear(blue);
}

void Flash_AreaMeans(const uint8_t* rgb, int width, int height, double means[FlashAreas])
{
    static double table[256];
    // Entry 255 is 1 once filled, so a zero there means the table has not been built yet.
    if (table[255] == 0)
        for (int c = 0; c < 256; c++) table[c] = Linear(c);
    double sum[FlashAreas] = {};
    int count[FlashAreas] = {};
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const uint8_t* p = rgb + ((size_t)y * width + x) * 3;
            double l = 0.2126 * table[p[0]] + 0.7152 * table[p[1]] + 0.0722 * table[p[2]];
            // At 320 x 240 the pixel (200, 50) falls in quarter 2, top right, and in cell 5 + 0 *
            // 4 + 2 = 7.
            int quarter = 1 + (y * 2 >= height) * 2 + (x * 2 >= width);
            int cell = 5 + (y * 4 / height) * 4 + x * 4 / width;
            sum[0] += l, count[0]++;
            sum[quarter] += l, count[quarter]++;
            sum[cell] += l, count[cell]++;
        }
    }
    for (int a = 0; a < FlashAreas; a++) means[a] = count[a] ? sum[a] / count[a] : 0;
}

std::vector<int> Flash_Changes(const std::vector<double>& l)
{
    std::vector<int> changes;
    auto counted = [&](size_t a, size_t b) {
        return std::fabs(l[b] - l[a]) >= Step - Rounding && std::min(l[a], l[b]) < Dark;
    };
    // Until the first change its direction is open: the lowest and highest
    // points so far. Then `pivot` is the last turning point and `peak` the
    // farthest point since, in direction `dir`.
    size_t lo = 0, hi = 0, pivot = 0, peak = 0;
    int dir = 0;
    for (size_t i = 1; i < l.size(); i++) {
        if (dir == 0) {
            if (l[i] < l[lo]) lo = i;
            if (l[i] > l[hi]) hi = i;
            if (l[hi] - l[lo] >= Step - Rounding) {
                dir = hi > lo ? 1 : -1;
                pivot = std::min(lo, hi);
                peak = i;
            }
        } else if ((l[i] - l[peak]) * dir > 0) {
            peak = i;
        } else if ((l[peak] - l[i]) * dir >= Step - Rounding) {
            // A reversal of a full step confirms the peak. The series 0.2, 0.5, 0.45, 0.6, 0.3
            // gives frames 3 and 4, as the dip to 0.45 is too small to end the rise.
            if (counted(pivot, peak)) changes.push_back((int)peak);
            pivot = peak;
            peak = i;
            dir = -dir;
        }
    }
    // The last move has no reversal after it to confirm it, so it is added here.
    if (dir != 0 && counted(pivot, peak)) changes.push_back((int)peak);
    return changes;
}

int Flash_MostInWindow(const std::vector<int>& changes, int frames, int* first)
{
    int most = 0;
    *first = -1;
    // With 60 frames, changes at 0 and 59 share a window, 0 and 60 do not. `frames` must be at
    // least 1, or begin would pass end.
    for (size_t begin = 0, end = 0; end < changes.size(); end++) {
        while (changes[end] - changes[begin] >= frames) begin++;
        if ((int)(end - begin + 1) > most) {
            most = (int)(end - begin + 1);
            *first = changes[begin];
        }
    }
    return most;
}
