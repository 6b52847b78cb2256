// General flashes in every second of the demo: the demo drawn on the capture
// tool's stepped clock, each frame's mean relative luminance taken over the
// whole frame and each quarter, and the changes of each area counted
// (bench/flash_count.h). Prints, per second of song time, the flashes of the
// area with the most, then the most in any second long window:
//   second <s> <flashes> <area>
//   most <flashes> second <s>
//   window <flashes> from <ms> <area>
// with --trace FROM-TO also each frame's five means in that span of song time.
// A flash is two changes, so a count may end in .5.
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "bench/flash_count.h"
#include "gl32/gl32.h"
#include "shell/stepped.h"
#include "toolkit/motion.h"

namespace {

const char* const AreaNames[FlashAreas] = {"frame", "top-left", "top-right", "bottom-left", "bottom-right"};

int Width = 320, Height = 240, Fps = 60;
int TraceFrom = -1, TraceTo = -1;
std::vector<uint8_t> Pixels;
std::vector<int> FrameMs;
std::vector<double> Means[FlashAreas];

void OnFrame(int timeMs)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, Pixels.data());
    double m[FlashAreas];
    Flash_AreaMeans(Pixels.data(), Width, Height, m);
    // GL gives the bottom row first: swap the halves into top and bottom.
    std::swap(m[1], m[3]);
    std::swap(m[2], m[4]);
    for (int a = 0; a < FlashAreas; a++) Means[a].push_back(m[a]);
    FrameMs.push_back(timeMs);
    if (timeMs >= TraceFrom && timeMs <= TraceTo)
        std::printf("frame %d %.4f %.4f %.4f %.4f %.4f\n", timeMs, m[0], m[1], m[2], m[3], m[4]);
}

int Usage()
{
    std::fputs("Usage: flashes [--reduced-motion] [--size WxH] [--fps N] [--trace FROM-TO]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--reduced-motion") Motion_SetReduced(true);
        else if (a == "--size" && more && std::sscanf(argv[++i], "%dx%d", &Width, &Height) == 2) continue;
        else if (a == "--fps" && more && (Fps = std::atoi(argv[++i])) > 0) continue;
        else if (a == "--trace" && more && std::sscanf(argv[++i], "%d-%d", &TraceFrom, &TraceTo) == 2) continue;
        else return Usage();
    }
    if (Width <= 0 || Height <= 0) return Usage();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Pixels.resize((size_t)Width * Height * 3);
    GL32_RequestAlpha();   // the frame as the capture tool draws it

    SteppedRun run;
    run.width = Width, run.height = Height, run.fps = Fps, run.rate = 44100;
    run.onFrame = OnFrame;
    int code = Stepped_Run(run);
    if (code != 0) {
        std::fprintf(stderr, "flashes: the demo exited %d\n", code);
        return 1;
    }

    int seconds = FrameMs.empty() ? 0 : FrameMs.back() / 1000 + 1;
    std::vector<int> most(seconds, 0), mostArea(seconds, 0);
    int window = 0, windowArea = 0, windowMs = 0;
    for (int a = 0; a < FlashAreas; a++) {
        std::vector<int> changes = Flash_Changes(Means[a]);
        std::vector<int> perSecond(seconds, 0);
        for (int f : changes) perSecond[FrameMs[f] / 1000]++;
        for (int s = 0; s < seconds; s++)
            if (perSecond[s] > most[s]) most[s] = perSecond[s], mostArea[s] = a;
        int first;
        int w = Flash_MostInWindow(changes, Fps, &first);
        if (w > window) window = w, windowArea = a, windowMs = FrameMs[first];
    }
    int top = 0;
    for (int s = 0; s < seconds; s++) {
        std::printf("second %d %g %s\n", s, most[s] / 2.0, most[s] ? AreaNames[mostArea[s]] : "-");
        if (most[s] > most[top]) top = s;
    }
    std::printf("most %g second %d\n", seconds ? most[top] / 2.0 : 0.0, top);
    std::printf("window %g from %d %s\n", window / 2.0, windowMs, AreaNames[windowArea]);
    return 0;
}
