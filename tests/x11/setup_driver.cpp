// Runs the setup dialog in-process and prints what it returned and the
// record after it: "result width height fullscreen music sampleRate". The
// record starts as -7 everywhere, so an untouched record shows. The
// desktop's reduced-motion setting goes to the error stream:
// "reduced-motion 0" or "reduced-motion 1".
#include <cstdio>
#include "shell/setup.h"

int main()
{
    SetupChoice choice = {-7, -7, -7, -7, -7};
    int result = Setup_Show("Quillory - Setup", &choice);
    std::printf("%d %d %d %d %d %d\n", result, choice.width, choice.height, choice.fullscreen,
                choice.music, choice.sampleRate);
    std::fprintf(stderr, "reduced-motion %d\n", Setup_ReducedMotion() ? 1 : 0);
    return 0;
}
