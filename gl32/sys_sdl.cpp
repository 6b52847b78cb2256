// GL32's backend over SDL2 (Linux and Windows): the window, the OpenGL
// context, the events and message boxes. Codes with no SDL counterpart
// (5, 6, 7) are never returned.
#include "gl32/context.h"
#include "gl32/gl32.h"
#include "gl32/gl32_sys.h"

#include <SDL.h>
#include <GL/gl.h>
#include <csignal>
#include <cstdio>
#include <cstring>

static bool VideoUp;            // SDL video subsystem initialised by GL32_Init

// SDL turns SIGINT and SIGTERM into a quit; a hang-up (the terminal closed)
// would end the process on the spot, leaving a switched display mode behind.
// While the window is up it becomes a quit too.
#ifdef SIGHUP
static volatile std::sig_atomic_t HangUp;
static void (*PriorHangUp)(int) = SIG_ERR;
static void GL32_OnHangUp(int) { HangUp = 1; }
#endif

static SDL_Window* Window() { return (SDL_Window*)GL32.hWnd; }

// Headless drivers have no way to show a box; SDL would otherwise fall back
// to an X11 box that blocks a test or capture run.
static bool Headless()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) driver = SDL_getenv("SDL_VIDEODRIVER");
    return driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"));
}

void GL32_MessageBox(const char* text, const char* caption, int icon)
{
    Uint32 flags = icon == GL32_ICON_WARNING ? SDL_MESSAGEBOX_WARNING
                 : icon == GL32_ICON_NONE    ? 0
                                             : SDL_MESSAGEBOX_ERROR;
    if (Headless() || SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) != 0)
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

// True when the display lists a mode of exactly this size.
static bool ModeAvailable(int width, int height)
{
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height)
            return true;
    }
    return false;
}

// The outer window is never larger than the desktop; the client area
// shrinks instead. The frame a window manager adds is known only once the
// window is mapped, so this runs after it is shown.
static void ClampToDesktop(SDL_Window* window, int width, int height)
{
    SDL_Rect desktop;
    if (SDL_GetDisplayBounds(0, &desktop) != 0) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_PumpEvents();   // takes in the frame extents the window manager set
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    int w = width, h = height;
    if (w + left + right > desktop.w) w = desktop.w - left - right;
    if (h + top + bottom > desktop.h) h = desktop.h - top - bottom;
    if (w == width && h == height) return;

    // Placed for the requested size it would hang off the desktop; a
    // clamped side starts at the desktop's edge instead.
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    if (w != width) x = desktop.x + left;
    if (h != height) y = desktop.y + top;
    SDL_SetWindowSize(window, w, h);
    SDL_SetWindowPosition(window, x, y);
}

int GL32Sys_Init(const char* title, int width, int height)
{
    // The desktop's depth and size.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 3;
    VideoUp = true;
#ifdef SIGHUP
    HangUp = 0;
    PriorHangUp = std::signal(SIGHUP, GL32_OnHangUp);
#endif
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 3;
    int desktopBits = SDL_BITSPERPIXEL(desktop.format);
    if (desktopBits <= 8) return 2;
    GL32.classRegistered = 1;

    if (GL32.fullscreen && !ModeAvailable(width, height)) {
        char text[256];
        std::snprintf(text, sizeof text, "Can't set %dx%dx%d video mode.\nWindowed mode will be used.",
                      width, height, desktopBits);
        GL32_MessageBox(text, "GL32 Error", GL32_ICON_ERROR);
        GL32.fullscreen = 0;
    }

    // The pixel format: double-buffered RGB with a depth buffer of at least
    // 16 bits, the deepest the driver offers. A request for 16 bits gets 16
    // from one platform and 32 from another, and the outline passes drawn
    // just inside a surface come out differently with each.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, GL32ContextEs ? 8 : GL32AlphaBits);
    if (GL32ContextEs) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    }

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (GL32.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    static const int DepthBits[] = {32, 24, 16};
    SDL_Window* window = nullptr;
    for (int bits : DepthBits) {
        bool last = bits == 16;
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, bits);
        window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  width, height, flags);
        GL32.hWnd = window;
        if (!window) {
            if (last) return 4;
            continue;
        }

        if (GL32.fullscreen) {
            SDL_DisplayMode mode = desktop;
            mode.w = width;
            mode.h = height;
            SDL_SetWindowDisplayMode(window, &mode);
        }

        GL32.hDC = window;
        GL32.hRC = SDL_GL_CreateContext(window);
        if (GL32.hRC) break;
        if (last) return 8;
        SDL_DestroyWindow(window);
        GL32.hWnd = GL32.hDC = nullptr;
    }
    if (SDL_GL_MakeCurrent(window, (SDL_GLContext)GL32.hRC) != 0) return 9;
    if (!GL32_ContextReady()) return 8;
    SDL_GL_SetSwapInterval(1);

    SDL_ShowWindow(window);
    // A headless display has no desktop for a window to fit: the capture
    // tool renders at any size.
    if (!GL32.fullscreen && !Headless()) ClampToDesktop(window, width, height);
    SDL_RaiseWindow(window);
    SDL_DisableScreenSaver();
    if (GL32.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    return 0;
}

void GL32Sys_Kill()
{
#ifdef SIGHUP
    if (PriorHangUp != SIG_ERR) std::signal(SIGHUP, PriorHangUp);
    PriorHangUp = SIG_ERR;
#endif
    if (GL32.fullscreen) {
        if (Window()) SDL_SetWindowFullscreen(Window(), 0);
        SDL_ShowCursor(SDL_ENABLE);
        GL32.fullscreen = 0;
    }
    if (GL32.hRC) {
        GL32_ContextRelease();
        if (SDL_GL_MakeCurrent(Window(), nullptr) != 0)
            GL32_MessageBox("Huargh! Can't deselect rendering context.", "GL32 Error", GL32_ICON_ERROR);
        SDL_GL_DeleteContext((SDL_GLContext)GL32.hRC);
        GL32.hRC = nullptr;
    }
    GL32.hDC = nullptr;
    if (GL32.hWnd) {
        SDL_DestroyWindow(Window());
        GL32.hWnd = nullptr;
    }
    if (VideoUp) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        VideoUp = false;
    }
}

void GL32Sys_DrawableSize(int* width, int* height) { SDL_GL_GetDrawableSize(Window(), width, height); }
void GL32Sys_FinishFrame() { glFinish(); }
void GL32Sys_Swap() { SDL_GL_SwapWindow(Window()); }

// Escape and a close request become a quit; size changes reach the reshape
// function; every other key is swallowed.
static void GL32_WindowProc(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE) GL32_PostQuit();
        break;
    case SDL_QUIT:
        GL32_PostQuit();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) GL32_PostQuit();
        else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && GL32.reshape) GL32_Resize();
        break;
    default:
        break;
    }
}

void GL32Sys_Pump()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) GL32_WindowProc(event);
#ifdef SIGHUP
    if (HangUp) GL32_PostQuit();
    HangUp = 0;
#endif
}
