// Runs scenes frame by frame in a small real GL window, on a song clock the
// test sets (the scripted sound driver). A per-frame callback runs inside
// EndFrame, after the frame is drawn and before the swap: it reads pixels,
// sets the clock and flags for the next frame, or asks to quit.
#pragma once
#include <gtest/gtest.h>
#include <functional>
#include <vector>

// Opens window and song and precomputes as the demo's start-up does, with
// the scripted clock at 0.
void Harness_Open(int width = 64, int height = 48);
void Harness_Close();

// Sets what the song clock reports from now on.
void Harness_SetClock(int timeMs, int order = 0, int row = 0);

// Calls the scene; onFrame(frame) runs once per EndFrame, frame counting from 0.
// Posts a quit and fails the test when the scene runs past maxFrames.
int Harness_Run(int (*scene)(), const std::function<void(int frame)>& onFrame, int maxFrames = 2000);

// Feedback of the next frame: call Harness_BeginFeedback in one frame's
// callback and Harness_EndFeedback in the next; returns the raw buffer
// (GL_3D_COLOR_TEXTURE).
void Harness_BeginFeedback();
std::vector<float> Harness_EndFeedback();

int Harness_AttribDepth();

// A test with the harness open: Harness_Open before it, Harness_Close after.
class HarnessTest : public testing::Test {
protected:
    void SetUp() override { Harness_Open(); }
    void TearDown() override { Harness_Close(); }
};
