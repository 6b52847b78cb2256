// Golden frames: a still in every phase of every scene, drawn by the capture
// tool in one run at 160x120 and compared with the reference pictures kept
// in tests/golden. With QUILLORY_GOLDEN_UPDATE=1 the stills replace the
// references instead (scripts/update-golden.sh); look at every one before
// committing it.
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int Width = 160, Height = 120, Fps = 10;

// A pixel differs when one of its channels is more than ChannelTolerance
// levels off; a frame may hold at most PixelTolerance such pixels. Renders
// on different CPUs (AVX-512 against SSE4.1 code in llvmpipe) differ by at
// most 2 levels, at edges and in blended areas, and never beyond 8.
const int ChannelTolerance = 8;
const int PixelTolerance = 16;

// Song times in milliseconds, in order; each is the first frame drawn at or
// after that time (frames fall every 100 ms). Names are scene-phase-what.
const struct GoldenCase {
    const char* name;
    int ms;
} Cases[] = {
    {"opening-1-fade", 4000},
    {"opening-2-burst", 7000},
    {"credits-1-fade-in", 10000},
    {"credits-2-turning", 13000},
    {"credits-3-tiles-zoom", 15500},
    {"credits-3-tiles-flash", 17600},
    {"credits-4-emblem-grows", 23500},
    {"credits-5-typing", 33000},
    {"credits-5-lattice", 46000},
    {"credits-6-fade", 64700},
    {"credits-7-stretch", 65700},
    {"credits-8-title", 68500},
    {"pipes-1-veiled-title", 70500},
    {"pipes-1-sky", 74000},
    {"pipes-2-cubes", 80000},
    {"pipes-2-inside", 100000},
    {"tunnel-start", 118000},
    {"tunnel-end", 127000},
    {"fractals-1-flight", 131000},
    {"fractals-1-pyramid", 139000},
    {"fractals-2-tour", 150000},
    {"fractals-3-corners", 164500},
    {"fractals-3-frame", 168000},
    {"fractals-4-dive", 172000},
    {"metaballs-1-flash", 174700},
    {"metaballs-1-spikes", 178000},
    {"metaballs-2-burst", 179500},
    {"metaballs-3-blobs", 190000},
    {"metaballs-3-veil", 202600},
    {"attractor-1-typing", 207000},
    {"attractor-2-fade-in", 209900},
    {"pipeloops-1-inside", 218000},
    {"pipeloops-2-small-loops", 224000},
    {"wordmorph-1-grow", 227500},
    {"wordmorph-2-morph", 229000},
    {"wordmorph-3-caption", 233500},
    {"wordmorph-4-fade", 237600},
    {"dome-outside", 245000},
    {"dome-close", 260000},
    {"greetings-typing", 280000},
    {"greetings-fade", 290300},
    {"finale-1-fade-in", 292000},
    {"finale-2-title", 295000},
    {"finale-3-fade", 298500},
};

// 8-bit RGB rows, top first; empty when the file cannot be read.
std::vector<uint8_t> ReadPng(const fs::path& path, int* width, int* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        rgb.clear();
    }
    *width = (int)image.width;
    *height = (int)image.height;
    return rgb;
}

// Runs a capture tool over every case and compares its stills with the
// references; `update` replaces the references with them instead.
void CheckGolden(const std::string& tool, const fs::path& stills, bool update)
{
    const fs::path references = QUILLORY_GOLDEN_DIR;
    fs::remove_all(stills);

    std::string times;
    for (const GoldenCase& c : Cases) times += (times.empty() ? "" : ",") + std::to_string(c.ms);
    const int quitAt = Cases[std::size(Cases) - 1].ms + 1000 / Fps;
    const std::string command = "'" + tool + "' --size " + std::to_string(Width) +
                                "x" + std::to_string(Height) + " --fps " + std::to_string(Fps) + " --at " + times +
                                " --out '" + stills.string() + "' --quit-at " + std::to_string(quitAt);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    for (const GoldenCase& c : Cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.ms) + " ms");
        const fs::path still = stills / (std::to_string(c.ms) + ".png");
        const fs::path reference = references / (std::string(c.name) + ".png");
        if (update) {
            fs::copy_file(still, reference, fs::copy_options::overwrite_existing);
            continue;
        }
        int w = 0, h = 0, rw = 0, rh = 0;
        std::vector<uint8_t> got = ReadPng(still, &w, &h), want = ReadPng(reference, &rw, &rh);
        ASSERT_EQ(got.size(), (size_t)Width * Height * 3) << "capture gave no " << Width << "x" << Height << " still";
        if (want.empty()) {
            ADD_FAILURE() << "no reference " << reference << ": make it with scripts/update-golden.sh";
            continue;
        }
        if (rw != Width || rh != Height) {
            ADD_FAILURE() << "reference " << reference << " is " << rw << "x" << rh;
            continue;
        }

        int differing = 0, worst = 0;
        for (size_t p = 0; p < got.size(); p += 3) {
            int most = 0;
            for (int k = 0; k < 3; k++) most = std::max(most, std::abs(got[p + k] - want[p + k]));
            worst = std::max(worst, most);
            if (most > ChannelTolerance) differing++;
        }
        EXPECT_LE(differing, PixelTolerance)
            << "pixels off by more than " << ChannelTolerance << " levels (worst " << worst << "); compare "
            << still << " with " << reference;
    }
}

}  // namespace

TEST(Golden, EveryPhaseOfEverySceneMatchesItsReference)
{
    CheckGolden(QUILLORY_BIN_DIR "/capture/quillory-capture", QUILLORY_BIN_DIR "/golden",
                std::getenv("QUILLORY_GOLDEN_UPDATE") != nullptr);
}

// The same scenes drawn through the GL 1.1 layer on OpenGL ES 3, as the
// browser build draws them, against the same references.
#ifdef QUILLORY_ES_CAPTURE
TEST(Golden, TheLayerOverOpenGlEsDrawsEveryPhaseAsTheReference)
{
    CheckGolden(QUILLORY_ES_CAPTURE, QUILLORY_BIN_DIR "/golden-es", false);
}
#endif
