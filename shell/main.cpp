// The demo's entry: the setup choice, then the demo itself.
#include "shell/demo.h"

int main()
{
    SetupChoice choice = {640, 480, 0, 1, 44100};
    return Demo_Run(&choice);
}
