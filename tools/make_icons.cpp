// make_icons EMBLEM.rgb OUTDIR SIZE...
// The program's icon, drawn from the emblem picture (256 x 256 RGB, rows top
// first) that make_pictures writes: OUTDIR/quillory-<SIZE>.png for each size,
// every icon pixel the mean of the emblem area it covers.
#include <png.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int Side = 256;

// How much of source pixel `s` lies in [from, to).
double Cover(int s, double from, double to)
{
    // The overlap of [s, s + 1) with the span, or 0 when they don't meet.
    return std::max(0.0, std::min(to, s + 1.0) - std::max(from, (double)s));
}

std::vector<unsigned char> Shrink(const std::vector<unsigned char>& rgb, int size)
{
    std::vector<unsigned char> out((size_t)size * size * 3);
    // At least 1, since main refuses sizes above Side, so every icon pixel covers some source area
    // and weight can't be 0.
    double step = (double)Side / size;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double sum[3] = {0, 0, 0}, weight = 0;
            // The + 1 takes in the partly covered last row. At size 96 the step is 2.667, so icon
            // row 1 spans 2.667 to 5.333: source rows 2 and 5 weigh a third, 3 and 4 count whole.
            // The limit of Side stops the last icon row from reading past the picture.
            for (int sy = (int)(y * step); sy < std::min(Side, (int)((y + 1) * step) + 1); sy++)
                for (int sx = (int)(x * step); sx < std::min(Side, (int)((x + 1) * step) + 1); sx++) {
                    double w = Cover(sy, y * step, (y + 1) * step) * Cover(sx, x * step, (x + 1) * step);
                    for (int c = 0; c < 3; c++) sum[c] += w * rgb[((size_t)sy * Side + sx) * 3 + c];
                    weight += w;
                }
            // Adding 0.5 rounds to nearest; the mean is at most 255, so the result still fits a
            // byte.
            for (int c = 0; c < 3; c++) out[((size_t)y * size + x) * 3 + c] = (unsigned char)(sum[c] / weight + 0.5);
        }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_icons EMBLEM.rgb OUTDIR SIZE...\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also catches a file that can't be opened, which reads as empty.
    if (rgb.size() != (size_t)Side * Side * 3) {
        std::fprintf(stderr, "make_icons: %s is not a %dx%d RGB picture\n", argv[1], Side, Side);
        return 1;
    }
    for (int i = 3; i < argc; i++) {
        int size = std::atoi(argv[i]);
        // atoi gives 0 for text that isn't a number, so that is refused here too. Icons written
        // for earlier sizes stay.
        if (size < 1 || size > Side) {
            std::fprintf(stderr, "make_icons: size '%s' is not from 1 to %d\n", argv[i], Side);
            return 2;
        }
        std::vector<unsigned char> icon = Shrink(rgb, size);
        // libpng wants the structure zeroed, with its version set, before the call.
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = size;
        image.height = size;
        image.format = PNG_FORMAT_RGB;
        std::string path = std::string(argv[2]) + "/quillory-" + std::to_string(size) + ".png";
        // A row stride of 0 means tightly packed rows, as Shrink lays them out.
        if (!png_image_write_to_file(&image, path.c_str(), 0, icon.data(), 0, nullptr)) {
            std::fprintf(stderr, "make_icons: cannot write %s: %s\n", path.c_str(), image.message);
            return 1;
        }
    }
    return 0;
}
