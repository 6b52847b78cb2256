/*
 * Raises a flat grid into random terrain in place. HeightField_Build lays out the grid,
 * HeightField_Subdivide displaces edge midpoints and centres of ever smaller rectangles by
 * HeightField_Jitter, and the build then smooths, lifts and clamps. The heights depend on the
 * order of the random draws, so reordering the writes or quadrants changes the terrain.
 */
#include "toolkit/heightfield.h"
#include "toolkit/random.h"

double HeightField_Jitter(int range)
{
    // The spread grows with the range: for 4, remainders 0 to 3 give -1.5 to 0.75. A range of 0
    // would divide by zero.
    return ((double)(Rand_Next() % range) - range * 0.5) * 0.75;
}

void HeightField_Subdivide(Vector3* field, int w, int x0, int y0, int x1, int y1)
{
    for (;;) {
        int xm = (x0 + x1) / 2, ym = (y0 + y1) / 2, d = x1 - x0;
        auto H = [&](int x, int y) -> float& { return field[y * w + x].y; };
        // Five writes, each with a fresh jitter drawn before its average.
        double j = HeightField_Jitter(d);
        H(xm, y0) = (float)(j + ((double)H(x0, y0) + H(x1, y0)) * 0.5);
        j = HeightField_Jitter(d);
        H(x0, ym) = (float)(j + ((double)H(x0, y1) + H(x0, y0)) * 0.5);
        j = HeightField_Jitter(d);
        H(x1, ym) = (float)(j + ((double)H(x1, y1) + H(x1, y0)) * 0.5);
        j = HeightField_Jitter(d);
        H(xm, y1) = (float)(j + ((double)H(x0, y1) + H(x1, y1)) * 0.5);
        j = HeightField_Jitter(d);
        H(xm, ym) = (float)(j + ((double)H(x0, y1) + H(x1, y1) + H(x0, y0) + H(x1, y0)) * 0.25);
        // Tested after the writes, so a rectangle one column wide still takes five draws; there xm
        // equals x0 and each jitter is (0 - 0.5) * 0.75 = -0.375.
        if (d <= 1)
            return;
        HeightField_Subdivide(field, w, x0, y0, xm, ym);
        HeightField_Subdivide(field, w, xm, y0, x1, ym);
        HeightField_Subdivide(field, w, x0, ym, xm, y1);
        x0 = xm;   // the last quadrant, as a loop
        y0 = ym;
    }
}

void HeightField_Build(Vector3* field, int w, int h, int passes, float lift)
{
    for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++)
            Vec3_Set(&field[i * w + j], (float)(j - w / 2.0 + 0.5), 0.0f, (float)(i - h / 2.0 + 0.5));
    if (w > 1 && h > 0)   // a single column has no extent to displace
        HeightField_Subdivide(field, w, 0, 0, w - 1, h - 1);
    auto H = [&](int x, int y) -> float& { return field[y * w + x].y; };
    // A pass works in place, so a cell averages already smoothed neighbours with old ones. Border
    // cells are left out, as they lack some of the eight neighbours.
    for (int p = 0; p < passes; p++)
        for (int i = 1; i <= h - 2; i++)
            for (int j = 1; j <= w - 2; j++)
                H(j, i) = (float)(((double)H(j - 1, i - 1) + H(j, i - 1) + H(j - 1, i + 1) + H(j, i + 1)
                                   + H(j - 1, i) + H(j + 1, i - 1) + H(j + 1, i + 1) + H(j + 1, i)) * 0.125);
    for (int k = 0; k < w * h; k++) {
        float v = (float)((double)lift + field[k].y);
        field[k].y = v >= 0.0f ? v : 0.0f;
    }
}
