// GL32 in a web page: the page's one canvas, a WebGL 2 context drawn through
// the GL 1.1 layer, the keyboard, and boxes shown in the page. The end of a
// frame gives the browser its turn: the frame is shown, events come in.
#include "gl32/gl32.h"

#include <emscripten.h>
#include <cstdint>
#include <cstring>
#include <emscripten/html5.h>
#include "gl11/gl11.h"

GL32State GL32;

namespace {

// The page's side (web/shell.html).
EM_JS(void, Web_ShowBox, (const char* text, const char* caption, int icon), {
    Quillory.showBox(UTF8ToString(text), UTF8ToString(caption), icon);
});

EM_JS(void, Web_ShowCanvas, (int width, int height, int fullscreen), {
    Quillory.showCanvas(width, height, fullscreen);
});

EM_JS(void, Web_LeaveFullscreen, (), {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
});

EM_ASYNC_JS(void, Web_NextFrame, (), {
    await Quillory.nextFrame();
});

EM_JS(int, Web_CloseAsked, (), {
    return Quillory.closeAsked ? 1 : 0;
});

const char* const Canvas = "#canvas";
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE Context;
bool QuitPending;
GL32_FrameHook FrameHook;

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* event, void*)
{
    if (!std::strcmp(event->key, "Escape")) QuitPending = true;
    return EM_TRUE;   // every other key is swallowed
}

int Fail(int code)
{
    GL32_Kill();
    return code;
}

}  // namespace

void GL32_MessageBox(const char* text, const char* caption, int icon)
{
    Web_ShowBox(text, caption, icon);
}

int GL32_Init(const char*, int width, int height, int fullscreen, GL32_ReshapeFunc reshape)
{
    GL32.fullscreen = fullscreen;
    if (!reshape) return Fail(1);
    GL32.reshape = reshape;
    GL32.classRegistered = 1;

    // The drawing buffer has the chosen size; the page scales the canvas to
    // the window, or to the screen when the choice was full screen.
    emscripten_set_canvas_element_size(Canvas, width, height);
    Web_ShowCanvas(width, height, fullscreen);
    GL32.hWnd = GL32.hDC = (void*)Canvas;

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_TRUE;   // ES copies to an RGBA texture only from a buffer with alpha
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    Context = emscripten_webgl_create_context(Canvas, &attributes);
    if (Context <= 0) return Fail(8);
    GL32.hRC = (void*)(intptr_t)Context;
    if (emscripten_webgl_make_context_current(Context) != EMSCRIPTEN_RESULT_SUCCESS) return Fail(9);
    if (!Gl11_Init()) return Fail(8);

    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKey);
    QuitPending = false;
    GL32_Resize();
    return 0;
}

void GL32_Kill()
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    if (GL32.fullscreen) {
        Web_LeaveFullscreen();
        GL32.fullscreen = 0;
    }
    if (Context > 0) {
        Gl11_Kill();
        emscripten_webgl_make_context_current(0);
        emscripten_webgl_destroy_context(Context);   // the canvas keeps its last frame
        Context = 0;
    }
    GL32.hRC = GL32.hDC = GL32.hWnd = nullptr;
    GL32.classRegistered = 0;
    GL32.reshape = nullptr;
}

void GL32_Resize()
{
    if (!GL32.hDC) return;
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(Canvas, &w, &h);
    GL32.reshape(w, h);
}

int GL32_SwapBuffers()
{
    if (!GL32.hDC) return 0;
    Web_NextFrame();
    return 1;
}

// The frame is handed to the browser without waiting for it to be drawn:
// the animation frames pace the loop.
void EndFrame()
{
    Gl11_EndFrame();
    if (FrameHook) FrameHook();
    GL32_SwapBuffers();
}

int PumpMessages()
{
    if (Web_CloseAsked()) QuitPending = true;
    if (QuitPending) {
        QuitPending = false;
        return 0;
    }
    return 1;
}

void GL32_PostQuit() { QuitPending = true; }
void GL32_RequestAlpha() {}
void GL32_SetFrameHook(GL32_FrameHook hook) { FrameHook = hook; }

int GL32_TakeDrawCounts(Gl11Counts* counts)
{
    *counts = Gl11_TakeCounts();
    return 1;
}
