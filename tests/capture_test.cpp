// The capture tool run as a program: bad input, byte-identical outputs, the
// stills against frames the demo draws in this process, --quit-at and --log,
// and the video's streams.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include "music/sound.h"
#include "shell/demo.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int code;
    std::string out, err;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Output of a shell command (ImageMagick, ffprobe).
std::string Command(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Capture : public testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        char pattern[] = "/tmp/capture_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string At(const std::string& name) const { return (dir / name).string(); }

    // `path`, when given, replaces PATH for the tool (to hide ffmpeg).
    Result Run(std::vector<std::string> args, const char* path = nullptr) const
    {
        args.insert(args.begin(), QUILLORY_BIN_DIR "/capture/quillory-capture");
        fs::path outPath = dir / ".stdout", errPath = dir / ".stderr";
        pid_t pid = fork();
        if (pid == 0) {
            if (!freopen(outPath.c_str(), "w", stdout) || !freopen(errPath.c_str(), "w", stderr)) _exit(126);
            if (path) setenv("PATH", path, 1);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outPath), ReadFile(errPath)};
        fs::remove(outPath);
        fs::remove(errPath);
        return r;
    }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

uint32_t Le(const std::string& bytes, size_t at, int count)
{
    uint32_t v = 0;
    for (int i = count - 1; i >= 0; i--) v = v << 8 | (uint8_t)bytes[at + i];
    return v;
}

// The in-process reference: the demo itself on the stepped clock, reading the
// back buffer of the first frame drawn at a song time >= ReferenceMs.
int ReferenceMs, ReferenceWidth, ReferenceHeight;
int64_t ReferenceFrames;
std::vector<uint8_t> Reference;   // bottom row first, as GL gives it

void ReferenceHook()
{
    if (Reference.empty() && Music_GetTime() >= ReferenceMs) {
        Reference.resize((size_t)ReferenceWidth * ReferenceHeight * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, ReferenceWidth, ReferenceHeight, GL_RGB, GL_UNSIGNED_BYTE, Reference.data());
        GL32_PostQuit();
    }
    ReferenceFrames++;
    Snd_AdvanceTo(Snd_PlayingSong(), ReferenceFrames * 44100 / 30);
}

}  // namespace

TEST_F(Capture, BadInputExitsTwoNamingTheProblemAndLeavesNoFile)
{
    std::ofstream(At("file")) << "a plain file";
    const struct {
        std::vector<std::string> args;
        std::string message;
        const char* path = nullptr;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--size", "640"}, "malformed --size '640'"},
        {{"--size", "0x480"}, "malformed --size '0x480'"},
        {{"--size", "64x-48"}, "malformed --size '64x-48'"},
        {{"--fps", "0"}, "malformed --fps '0'"},
        {{"--fps"}, "option --fps needs a value"},
        {{"--rate", "44k"}, "malformed --rate '44k'"},
        {{"--quit-at", "-1"}, "malformed --quit-at '-1'"},
        {{"--at", "1000,x", "--out", At("stills")}, "malformed --at '1000,x'"},
        {{"--at", "1000"}, "--at needs --out"},
        {{"--at", "5000", "--out", At("stills"), "--quit-at", "3000"}, "--at 5000 is not before --quit-at 3000"},
        {{"--wav", At("a.wav"), "--video", At("none/v.mp4")}, "cannot write '" + At("none/v.mp4") + "'"},
        {{"--wav", At("file"), "--video", At("none/v.mp4")}, "cannot write '" + At("none/v.mp4") + "'"},
        {{"--at", "0", "--out", At("file")}, "is not a directory"},
        {{"--wav", At("a.wav"), "--at", "0", "--out", At("file/stills")}, "cannot make directory"},
        {{"--wav", At("a.wav"), "--video", At("v.mp4")}, "a video needs the ffmpeg program", "/nonexistent"},
    };
    for (const auto& c : cases) {
        Result r = Run(c.args, c.path);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected '" << c.message << "' in: " << r.err;
        EXPECT_EQ(r.out, "") << c.message;
        EXPECT_EQ(Entries(), std::vector<std::string>{"file"}) << c.message << ": partial output left";
        EXPECT_EQ(ReadFile(At("file")), "a plain file") << c.message << ": a file there before is untouched";
    }
}

