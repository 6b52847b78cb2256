// The demo's entry: the setup dialog, then the demo itself.
#include <cstdio>
#include "shell/demo.h"
#include "shell/setup.h"

int main()
{
    SetupChoice choice;
    int shown = Setup_Show("Quillory - Setup", &choice);
    if (shown == 0) return 0;
    if (shown != 1) {
        std::fprintf(stderr, "quillory: cannot show the setup dialog: no display could be opened\n");
        return 1;
    }
    return Demo_Run(&choice);
}
