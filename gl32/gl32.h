// GL32: the one window, its OpenGL context and the frame-loop services.
// The platform behind it (SDL2 on the desktop, the canvas in a web page) is
// private to gl32/.
#pragma once

typedef void (*GL32_ReshapeFunc)(int width, int height);

// Handles are opaque platform objects; null when not held.
struct GL32State {
    void* hDC;              // the window's drawable
    void* hRC;              // the OpenGL context
    void* hWnd;             // the window
    int fullscreen;         // 1 while the display mode is switched
    GL32_ReshapeFunc reshape;
    int classRegistered;    // 1 while the platform's window system is taken up
};
extern GL32State GL32;

enum { GL32_ICON_ERROR = 0, GL32_ICON_WARNING = 1, GL32_ICON_NONE = 2 };   // NONE: only an OK button

int GL32_Init(const char* title, int width, int height, int fullscreen, GL32_ReshapeFunc reshape);
void GL32_Kill();
void GL32_Resize();
int GL32_SwapBuffers();
const char* GL32_ErrorText(int code);

void EndFrame();
int PumpMessages();

// A message box with no owner window; where none can be shown (no display,
// headless driver) the caption and text go to standard error.
void GL32_MessageBox(const char* text, const char* caption, int icon);

// Asks the next PumpMessages to report a quit, as Escape does.
void GL32_PostQuit();

// Called inside EndFrame before the swap, with the frame complete in the
// back buffer (in the page, handed to WebGL without waiting for it: a read
// back waits). The capture tool, the page's still mode and the tests use it.
typedef void (*GL32_FrameHook)();
void GL32_SetFrameHook(GL32_FrameHook hook);

// What the GL 1.1 layer under the context sent to OpenGL ES since the last
// call, for the benchmarks (gl11/gl11.h); 0, nothing filled, where the
// context is desktop OpenGL and there is no layer.
struct Gl11Counts;
int GL32_TakeDrawCounts(Gl11Counts* counts);

// Asks GL32_Init for an 8-bit alpha channel as well. The capture tool does:
// Mesa then keeps the colour buffer as BGRA, which reads back as a plain copy
// (without alpha every pixel is converted). The demo's window stays RGB: an
// alpha visual can let the desktop show through under a compositor. A page's
// canvas always has one (gl32/context.h).
void GL32_RequestAlpha();
