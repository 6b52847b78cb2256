// The demo's entry: the setup dialog, then the demo itself.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include "shell/demo.h"
#include "shell/setup.h"
#include "toolkit/motion.h"

// QUILLORY_FRAME_LOG=FILE: a line at the end of every frame, the wall clock
// (ms since the epoch) and the song time then, for the listening benchmark
// and for the window tests to wait for frames.
static FILE* FrameLog;

static void LogFrame()
{
    double now = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(FrameLog, "%.3f %d\n", now, Music_GetTime());
}

int main()
{
    SetupChoice choice;
    int shown = Setup_Show("Quillory - Setup", &choice);
    if (shown == 0) return 0;
    if (shown != 1) {
        std::fprintf(stderr, "quillory: cannot show the setup dialog: no display could be opened\n");
        return 1;
    }
    Motion_SetReduced(Setup_ReducedMotion());
    const char* log = std::getenv("QUILLORY_FRAME_LOG");
    if (log && *log) {
        FrameLog = std::fopen(log, "w");
        if (!FrameLog) {
            std::fprintf(stderr, "quillory: cannot write the frame log %s\n", log);
        } else {
            std::setvbuf(FrameLog, nullptr, _IOLBF, 0);   // a line a frame, as it happens
            GL32_SetFrameHook(LogFrame);
        }
    }
    int code = Demo_Run(&choice);
    if (FrameLog) std::fclose(FrameLog);
    return code;
}
