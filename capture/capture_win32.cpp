// The capture tool on Windows: SDL has no headless GL there, so the demo
// draws into a real window of the chosen size.
#include <direct.h>
#include "capture/capture.h"

void Platform_Init()
{
}

int Platform_MakeDir(const char* path)
{
    return _mkdir(path);
}
