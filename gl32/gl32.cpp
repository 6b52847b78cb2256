// GL32's portable part: the state record, the start of GL32_Init and the
// failure path, the quit latch, the frame hook, resize, the end of a frame.
// The platform's own steps are in its backend (gl32/gl32_sys.h).
#include "gl32/gl32.h"
#include "gl32/gl32_sys.h"

GL32State GL32;
int GL32AlphaBits;

static bool QuitPending;        // a quit request the next PumpMessages reports
static GL32_FrameHook FrameHook;

static int Fail(int code)
{
    GL32_Kill();
    return code;
}

int GL32_Init(const char* title, int width, int height, int fullscreen, GL32_ReshapeFunc reshape)
{
    GL32.fullscreen = fullscreen;
    if (!reshape) return Fail(1);
    GL32.reshape = reshape;
    if (int code = GL32Sys_Init(title, width, height)) return Fail(code);
    QuitPending = false;
    GL32_Resize();
    return 0;
}

void GL32_Kill()
{
    GL32Sys_Kill();
    GL32.classRegistered = 0;
    GL32.reshape = nullptr;
}

void GL32_Resize()
{
    if (!GL32.hDC) return;
    int w = 0, h = 0;
    GL32Sys_DrawableSize(&w, &h);
    GL32.reshape(w, h);
}

int GL32_SwapBuffers()
{
    if (!GL32.hDC) return 0;
    GL32Sys_Swap();
    return 1;
}

void EndFrame()
{
    GL32Sys_FinishFrame();
    if (FrameHook) FrameHook();
    GL32_SwapBuffers();
}

int PumpMessages()
{
    GL32Sys_Pump();
    if (QuitPending) {
        QuitPending = false;
        return 0;
    }
    return 1;
}

void GL32_PostQuit() { QuitPending = true; }
void GL32_RequestAlpha() { GL32AlphaBits = 8; }
void GL32_SetFrameHook(GL32_FrameHook hook) { FrameHook = hook; }
