// Runs the demo past the setup dialog with the choice given on the command
// line ("width height fullscreen music rate") and prints, as each scene
// ends, "scene <n> <song ms> <wall ms> <result>": both clocks counted from
// the first frame of scene 1, so a test can see the song keep to real time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include "shell/demo.h"

static std::chrono::steady_clock::time_point WallStart;
static int SongStart = -1;

static int WallMs()
{
    using namespace std::chrono;
    return (int)duration_cast<milliseconds>(steady_clock::now() - WallStart).count();
}

static void OnFrame()
{
    if (SongStart >= 0 || DemoScene != 1) return;
    WallStart = std::chrono::steady_clock::now();
    SongStart = Music_GetTime();
}

static void OnSceneEnd(int position, int result)
{
    std::printf("scene %d %d %d %d\n", position, Music_GetTime() - SongStart, WallMs(), result);
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: demo_driver WIDTH HEIGHT FULLSCREEN MUSIC RATE\n");
        return 2;
    }
    SetupChoice choice = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                          std::atoi(argv[5])};
    GL32_SetFrameHook(OnFrame);
    Demo_SetSceneHook(OnSceneEnd);
    int code = Demo_Run(&choice);
    std::printf("exit %d\n", code);
    return code;
}
