// The capture tool on Linux: Mesa's headless GL unless another driver is
// chosen, and a dead encoder pipe shows as a failed write, not a signal.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include "capture/capture.h"

static volatile sig_atomic_t Interrupted;

static void OnInterrupt(int)
{
    Interrupted = 1;
}

void Platform_Init()
{
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, OnInterrupt);
    signal(SIGTERM, OnInterrupt);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

bool Platform_Interrupted()
{
    return Interrupted;
}

bool Platform_IsTerminal(int fd)
{
    return isatty(fd);
}

int Platform_PathKind(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0) return PATH_NONE;
    return S_ISDIR(st.st_mode) ? PATH_DIRECTORY : PATH_OTHER;
}

int Platform_MakeDir(const char* path)
{
    return mkdir(path, 0777);
}
