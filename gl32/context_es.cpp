// OpenGL ES 3 (WebGL 2 in a page), drawn through the GL 1.1 layer, which
// keeps what it put on the GPU so that a lost context can be made again.
#include "gl11/gl11.h"
#include "gl32/context.h"
#include "gl32/gl32.h"

const int GL32ContextEs = 1;

int GL32_ContextReady() { return Gl11_Init(); }
void GL32_ContextRelease() { Gl11_Kill(); }
void GL32_ContextLost() { Gl11_ContextLost(); }
void GL32_ContextRestored() { Gl11_ContextRestored(); }

int GL32_TakeDrawCounts(Gl11Counts* counts)
{
    *counts = Gl11_TakeCounts();
    return 1;
}
