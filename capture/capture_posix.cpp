// The capture tool on Linux: Mesa's headless GL unless another driver is
// chosen, and a dead encoder pipe shows as a failed write, not a signal.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include "capture/capture.h"

void Platform_Init()
{
    signal(SIGPIPE, SIG_IGN);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

int Platform_MakeDir(const char* path)
{
    return mkdir(path, 0777);
}
