// The window framework on the headless Mesa context: error codes, state,
// the message pump, the frame hook and the projection.
#include <SDL.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include "gl32/gl32.h"
#include "shell/demo.h"

namespace {
// Written by CountingReshape and read by the tests. ReshapeW and ReshapeH hold the size from the
// latest call only, and nothing clears them between tests.
int ReshapeCalls, ReshapeW, ReshapeH;
void CountingReshape(int w, int h)
{
    ReshapeCalls++;
    ReshapeW = w;
    ReshapeH = h;
}

// True when every handle, flag and callback checked here is zero. The tests expect this both after
// a refused init and after each kill.
bool StateEmpty()
{
    return !GL32.hDC && !GL32.hRC && !GL32.hWnd && !GL32.fullscreen && !GL32.reshape &&
           !GL32.classRegistered;
}

// Queues a key press through SDL's own event queue, so the next PumpMessages call meets it like
// real input. The event is zeroed first, so everything but the type and key symbol is zero,
// including the window ID.
void PushKey(SDL_Keycode key)
{
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}
}  // namespace

TEST(GL32, NullReshapeReturnsOneAndCreatesNothing)
{
    EXPECT_EQ(GL32_Init("Quillory", 64, 48, 0, nullptr), 1);
    EXPECT_TRUE(StateEmpty());
    // No video subsystem is up, so the refusal leaves nothing for a caller to kill.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(GL32, InitHoldsEverythingAndKillReleasesItTwice)
{
    ReshapeCalls = 0;
    ASSERT_EQ(GL32_Init("Quillory", 64, 48, 0, CountingReshape), 0);
    EXPECT_TRUE(GL32.hDC && GL32.hRC && GL32.hWnd);
    EXPECT_EQ(GL32.classRegistered, 1);
    EXPECT_EQ(GL32.fullscreen, 0);
    // The number of calls during init is left open; what counts is that there was one and that the
    // last carried the requested size.
    EXPECT_GE(ReshapeCalls, 1);
    EXPECT_EQ(ReshapeW, 64);
    EXPECT_EQ(ReshapeH, 48);
    EXPECT_STREQ(SDL_GetWindowTitle((SDL_Window*)GL32.hWnd), "Quillory");
    // Mesa offers 16, 24 and 32 bits; the deepest is taken so that every
    // platform draws the same picture.
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_EQ(depthBits, 32);
    EXPECT_EQ(GL32_SwapBuffers(), 1);

    GL32_Kill();
    EXPECT_TRUE(StateEmpty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // The second kill runs on state already emptied and must leave it so.
    GL32_Kill();
    EXPECT_TRUE(StateEmpty());
    EXPECT_EQ(GL32_SwapBuffers(), 0);
}

TEST(GL32, ErrorTexts)
{
    const struct { int code; const char* start; } cases[] = {
        {0, "Function call was successful."},
        {1, "No reshape function passed to GL32_Init()."},
        {2, "Your desktop is not set to a high/true color video mode.\nFor some strange reason"},
        {3, "Couldn't register the window class."},
        {4, "Couldn't create the window."},
        {5, "Couldn't get device context."},
        {6, "No suitable pixel format found."},
        {7, "Couldn't set pixel format."},
        {8, "Couldn't create rendering context."},
        {9, "Couldn't set current rendering context."},
        {10, "Unknown error code."},
        {-1, "Unknown error code."},
    };
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with c.start. The codes 10 and -1 sit just outside the known range on either side.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(GL32_ErrorText(c.code)).rfind(c.start, 0), 0u) << c.code;
    // The table compares beginnings only, so the end of the long text for code 2 is checked here.
    EXPECT_TRUE(std::string(GL32_ErrorText(2)).find("reboot and try running the program again.") !=
                std::string::npos);
}

TEST(GL32, PumpReportsEscapeAndCloseAndSwallowsOtherKeys)
{
    ASSERT_EQ(GL32_Init("Quillory", 64, 48, 0, CountingReshape), 0);
    // Whatever events creating the window has queued, none may count as a quit.
    EXPECT_EQ(PumpMessages(), 1);

    PushKey(SDLK_a);
    PushKey(SDLK_SPACE);
    EXPECT_EQ(PumpMessages(), 1);

    PushKey(SDLK_ESCAPE);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(PumpMessages(), 1) << "the quit is consumed";

    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The close event names the window by its SDL ID, as a real one would.
    close.window.windowID = SDL_GetWindowID((SDL_Window*)GL32.hWnd);
    SDL_PushEvent(&close);
    EXPECT_EQ(PumpMessages(), 0);

    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(PumpMessages(), 0);

    GL32_PostQuit();
    EXPECT_EQ(PumpMessages(), 0);
    GL32_Kill();
}

#ifdef SIGHUP
// A hang-up quits like a close while the window is up; afterwards the
// process's own action for it is back.
TEST(GL32, HangUpIsAQuitWhileTheWindowIsUp)
{
    // Passing a null new action makes sigaction only report the current one, so these queries do
    // not disturb what is being compared.
    struct sigaction before = {}, after = {};
    sigaction(SIGHUP, nullptr, &before);
    ASSERT_EQ(GL32_Init("Quillory", 64, 48, 0, CountingReshape), 0);
    EXPECT_EQ(PumpMessages(), 1);
    // raise returns only after a handler has run, so the next pump can already see the hang-up.
    raise(SIGHUP);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(PumpMessages(), 1) << "the quit is consumed";
    GL32_Kill();
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
#endif

TEST(GL32, RefusedFullscreenModeFallsBackToWindowedWithMessage)
{
    // Capturing has to start before init, since the message is written during that call, which
    // still returns 0 because the windowed fallback succeeds.
    testing::internal::CaptureStderr();
    ASSERT_EQ(GL32_Init("Quillory", 1234, 567, 1, CountingReshape), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GL32.fullscreen, 0);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    // The depth in the message is the desktop's, as init is given only a width and height.
    std::string expected = "GL32 Error: Can't set 1234x567x" +
                           std::to_string(SDL_BITSPERPIXEL(desktop.format)) +
                           " video mode.\nWindowed mode will be used.\n";
    EXPECT_EQ(err, expected);
    GL32_Kill();
}

namespace {
int HookCalls;
GLfloat HookPixel[4];
void ReadPixelHook()
{
    HookCalls++;
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_FLOAT, HookPixel);
}
}  // namespace

TEST(GL32, EndFrameRunsTheHookOnTheFinishedFrame)
{
    ASSERT_EQ(GL32_Init("Quillory", 64, 48, 0, Reshape), 0);
    GL32_SetFrameHook(ReadPixelHook);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EndFrame();
    // With the hook removed, the second EndFrame must not raise HookCalls above 1.
    GL32_SetFrameHook(nullptr);
    EndFrame();
    EXPECT_EQ(HookCalls, 1);
    EXPECT_FLOAT_EQ(HookPixel[0], 0);
    // HookPixel starts as zeros, so the green value of 1 is what proves the hook read the cleared
    // frame.
    EXPECT_FLOAT_EQ(HookPixel[1], 1);
    GL32_Kill();
}

TEST(Reshape, FixedFourToThreeFrustumAndFullViewport)
{
    ASSERT_EQ(GL32_Init("Quillory", 64, 48, 0, Reshape), 0);
    // The shapes are 4:3, 5:4 and a zero height. The same projection is expected for all three, so
    // a frustum that followed the window's aspect would fail at 1280x1024, and dividing by the
    // height would show at 320x0.
    const struct { int w, h; } sizes[] = {{640, 480}, {1280, 1024}, {320, 0}};
    for (const auto& s : sizes) {
        Reshape(s.w, s.h);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], s.w);
        EXPECT_EQ(viewport[3], s.h);
        GLint mode;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLdouble p[16];
        glGetDoublev(GL_PROJECTION_MATRIX, p);
        // 2n/(r-l) and 2n/(t-b) with the float planes widened to double.
        EXPECT_NEAR(p[0], 2.0 / (2 * 0.4000000059604645), 1e-6);
        EXPECT_NEAR(p[5], 2.0 / (2 * 0.30000001192092896), 1e-6);
        // OpenGL returns matrices by column, so p[10] is -(f+n)/(f-n) and p[14] is -2fn/(f-n).
        // With n = 1 and f = 1000 these give -1001/999 and -2000/999.
        EXPECT_NEAR(p[10], -1001.0 / 999.0, 1e-6);
        EXPECT_NEAR(p[14], -2000.0 / 999.0, 1e-6);
    }
    GL32_Kill();
}
