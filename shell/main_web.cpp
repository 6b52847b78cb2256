// The page's entry: the setup dialog, then the demo; or, when the page's
// address asks for stills (?size=WxH&at=MS[,MS...][&fps=N]), the demo drawn
// on the stepped clock up to the last of them, as the capture tool draws it,
// with no dialog and no sound. The last still stays on the canvas. With
// &bench the run goes on to the end and prints each scene's frame times.
#include <GL/gl.h>
#include <emscripten.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "gl11/gl11.h"
#include "gl32/gl32.h"
#include "music/sound.h"
#include "shell/demo.h"
#include "shell/setup.h"

namespace {

const int MaxStills = 256;
const int Rate = 44100;

struct StillRun {
    int width, height, fps;
    bool bench;
    std::vector<int> at;
    size_t next;
    int64_t frames;
    std::vector<unsigned char> pixels;
    double frameStart;
    std::vector<double> times[13];   // per scene position, drawing ms a frame
    Gl11Counts sent[13];             // what the GL layer sent in those frames
} Still;

// The number of stills the address asks for, one more with bench (size[3]
// is then 1), 0 for neither; -1, with a box saying why, when its options
// are wrong. size: width, height, fps, bench.
EM_JS(int, Web_StillOptions, (int* size, int* at, int most), {
    return Quillory.stillOptions(size, at, most);
});

EM_JS(void, Web_KeepStill, (int ms, const unsigned char* rgba, int width, int height), {
    Quillory.keepStill(ms, HEAPU8.slice(rgba, rgba + width * height * 4), width, height);
});

// The page says the demo has ended, and how.
EM_JS(void, Web_Ended, (int code), {
    Quillory.ended(code);
});

EM_JS(void, Web_StillsDone, (int ms), {
    document.title = 'Quillory - still ' + ms;
});

// After each frame: keep it for every still now due, then move the song on
// to the end of the frame, exactly as the capture tool does.
void OnStillFrame()
{
    Gl11Counts c;
    GL32_TakeDrawCounts(&c);
    if (Still.bench && Still.frames > 0) {
        // A pixel read back waits for the browser's GPU process to finish the frame.
        unsigned char pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        Still.times[DemoScene].push_back(emscripten_get_now() - Still.frameStart);
        Still.sent[DemoScene].Add(c);
    }
    int timeMs = Music_GetTime();
    for (; Still.next < Still.at.size() && Still.at[Still.next] <= timeMs; Still.next++) {
        glReadPixels(0, 0, Still.width, Still.height, GL_RGBA, GL_UNSIGNED_BYTE, Still.pixels.data());
        Web_KeepStill(Still.at[Still.next], Still.pixels.data(), Still.width, Still.height);
    }
    Still.frames++;
    Snd_AdvanceTo(Snd_PlayingSong(), (Still.frames * Rate * 2 + Still.fps) / (2 * Still.fps));
    if (Still.next == Still.at.size() && !Still.bench) GL32_PostQuit();
    Still.frameStart = emscripten_get_now();
}

// bench <scene> <frames> <min_ms> <median_ms> <max_ms> <p99_ms>, as the capture tool prints it.
void PrintTimes(const std::string& name, std::vector<double> t)
{
    if (t.empty()) return;
    std::sort(t.begin(), t.end());
    size_t p99 = (t.size() * 99 + 99) / 100 - 1;
    std::printf("bench %s %zu %.2f %.2f %.2f %.2f\n", name.c_str(), t.size(), t.front(), t[t.size() / 2], t.back(),
                t[std::min(p99, t.size() - 1)]);
}

// Each scene's end in the console, as the capture tool's --log words it.
void OnSceneEnd(int position, int result)
{
    std::printf("scene %d end %d %d\n", position, Music_GetTime(), result);
}

int RunStills()
{
    Still.pixels.resize((size_t)Still.width * Still.height * 4);
    Snd_ForceDriver(SND_DRIVER_STEPPED);
    GL32_SetFrameHook(OnStillFrame);
    SetupChoice choice = {Still.width, Still.height, 0, 1, Rate};
    int code = Demo_Run(&choice);
    if (code != 0) return code;
    std::vector<double> all;
    for (int n = 1; n <= 12 && Still.bench; n++) {
        PrintTimes(std::to_string(n), Still.times[n]);
        all.insert(all.end(), Still.times[n].begin(), Still.times[n].end());
    }
    if (Still.bench) PrintTimes("all", all);
    for (int n = 1; n <= 12 && Still.bench; n++)
        if (!Still.times[n].empty()) Still.sent[n].Print(n, (double)Still.times[n].size());
    if (Still.at.empty()) return 0;
    if (Still.next < Still.at.size()) {
        GL32_MessageBox("The demo ended before the still's time.", "Quillory", GL32_ICON_ERROR);
        return 1;
    }
    Web_StillsDone(Still.at.back());
    return 0;
}


int Run()
{
    Demo_SetSceneHook(OnSceneEnd);
    int size[4], at[MaxStills];
    int stills = Web_StillOptions(size, at, MaxStills);
    if (stills < 0) return 2;
    if (stills > 0) {
        Still.width = size[0], Still.height = size[1], Still.fps = size[2], Still.bench = size[3];
        Still.at.assign(at, at + stills - size[3]);
        return RunStills();
    }
    SetupChoice choice;
    if (Setup_Show("Quillory - Setup", &choice) != 1) return 0;
    return Demo_Run(&choice);
}

}  // namespace

// The song as heard, for the page's tests: its time and order, and a jump.
extern "C" EMSCRIPTEN_KEEPALIVE int Web_SongTime() { return Music_GetTime(); }
extern "C" EMSCRIPTEN_KEEPALIVE int Web_SongOrder() { return Music_GetOrder(); }
extern "C" EMSCRIPTEN_KEEPALIVE void Web_SongJump(int order) { Music_SeekOrder(order, 0); }

int main()
{
    int code = Run();
    Web_Ended(code);
    return code;
}
