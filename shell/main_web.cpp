// The page's entry: the setup dialog, then the demo; or, when the page's
// address asks for stills (?size=WxH&at=MS[,MS...][&fps=N]), the demo drawn
// on the stepped clock up to the last of them, as the capture tool draws it
// (shell/stepped.h), with no dialog and no sound. The last still stays on
// the canvas. With &bench the run goes on to the end and prints each scene's
// frame times as the capture tool's --bench does.
#include <GL/gl.h>
#include <emscripten.h>
#include <cstdio>
#include <vector>
#include "gl32/gl32.h"
#include "shell/demo.h"
#include "shell/setup.h"
#include "shell/stepped.h"
#include "toolkit/motion.h"

namespace {

const int MaxStills = 256;
const int Rate = 44100;

struct StillRun {
    int width, height;
    bool bench;
    std::vector<int> at;
    size_t next;
    std::vector<unsigned char> pixels;
} Still;

}  // namespace

// The page's side (shell/main_web.js).
extern "C" {
// The number of stills the address asks for, one more with bench (size[3]
// is then 1), 0 for neither; -1, with a box saying why, when its options
// are wrong. size: width, height, fps, bench.
int Web_StillOptions(int* size, int* at, int most);
void Web_KeepStill(int ms, const unsigned char* rgba, int width, int height);
void Web_StillProgress(int timeMs, int toMs);
void Web_StillsDone(int ms);
void Web_Ended(int code);   // the page says the demo has ended, and how
}

namespace {

// After each frame: keep it for every still now due.
void OnStillFrame(int timeMs)
{
    for (; Still.next < Still.at.size() && Still.at[Still.next] <= timeMs; Still.next++) {
        glReadPixels(0, 0, Still.width, Still.height, GL_RGBA, GL_UNSIGNED_BYTE, Still.pixels.data());
        Web_KeepStill(Still.at[Still.next], Still.pixels.data(), Still.width, Still.height);
    }
    if (Still.next == Still.at.size()) {
        if (!Still.bench) GL32_PostQuit();
    } else {
        Web_StillProgress(timeMs, Still.at[Still.next]);
    }
}

// Each scene's end in the console, as the capture tool's --log words it.
void OnSceneEnd(int position, int result)
{
    std::printf("scene %d end %d %d\n", position, Music_GetTime(), result);
}

int RunStills(int fps)
{
    Still.pixels.resize((size_t)Still.width * Still.height * 4);
    SteppedRun run;
    run.width = Still.width, run.height = Still.height, run.fps = fps, run.rate = Rate;
    // A pixel read back waits for the browser's GPU process to finish the frame.
    run.waitForGpu = Still.bench;
    run.onFrame = OnStillFrame;
    int code = Stepped_Run(run);
    if (code != 0) return code;
    if (Still.bench) Stepped_PrintBench();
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
        Still.width = size[0], Still.height = size[1], Still.bench = size[3];
        Still.at.assign(at, at + stills - size[3]);
        return RunStills(size[2]);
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
// The page's prefers-reduced-motion, as it is and whenever it changes.
extern "C" EMSCRIPTEN_KEEPALIVE void quillory_reduce_motion(int on) { Motion_SetReduced(on != 0); }

int main()
{
    int code = Run();
    Web_Ended(code);
    return code;
}
