/*
 * Runs a scene under a frame limit by keeping the callback, frame counter and limit in shared
 * variables, because the hook given to the GL layer is a plain function without arguments.
 * Harness_Run fills them, installs the hook and waits until the scene returns. The feedback pair
 * shares one buffer in the same way, across two frames.
 */
#include "tests/support/scene_harness.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include "music/sound.h"
#include "shell/demo.h"

namespace {
std::function<void(int)> OnFrame;
int Frame;
int MaxFrames;
bool Overran;
std::vector<float> FeedbackBuffer;

void FrameHook()
{
    // With a limit of 3 the callback sees frames 0, 1 and 2, and the fourth call posts the quit
    // instead.
    if (Frame >= MaxFrames) {
        Overran = true;
        GL32_PostQuit();
    } else if (OnFrame) {
        OnFrame(Frame);
    }
    Frame++;
}
}  // namespace

void Harness_Open(int width, int height)
{
    Snd_ForceDriver(SND_DRIVER_SCRIPTED);
    Snd_Script(0, 0, 0);
    SetupChoice choice = {width, height, 0, 0, 44100};
    ASSERT_EQ(Demo_Start(&choice), DEMO_PLAYING) << "1: no window or song, 2: no textures";
}

// Shuts down as the demo does, textures first.
void Harness_Close()
{
    GL32_SetFrameHook(nullptr);
    Demo_Stop();
}

void Harness_SetClock(int timeMs, int order, int row)
{
    Snd_Script(timeMs, order, row);
}

int Harness_Run(int (*scene)(), const std::function<void(int)>& onFrame, int maxFrames)
{
    OnFrame = onFrame;
    Frame = 0;
    MaxFrames = maxFrames;
    Overran = false;
    GL32_SetFrameHook(FrameHook);
    int result = scene();
    GL32_SetFrameHook(nullptr);
    EXPECT_FALSE(Overran) << "scene did not end within " << maxFrames << " frames";
    return result;
}

void Harness_BeginFeedback()
{
    // GL keeps writing through this pointer until feedback mode ends, so the vector must not be
    // resized in between.
    FeedbackBuffer.assign(1 << 22, 0.0f);
    glFeedbackBuffer((GLsizei)FeedbackBuffer.size(), GL_3D_COLOR_TEXTURE, FeedbackBuffer.data());
    glRenderMode(GL_FEEDBACK);
}

std::vector<float> Harness_EndFeedback()
{
    GLint count = glRenderMode(GL_RENDER);
    EXPECT_GE(count, 0) << "feedback buffer overflowed";
    // A negative count means overflow. It is taken as 0 here, so the result is empty instead of an
    // invalid range.
    std::vector<float> out(FeedbackBuffer.begin(), FeedbackBuffer.begin() + (count > 0 ? count : 0));
    return out;
}

int Harness_AttribDepth()
{
    GLint depth = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
    return depth;
}