TEST_F(Capture, SameOptionsGiveIdenticalStillsAndSoundTrack)
{
    for (const char* run : {"one", "two"}) {
        Result r = Run({"--size", "64x48", "--fps", "60", "--rate", "22050", "--at", "1500,7000", "--out", At(run),
                        "--wav", At(std::string(run) + ".wav"), "--quit-at", "7100"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    for (const char* name : {"one/1500.png", "one/7000.png", "one.wav"}) {
        std::string a = ReadFile(dir / name), b = ReadFile(dir / ("two" + std::string(name + 3)));
        EXPECT_GT(a.size(), 44u) << name;
        EXPECT_TRUE(a == b) << name << " differs between two runs";
    }

    // 16-bit stereo PCM at the chosen rate, exactly as long as the frames
    // drawn. A frame is 367.5 sound frames: frame n ends at round(n * 367.5),
    // so after frame 425 (7083 ms) the song stands at 156555 (7100 ms) and
    // the run quits. Rounding each step on its own would drift.
    std::string wav = ReadFile(dir / "one.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4) + wav.substr(8, 8) + wav.substr(36, 4), "RIFFWAVEfmt data");
    const struct { size_t at; int bytes; uint32_t value; const char* field; } header[] = {
        {20, 2, 1, "PCM"}, {22, 2, 2, "channels"}, {24, 4, 22050, "rate"}, {28, 4, 22050 * 4, "bytes per second"},
        {32, 2, 4, "block"}, {34, 2, 16, "bits"}, {40, 4, 156555 * 4, "data size"},
        {4, 4, 156555 * 4 + 36, "RIFF size"}};
    for (const auto& h : header) EXPECT_EQ(Le(wav, h.at, h.bytes), h.value) << h.field;
    EXPECT_EQ(wav.size(), 44u + 156555 * 4);
    EXPECT_NE(wav.find_first_not_of('\0', 44), std::string::npos) << "the song was heard";
}

TEST_F(Capture, StillIsTheFrameTheDemoDrawsAtThatSongTime)
{
    // 7000 ms is in the opening's burst: flakes falling, nothing symmetric.
    const int width = 160, height = 120;
    Result r = Run({"--size", "160x120", "--fps", "30", "--at", "7000", "--out", At("stills"), "--quit-at", "7100"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string png = Command("convert '" + At("stills/7000.png") + "' -depth 8 rgb:-");
    ASSERT_EQ(png.size(), (size_t)width * height * 3) << "an RGB picture of the chosen size";

    ReferenceMs = 7000;
    ReferenceWidth = width;
    ReferenceHeight = height;
    Snd_ForceDriver(SND_DRIVER_STEPPED);
    GL32_SetFrameHook(ReferenceHook);
    SetupChoice choice = {width, height, 0, 1, 44100};
    ASSERT_EQ(Demo_Run(&choice), 0);
    ASSERT_EQ(Reference.size(), png.size());

    const size_t stride = width * 3;
    bool mirrored = true;
    for (int y = 0; y < height; y++) {
        const uint8_t* gl = &Reference[(height - 1 - y) * stride];
        EXPECT_EQ(std::memcmp(png.data() + y * stride, gl, stride), 0) << "row " << y << " from the top";
        mirrored = mirrored && std::memcmp(gl, &Reference[y * stride], stride) == 0;
    }
    EXPECT_FALSE(mirrored) << "the frame must tell top from bottom";
}

TEST_F(Capture, FramesLargerThanTheHeadlessDisplayKeepTheirSize)
{
    // The offscreen display is 1024x768; a capture has no desktop to fit.
    Result r = Run({"--size", "1280x1024", "--at", "0", "--out", At("stills"), "--quit-at", "100"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string size = Command("identify -format '%wx%h' '" + At("stills/0.png") + "'");
    EXPECT_EQ(size, "1280x1024");
}

TEST_F(Capture, QuitAtEndsTheRunningSceneWithZeroAndShutsDown)
{
    const struct {
        int quitAt;
        size_t scenes;   // scene lines expected
    } cases[] = {{3000, 1}, {12000, 2}};
    for (const auto& c : cases) {
        Result r = Run({"--size", "64x48", "--fps", "30", "--quit-at", std::to_string(c.quitAt), "--log", "--bench"});
        SCOPED_TRACE("--quit-at " + std::to_string(c.quitAt));
        EXPECT_EQ(r.code, 0) << r.err;
        std::vector<std::string> lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 2 * c.scenes + 2) << r.out;
        EXPECT_EQ(lines.back(), "exit 0");

        int previousEnd = -1, allFrames = 0;
        double allLow = 1e9, allHigh = 0;
        for (size_t i = 0; i < c.scenes; i++) {
            int n, start, end, result;
            ASSERT_EQ(std::sscanf(lines[i].c_str(), "scene %d %d %d %d", &n, &start, &end, &result), 4) << lines[i];
            EXPECT_EQ(n, (int)i + 1);
            bool last = i + 1 == c.scenes;
            EXPECT_EQ(result, last ? 0 : 1) << lines[i];
            // Frames fall every 33 or 34 ms; a scene starts the frame after its predecessor's last.
            EXPECT_NEAR(start, previousEnd < 0 ? 0 : previousEnd + 33, previousEnd < 0 ? 0 : 1) << lines[i];
            if (last) {
                EXPECT_LT(end, c.quitAt);
                EXPECT_GE(end, c.quitAt - 34);
            }
            if (n == 1 && result == 1) {
                EXPECT_NEAR(end, 8727, 40) << "the second 0xFF effect";
            }
            previousEnd = end;

            int bn, frames;
            double low, median, high, p99;
            ASSERT_EQ(std::sscanf(lines[c.scenes + i].c_str(), "bench %d %d %lf %lf %lf %lf", &bn, &frames, &low,
                                  &median, &high, &p99), 6) << lines[c.scenes + i];
            EXPECT_EQ(bn, n);
            EXPECT_EQ(frames, (end * 3 + 99) / 100 - (start * 3 + 99) / 100 + 1) << "one frame per 1000/30 ms";
            EXPECT_GT(low, 0);
            EXPECT_LE(low, median);
            EXPECT_LE(median, p99);
            EXPECT_LE(p99, high);
            if (frames <= 100) {
                EXPECT_EQ(p99, high) << "the 99th percentile of at most 100 frames is the largest";
            }
            allFrames += frames;
            allLow = std::min(allLow, low);
            allHigh = std::max(allHigh, high);
        }
        // The whole run: every scene's frames, its extremes those of the scenes.
        int frames;
        double low, median, high, p99;
        const std::string& all = lines[2 * c.scenes];
        ASSERT_EQ(std::sscanf(all.c_str(), "bench all %d %lf %lf %lf %lf", &frames, &low, &median, &high, &p99), 5)
            << all;
        EXPECT_EQ(frames, allFrames);
        EXPECT_EQ(low, allLow);
        EXPECT_EQ(high, allHigh);
        EXPECT_LE(low, median);
        EXPECT_LE(median, p99);
        EXPECT_LE(p99, high);
    }
}

// The credits' centre grey at 60 frames a second, 11600 to 11783 ms: as
// designed it alternates between about 220 and 254 every frame; with
// --reduced-motion it holds at 220 (the pixel next to the centre is a level
// or two darker, toward the fan's rim).
TEST_F(Capture, ReducedMotionHoldsTheFlickeringCentreGrey)
{
    const std::vector<int> times = {11600, 11616, 11633, 11650, 11666, 11683,
                                    11700, 11716, 11733, 11750, 11766, 11783};
    std::string at;
    for (int t : times) at += (at.empty() ? "" : ",") + std::to_string(t);
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "--reduced-motion" : "as designed");
        std::string out = At(reduced ? "reduced" : "designed");
        std::vector<std::string> args = {"--size", "64x48", "--fps", "60", "--at", at, "--out", out,
                                         "--quit-at", "11800"};
        if (reduced) args.push_back("--reduced-motion");
        Result r = Run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        std::vector<int> greys;
        for (int t : times) {
            std::string rgb = Command("convert '" + out + "/" + std::to_string(t) + ".png' -depth 8 rgb:-");
            ASSERT_EQ(rgb.size(), 64u * 48 * 3) << t;
            size_t centre = (24 * 64 + 32) * 3;
            greys.push_back((uint8_t)rgb[centre]);
            EXPECT_EQ(rgb[centre], rgb[centre + 1]) << t << ": a grey";
        }
        int reversals = 0;
        for (size_t i = 1; i + 1 < greys.size(); i++)
            if ((greys[i] - greys[i - 1]) * (greys[i + 1] - greys[i]) < -100) reversals++;
        auto range = std::minmax_element(greys.begin(), greys.end());
        if (reduced) {
            EXPECT_EQ(reversals, 0) << testing::PrintToString(greys);
            EXPECT_GE(*range.first, 215) << testing::PrintToString(greys);
            EXPECT_LE(*range.second, 220) << testing::PrintToString(greys);
        } else {
            EXPECT_EQ(reversals, (int)times.size() - 2) << testing::PrintToString(greys);
            EXPECT_GE(*range.second - *range.first, 30) << testing::PrintToString(greys);
        }
    }
}

TEST_F(Capture, VideoHoldsEveryFrameAndTheSoundTrack)
{
    const struct { const char* size; const char* encoded; } cases[] = {{"64x48", "64x48"}, {"63x47", "64x48"}};
    for (const auto& c : cases) {
        std::string video = At(std::string(c.size) + ".mp4");
        Result r = Run({"--size", c.size, "--fps", "30", "--video", video, "--quit-at", "1000"});
        ASSERT_EQ(r.code, 0) << r.err;
        std::string streams = Command("ffprobe -v error -show_entries stream=codec_name,width,height,nb_frames,"
                                      "sample_rate,channels,duration -of compact=p=0:nk=1 '" + video + "'");
        // 30 frames of 1/30 s and a second of sound (AAC packets vary, the duration does not).
        std::string w = std::string(c.encoded).substr(0, 2), h = std::string(c.encoded).substr(3);
        std::vector<std::string> lines = Lines(streams);
        ASSERT_EQ(lines.size(), 2u) << streams;
        EXPECT_EQ(lines[0], "h264|" + w + "|" + h + "|1.000000|30") << c.size;
        EXPECT_EQ(lines[1].substr(0, lines[1].rfind('|')), "aac|44100|2|1.000000") << c.size;
    }
    EXPECT_EQ(Entries().size(), 2u) << "no temporary files beside the videos";
}

// Squared difference per byte of two pictures of the same size.
double MeanSquare(const uint8_t* a, const uint8_t* b, size_t bytes)
{
    double sum = 0;
    for (size_t i = 0; i < bytes; i++) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum / bytes;
}

TEST_F(Capture, VideoFramesAreTheDrawnFramesInOrder)
{
    // The credits' fan turns and shifts from blue to lilac here: every frame
    // differs from its neighbours, and swapped red and blue would show. A
    // still of each of 40 frames in a row; the run goes on for more than the
    // readback ring's 32 frames after the last, so a slot handed out again
    // before its frame went to the encoder would have overwritten one of them.
    const int width = 96, height = 72, fps = 30, first = 450, count = 40, quitAt = 17600;
    std::string at, names;
    for (int n = first; n < first + count; n++) {
        std::string ms = std::to_string(n * 1000 / fps);   // frame n is the first at or after this time
        at += (at.empty() ? "" : ",") + ms;
        names += " '" + At("stills/" + ms + ".png") + "'";
    }

    // An encoder taking the frames at four times the song's pace, far slower
    // than they are drawn: the ring runs full and frames wait for the slot of
    // the one drawn a ring's length before.
    fs::create_directory(dir / "slow");
    std::string ffmpeg = Command("command -v ffmpeg");
    ffmpeg.erase(ffmpeg.find_last_not_of('\n') + 1);
    std::ofstream(dir / "slow/ffmpeg") << "#!/bin/sh\nexec '" << ffmpeg << "' -readrate 4 \"$@\"\n";
    fs::permissions(dir / "slow/ffmpeg", fs::perms::owner_all);
    const std::string slow = (dir / "slow").string();
    const struct { const char* encoder; const char* path; } cases[] = {
        {"ffmpeg", nullptr}, {"ffmpeg slower than drawing", slow.c_str()}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoder);
        fs::remove_all(dir / "stills");
        Result r = Run({"--size", "96x72", "--fps", "30", "--video", At("v.mp4"), "--at", at, "--out",
                        At("stills"), "--quit-at", std::to_string(quitAt)}, c.path);
        ASSERT_EQ(r.code, 0) << r.err;

        const size_t bytes = (size_t)width * height * 3;
        std::string frames = Command("ffmpeg -v error -i '" + At("v.mp4") + "' -f rawvideo -pix_fmt rgb24 -");
        ASSERT_EQ(frames.size() % bytes, 0u);
        ASSERT_EQ(frames.size() / bytes, (size_t)quitAt * fps / 1000) << "one frame per 1000/fps ms, none dropped";
        std::string stills = Command("convert" + names + " -depth 8 rgb:-");
        ASSERT_EQ(stills.size(), bytes * count);
        for (int k = 0; k < count; k++) {
            const uint8_t* still = (const uint8_t*)stills.data() + k * bytes;
            size_t best = 0;
            double bestSquare = 1e9;
            for (size_t n = 0; n * bytes < frames.size(); n++) {
                double square = MeanSquare(still, (const uint8_t*)frames.data() + n * bytes, bytes);
                if (square < bestSquare) {
                    bestSquare = square;
                    best = n;
                }
            }
            EXPECT_EQ(best, (size_t)(first + k)) << "the video's frame closest to the still of frame " << first + k;
            // About 11 here; upside down gives 140, red and blue swapped 1300.
            EXPECT_LT(bestSquare, 30.0) << "upright, in its colours, only the encoder's loss";
        }
    }
}

// An odd-sided frame is encoded one column and one line larger: the picture
// upright at the top left, the added column and line black. At 10 s the
// credits draw on white, so a misplaced or unfilled strip would show.
TEST_F(Capture, OddSidedVideoFramesGetABlackColumnAndLine)
{
    const int width = 63, height = 47, frame = 300;   // frame 300 at 30 fps is the still at 10000 ms
    Result r = Run({"--size", "63x47", "--fps", "30", "--video", At("v.mp4"), "--at", "10000", "--out",
                    At("stills"), "--quit-at", "10100"});
    ASSERT_EQ(r.code, 0) << r.err;
    const size_t bytes = 64 * 48 * 3;
    std::string frames = Command("ffmpeg -v error -i '" + At("v.mp4") + "' -f rawvideo -pix_fmt rgb24 -");
    ASSERT_GT(frames.size(), bytes * frame);
    const uint8_t* video = (const uint8_t*)frames.data() + bytes * frame;
    std::string still = Command("convert '" + At("stills/10000.png") + "' -depth 8 rgb:-");
    ASSERT_EQ(still.size(), (size_t)width * height * 3);

    double picture = 0, edge = 0;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            for (int c = 0; c < 3; c++) {
                int v = video[(y * 64 + x) * 3 + c];
                if (x == width || y == height) edge += v;
                else picture += (v - (uint8_t)still[(y * width + x) * 3 + c]) * (v - (uint8_t)still[(y * width + x) * 3 + c]);
            }
    EXPECT_LT(picture / (width * height * 3), 30.0) << "the picture in place, only the encoder's loss";
    EXPECT_LT(edge / ((64 + 48 - 1) * 3), 40.0) << "the added column and line black";
}

TEST_F(Capture, EncoderStoppingMidRunFailsTheRunAndLeavesNoFile)
{
    // A stand-in for ffmpeg that takes a few frames, then quits. The run's
    // frames (4608 bytes each, 600 of them) are more than the pipe holds, so
    // the capture meets the closed pipe however late the stand-in starts.
    fs::create_directory(dir / "bin");
    std::ofstream(dir / "bin/ffmpeg") << "#!/bin/sh\n/usr/bin/head -c 40000 >/dev/null\nexit 1\n";
    fs::permissions(dir / "bin/ffmpeg", fs::perms::owner_all);
    Result r = Run({"--size", "64x48", "--fps", "30", "--video", At("v.mp4"), "--wav", At("a.wav"), "--quit-at",
                    "20000"}, (dir / "bin").c_str());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("ffmpeg stopped taking frames"), std::string::npos) << r.err;
    EXPECT_EQ(Entries(), std::vector<std::string>{"bin"}) << "the video and the sound track are removed";
}
