// GL32's backend in a web page: the page's one canvas, a WebGL 2 context,
// the keyboard, and boxes shown in the page. The end of a frame gives the
// browser its turn: the frame is shown, events come in. A WebGL context the
// browser takes away is waited for (gl32/sys_web.js) and made again.
#include "gl32/context.h"
#include "gl32/gl32.h"
#include "gl32/gl32_sys.h"

#include <GL/gl.h>
#include <emscripten.h>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <emscripten/html5.h>

namespace {

// The page's side (gl32/sys_web.js).
extern "C" {
void Web_ShowBox(const char* text, const char* caption, int icon);
void Web_ShowCanvas(int width, int height);
void Web_LeaveFullscreen();
void Web_NextFrame();   // waits for the browser's turn
int Web_CloseAsked();
int Web_Resized();   // 1 once when the page has given the canvas another drawing size
void Web_ContextLost();
void Web_ContextBack();
}

const char* const Canvas = "#canvas";
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE Context;
bool RestorePending;   // the context is back: made again at the next PumpMessages

// Escape ends the demo. Tab, Enter and Space stay the page's, so the close
// control can be reached and pressed; every other key is swallowed.
EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* event, void*)
{
    if (!std::strcmp(event->key, "Escape")) GL32_PostQuit();
    for (const char* kept : {"Tab", "Enter", " "})
        if (!std::strcmp(event->key, kept)) return EM_FALSE;
    return EM_TRUE;
}

// Returning true cancels the event, which tells the browser the page can
// take the context back. Until then the layer sends the GPU nothing.
EM_BOOL OnContextLost(int, const void*, void*)
{
    RestorePending = false;
    GL32_ContextLost();
    Web_ContextLost();
    return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void*)
{
    RestorePending = true;
    Web_ContextBack();
    return EM_TRUE;
}

void Listen(bool on)
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on ? OnKey : nullptr);
    emscripten_set_webglcontextlost_callback(Canvas, nullptr, EM_TRUE, on ? OnContextLost : nullptr);
    emscripten_set_webglcontextrestored_callback(Canvas, nullptr, EM_TRUE, on ? OnContextRestored : nullptr);
}

}  // namespace

void GL32_MessageBox(const char* text, const char* caption, int icon)
{
    Web_ShowBox(text, caption, icon);
}

int GL32Sys_Init(const char*, int width, int height)
{
    GL32.classRegistered = 1;

    // The drawing buffer has the chosen size (or the screen's own pixels,
    // when the page was asked to draw at those); the page scales the canvas
    // to the window, or to the screen when the choice was full screen.
    emscripten_set_canvas_element_size(Canvas, width, height);
    Web_ShowCanvas(width, height);
    GL32.hWnd = GL32.hDC = (void*)Canvas;

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_TRUE;   // see GL32ContextEs
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    Context = emscripten_webgl_create_context(Canvas, &attributes);
    if (Context <= 0) return 8;
    GL32.hRC = (void*)(intptr_t)Context;
    if (emscripten_webgl_make_context_current(Context) != EMSCRIPTEN_RESULT_SUCCESS) return 9;
    if (!GL32_ContextReady()) return 8;

    RestorePending = false;
    Listen(true);
    return 0;
}

void GL32Sys_Kill()
{
    Listen(false);
    if (GL32.fullscreen) {
        Web_LeaveFullscreen();
        GL32.fullscreen = 0;
    }
    if (Context > 0) {
        GL32_ContextRelease();
        emscripten_webgl_make_context_current(0);
        emscripten_webgl_destroy_context(Context);   // the canvas keeps its last frame
        Context = 0;
    }
    GL32.hRC = GL32.hDC = GL32.hWnd = nullptr;
}

void GL32Sys_DrawableSize(int* width, int* height) { emscripten_get_canvas_element_size(Canvas, width, height); }

// The frame is handed to the browser without waiting for it to be drawn:
// the animation frames pace the loop.
void GL32Sys_FinishFrame() { glFlush(); }
void GL32Sys_Swap() { Web_NextFrame(); }

void GL32Sys_Pump()
{
    if (RestorePending) {
        RestorePending = false;
        emscripten_webgl_make_context_current(Context);
        GL32_ContextRestored();
    }
    if (Web_Resized()) GL32_Resize();
    if (Web_CloseAsked()) GL32_PostQuit();
}
