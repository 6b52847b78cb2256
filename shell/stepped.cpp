// The stepped clock of the capture tool and the page's still mode.
#include "shell/stepped.h"

#include <GL/gl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include "gl32/gl32.h"
#include "music/sound.h"
#include "shell/demo.h"

namespace {

// Plays the demo with a song clock that moves by frame count instead of by a sound device.
// Stepped_Run selects the stepped driver and installs OnFrame before it calls Demo_Run, which
// returns when the demo ends. OnFrame books each frame under its scene, calls the caller's hook
// and only then advances the song. The accessors and Stepped_PrintBench read the totals it leaves
// in the variables below.
const int MaxScenes = 12;

SteppedRun Run;
SteppedScene Scenes[MaxScenes + 1];
int64_t FramesDrawn;
int SongMs;
double FrameStart;
bool Layered;   // the GL layer reported what it sent

double WallMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void OnFrame()
{
    // Reading a pixel back makes the GPU finish the frame before the clock is read. The first
    // frame is not timed, so it needs no wait.
    if (Run.waitForGpu && FramesDrawn > 0) {
        unsigned char pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    double now = WallMs();
    int position = DemoScene >= 0 && DemoScene <= MaxScenes ? DemoScene : 0;
    int timeMs = Music_GetTime();
    SteppedScene& scene = Scenes[position];
    if (scene.frames++ == 0) scene.firstMs = timeMs;
    scene.lastMs = timeMs;
    Gl11Counts sent;
    bool counted = GL32_TakeDrawCounts(&sent);
    if (FramesDrawn > 0) {
        scene.frameMs.push_back(now - FrameStart);
        if (counted) scene.sent.Add(sent), Layered = true;
    }

    if (Run.onFrame) Run.onFrame(timeMs);

    FramesDrawn++;
    // Adding half the divisor rounds to the nearest song frame in integers: at rate 22050 and 60
    // fps, frame 1 gives (44100 + 60) / 120 = 368 for 367.5.
    int64_t target = (FramesDrawn * Run.rate * 2 + Run.fps) / (2 * Run.fps);
    Snd_AdvanceTo(Snd_PlayingSong(), target);
    SongMs = Music_GetTime();
    if (Run.quitAt >= 0 && SongMs >= Run.quitAt) GL32_PostQuit();
    // Taken last, so the caller's hook and the song's advance do not count towards the next
    // frame's time.
    FrameStart = WallMs();
}

// Frames and min / median / max / 99th percentile (nearest rank) of the
// timed frames; the median of an even count is the mean of the middle two.
void PrintTimes(const std::string& label, int frames, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    size_t k = ms.size();
    double median = k == 0 ? 0 : k % 2 ? ms[k / 2] : (ms[k / 2 - 1] + ms[k / 2]) / 2;
    // The rank is k * 99 / 100 rounded up, less one for the index: 50 times give rank 50, the
    // largest; 200 give rank 198, index 197.
    double p99 = k == 0 ? 0 : ms[(k * 99 + 99) / 100 - 1];
    std::printf("bench %s %d %.2f %.2f %.2f %.2f\n", label.c_str(), frames, k ? ms.front() : 0.0, median,
                k ? ms.back() : 0.0, p99);
}

}  // namespace

int Stepped_Run(const SteppedRun& run)
{
    Run = run;
    Snd_ForceDriver(SND_DRIVER_STEPPED);
    GL32_SetFrameHook(OnFrame);
    SetupChoice choice = {run.width, run.height, 0, 1, run.rate};
    int code = Demo_Run(&choice);
    GL32_SetFrameHook(nullptr);
    return code;
}

int64_t Stepped_Frames()
{
    return FramesDrawn;
}

int Stepped_SongMs()
{
    return SongMs;
}

const SteppedScene& Stepped_Scene(int position)
{
    return Scenes[position >= 0 && position <= MaxScenes ? position : 0];
}

void Stepped_PrintBench()
{
    int frames = 0;
    std::vector<double> all;
    for (int n = 1; n <= MaxScenes; n++) {
        const SteppedScene& s = Scenes[n];
        if (!s.frames) continue;
        PrintTimes(std::to_string(n), s.frames, s.frameMs);
        frames += s.frames;
        all.insert(all.end(), s.frameMs.begin(), s.frameMs.end());
    }
    PrintTimes("all", frames, all);
    for (int n = 1; n <= MaxScenes && Layered; n++)
        if (!Scenes[n].frameMs.empty()) Scenes[n].sent.Print(n, (double)Scenes[n].frameMs.size());
}
