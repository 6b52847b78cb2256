// OpenGL ES 3 under the GL 1.1 layer. The colour buffer has an alpha
// channel: ES copies into an RGBA texture only from a buffer that has one.
#include <SDL.h>
#include "gl11/gl11.h"
#include "gl32/context.h"
#include "gl32/gl32.h"

void GL32_ContextAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

int GL32_ContextReady() { return Gl11_Init(); }

void GL32_ContextRelease() { Gl11_Kill(); }

int GL32_TakeDrawCounts(Gl11Counts* counts)
{
    *counts = Gl11_TakeCounts();
    return 1;
}
