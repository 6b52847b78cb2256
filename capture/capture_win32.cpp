// The capture tool on Windows: SDL has no headless GL there, so the demo
// draws into a real window of the chosen size.
#include <direct.h>
#include <io.h>
#include <signal.h>
#include <sys/stat.h>
#include "capture/capture.h"

static volatile sig_atomic_t Interrupted;

static void OnInterrupt(int)
{
    Interrupted = 1;
}

void Platform_Init()
{
    signal(SIGINT, OnInterrupt);
    signal(SIGTERM, OnInterrupt);
}

bool Platform_Interrupted()
{
    return Interrupted;
}

bool Platform_IsTerminal(int fd)
{
    return _isatty(fd);
}

int Platform_PathKind(const char* path)
{
    struct _stat st;
    if (_stat(path, &st) != 0) return PATH_NONE;
    return (st.st_mode & _S_IFMT) == _S_IFDIR ? PATH_DIRECTORY : PATH_OTHER;
}

int Platform_MakeDir(const char* path)
{
    return _mkdir(path);
}
