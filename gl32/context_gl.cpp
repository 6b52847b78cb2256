// Desktop OpenGL: the driver's default context serves as it is.
#include "gl32/context.h"
#include "gl32/gl32.h"

const int GL32ContextEs = 0;

int GL32_ContextReady() { return 1; }
void GL32_ContextRelease() {}
int GL32_TakeDrawCounts(Gl11Counts*) { return 0; }
