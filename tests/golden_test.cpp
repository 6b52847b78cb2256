// Golden frames: a still in every phase of every scene (tests/golden/cases.txt),
// drawn by the capture tool in one run at 160x120 and compared with the
// reference pictures kept beside that table. With QUILLORY_GOLDEN_UPDATE=1
// the stills replace the references instead (scripts/update-golden.sh); look
// at every one before committing it.
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

struct GoldenCase {
    std::string name;
    int ms;
};

// golden/cases.txt: a name and a song time a line, in order; '#' starts a
// comment line. Empty when the file cannot be read or a line is malformed.
std::vector<GoldenCase> ReadCases(const fs::path& file, std::string* error)
{
    std::ifstream in(file);
    if (!in) {
        *error = "cannot read " + file.string();
        return {};
    }
    std::vector<GoldenCase> cases;
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        GoldenCase c;
        std::string rest;
        if (!(fields >> c.name >> c.ms) || (fields >> rest) || (!cases.empty() && c.ms <= cases.back().ms)) {
            *error = file.string() + ":" + std::to_string(number) + ": not a name and a later time: " + line;
            return {};
        }
        cases.push_back(c);
    }
    return cases;
}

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
    std::string error;
    const std::vector<GoldenCase> cases = ReadCases(references / "cases.txt", &error);
    ASSERT_GT(cases.size(), 40u) << error;
    fs::remove_all(stills);

    std::string times;
    for (const GoldenCase& c : cases) times += (times.empty() ? "" : ",") + std::to_string(c.ms);
    const int quitAt = cases.back().ms + 1000 / Fps;
    const std::string command = "'" + tool + "' --size " + std::to_string(Width) +
                                "x" + std::to_string(Height) + " --fps " + std::to_string(Fps) + " --at " + times +
                                " --out '" + stills.string() + "' --quit-at " + std::to_string(quitAt);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.name + " at " + std::to_string(c.ms) + " ms");
        const fs::path still = stills / (std::to_string(c.ms) + ".png");
        const fs::path reference = references / (c.name + ".png");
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
