// General flashes in every second of the demo: the demo drawn on the capture
// tool's stepped clock, each frame's mean relative luminance taken over its
// areas and the changes of each area counted (bench/flash_count.h). Two
// rules of area: "frame", the whole frame and its quarters; "cells", the
// stricter, each of the 4 x 4 cells. For each, per second of song time, the
// flashes of the area with the most, then the most in a second and in any
// second-long window (a flash is two changes, so a count may end in .5):
//   <rule> second <s> <flashes> <area>
//   <rule> most <flashes> second <s>
//   <rule> window <flashes> from <ms> <area>
// With --trace FROM-TO, before those, each frame's 21 means in that span.
#include <GL/gl.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "bench/flash_count.h"
#include "gl32/gl32.h"
#include "shell/stepped.h"
#include "toolkit/motion.h"

namespace {

int Width = 320, Height = 240, Fps = 60;
int TraceFrom = -1, TraceTo = -1;
std::vector<uint8_t> Pixels;
std::vector<int> FrameMs;
std::vector<double> Means[FlashAreas];

std::string AreaName(int a)
{
    static const char* const names[5] = {"frame", "top-left", "top-right", "bottom-left", "bottom-right"};
    return a < 5 ? names[a] : "cell-" + std::to_string((a - 5) / 4) + "-" + std::to_string((a - 5) % 4);
}

void OnFrame(int timeMs)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, Pixels.data());
    // GL gives the bottom row first.
    for (int y = 0; y < Height / 2; y++)
        std::swap_ranges(&Pixels[(size_t)y * Width * 3], &Pixels[(size_t)(y + 1) * Width * 3],
                         &Pixels[(size_t)(Height - 1 - y) * Width * 3]);
    double m[FlashAreas];
    Flash_AreaMeans(Pixels.data(), Width, Height, m);
    for (int a = 0; a < FlashAreas; a++) Means[a].push_back(m[a]);
    FrameMs.push_back(timeMs);
    if (timeMs >= TraceFrom && timeMs <= TraceTo) {
        std::printf("frame %d", timeMs);
        for (double v : m) std::printf(" %.4f", v);
        std::printf("\n");
    }
}

// The report of one rule, over areas first to last - 1.
void Report(const char* rule, int first, int last)
{
    int seconds = FrameMs.empty() ? 0 : FrameMs.back() / 1000 + 1;
    std::vector<int> most(seconds, 0), mostArea(seconds, 0);
    int window = 0, windowArea = first, windowMs = 0;
    for (int a = first; a < last; a++) {
        std::vector<int> changes = Flash_Changes(Means[a]);
        std::vector<int> perSecond(seconds, 0);
        for (int f : changes) perSecond[FrameMs[f] / 1000]++;
        for (int s = 0; s < seconds; s++)
            if (perSecond[s] > most[s]) most[s] = perSecond[s], mostArea[s] = a;
        int start;
        int w = Flash_MostInWindow(changes, Fps, &start);
        if (w > window) window = w, windowArea = a, windowMs = FrameMs[start];
    }
    int top = 0;
    for (int s = 0; s < seconds; s++) {
        std::printf("%s second %d %g %s\n", rule, s, most[s] / 2.0, most[s] ? AreaName(mostArea[s]).c_str() : "-");
        if (most[s] > most[top]) top = s;
    }
    std::printf("%s most %g second %d\n", rule, seconds ? most[top] / 2.0 : 0.0, top);
    std::printf("%s window %g from %d %s\n", rule, window / 2.0, windowMs, AreaName(windowArea).c_str());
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
    if (Width < 4 || Height < 4) return Usage();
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
    Report("frame", 0, 5);
    Report("cells", 5, FlashAreas);
    return 0;
}
