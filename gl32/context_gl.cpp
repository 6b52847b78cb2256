// Desktop OpenGL: the driver's default context serves as it is.
#include "gl32/context.h"

void GL32_ContextAttributes() {}
int GL32_ContextReady() { return 1; }
void GL32_ContextRelease() {}
